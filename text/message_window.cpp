// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/message_window_state.h"

void AdvMessageWindowRelease(EngineContext* ctx) { (void)ctx; }

// The window's visibility, as the display queue shows faces with it. The window is not built
// yet: it counts as shown.
int AdvMessageWindowShownIs(EngineContext* ctx) {
  (void)ctx;
  return 1;
}
