// Empty until the buttons and hotkeys are built: the script step calls these in its order.
#include "text/button_frame.h"

int AdvButtonFrame(EngineContext* ctx) {
  (void)ctx;
  return 0;
}

int AdvSystemButtonFrame(EngineContext* ctx) {
  (void)ctx;
  return 0;
}
