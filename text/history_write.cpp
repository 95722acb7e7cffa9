#include "text/history_write.h"

#include <vel/vel.h>
#include "text/history_state.h"

void AdvHistoryWrite(HistoryLog* log, const char* text, int kind) {
  (void)log, (void)text, (void)kind;
  static bool logged = false;
  if (logged) return;
  logged = true;
  VelDebugPrintf(16, 0, "the history log keeps no entries yet: lines are not recorded");
}
