// Where in the story an error happened: the line now shown.
#include "text/current_line.h"

#include <cstring>

#include <vel/vel.h>
#include "engine/engine_context.h"

void AdvCurrentLinePrint(EngineContext* ctx) {
  const MessageWindow& w = ctx->messageWindow;
  VelDebugPrintf(0, 0, "name=%.*s / voice=%.*s / %.*s", static_cast<int>(strnlen(w.szName, sizeof w.szName)), w.szName,
                 static_cast<int>(strnlen(w.szVoice, sizeof w.szVoice)), w.szVoice,
                 static_cast<int>(strnlen(w.szText, sizeof w.szText)), w.szText);
}
