// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/message_window_state.h"

#include <vel/vel.h>

void AdvMessageWindowRelease(EngineContext* ctx) { (void)ctx; }

MessageWindowTextStyle AdvMessageWindowTextStyleGet(EngineContext* ctx) {
  (void)ctx;
  // Until the window keeps its own font: the VEL font now in force, ruby at half its size.
  MessageWindowTextStyle s{};
  s.nFontSize = VelFontGetFontSize();
  s.nRubySize = s.nFontSize / 2;
  VelFontGetColor(&s.dwColours[0], &s.dwColours[1]);
  return s;
}

// The window's visibility, as the display queue shows faces with it. The window is not built
// yet: it counts as shown.
int AdvMessageWindowShownIs(EngineContext* ctx) {
  (void)ctx;
  return 1;
}
