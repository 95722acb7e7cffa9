// The player-name box. Only the name accessor the text expansion reads exists so far.
#include "text/name_box_state.h"

#include <vel/vel.h>

void AdvNameBoxDestroy(EngineContext* ctx) { (void)ctx; }

const char* AdvPlayerNameGet(EngineContext* ctx) {
  (void)ctx;
  static bool logged = false;
  if (!logged) {
    logged = true;
    VelDebugPrintf(16, 0, "player name is not kept yet: /n expands to nothing");
  }
  return "";
}
