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
