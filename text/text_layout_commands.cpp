// The layout settings commands.
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "text/text_commands.h"
#include "text/text_layout.h"

// Changes the process-wide TextSettings from script commands. Each handler pops its new values,
// passes the setting about to be replaced to AdvResultSet and only then overwrites it, so the
// command's result is the old value.
int AdvCmdTextSetLineInterval(EngineContext* ctx) {
  int32_t interval = AdvStackPop(ctx);
  int32_t widthOffset = AdvStackPop(ctx);
  int32_t heightOffset = AdvStackPop(ctx);
  // Only the old interval is reported; the two offsets are replaced without their old values being
  // handed back.
  AdvResultSet(ctx, TextSettings.nLineInterval);
  TextSettings.nLineInterval = interval;
  TextSettings.nWidthOffset = widthOffset;
  TextSettings.nHeightOffset = heightOffset;
  // The window's reveal line height follows the new interval, by the layout's own formula.
  MessageWindow& w = ctx->messageWindow;
  if (w.bInit) w.RevealMask.nDefLineHeight = TextLineHeight(w.nFontSize, w.nRubySize, VelFontGetEffect());
  VelDebugPrintf(10, 0, "text_set_line_interval [interval=%d widthOffset=%d heightOffset=%d]", interval, widthOffset,
                 heightOffset);
  return 1;
}

int AdvCmdTextSetSpacing(EngineContext* ctx) {
  int32_t pixels = AdvStackPop(ctx);
  AdvResultSet(ctx, TextSettings.nSpacing);
  TextSettings.nSpacing = pixels;
  return 1;
}

int AdvCmdTextSetProportional(EngineContext* ctx) {
  int32_t flag = AdvStackPop(ctx);
  AdvResultSet(ctx, TextSettings.bProportional);
  TextSettings.bProportional = flag;
  return 1;
}
