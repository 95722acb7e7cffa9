// The section commands: each pops the line, its parameter words in order and the time, and
// appends one section to the active context. A refused append has still consumed its words.
#include "graphics/action_commands.h"

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "graphics/action.h"

namespace {

// Turns script arguments into ActionSection records. The commands go through Append or
// AppendCircle, except the two-phase move, which builds its record itself because its time is a
// sum. The count passed to Append must match the words the script supplies, since one pop too many
// or too few leaves the stack out of step for whatever pops next. Words are stored as raw 32-bit
// values; the section code casts the signed ones back when it creates its state.
uint32_t PopU(EngineContext* ctx) { return static_cast<uint32_t>(AdvStackPop(ctx)); }

// line, `words` parameters into dwParam[0..], time.
int Append(EngineContext* ctx, uint32_t type, int words) {
  // Zeroed so that parameter words the command does not take read as 0.
  ActionSection s{};
  const uint32_t line = PopU(ctx);
  // The count leaves out line and time: action_ease_alpha passes 3 and so pops five words.
  for (int i = 0; i < words; ++i) s.dwParam[i] = PopU(ctx);
  s.dwTime = PopU(ctx);
  s.nType = type;
  AdvActionSectionAppend(ctx, line, s);
  return 1;
}

// line, image, eight geometry words, time, ease; the keep word is the command's.
int AppendCircle(EngineContext* ctx, uint32_t type, uint32_t keep) {
  ActionSection s{};
  const uint32_t line = PopU(ctx);
  for (int i = 0; i < 9; ++i) s.dwParam[i] = PopU(ctx);
  s.dwTime = PopU(ctx);
  // Popped after the time but stored behind the geometry: image in 0, geometry in 1 to 8, ease in
  // 9, keep in 10, the layout CircleFill reads.
  s.dwParam[9] = PopU(ctx);
  s.dwParam[10] = keep;
  s.nType = type;
  AdvActionSectionAppend(ctx, line, s);
  return 1;
}

}  // namespace

int AdvCmdActionMovepos(EngineContext* ctx) { return Append(ctx, kActionMovepos, 3); }
int AdvCmdActionShake(EngineContext* ctx) { return Append(ctx, kActionShake, 3); }
int AdvCmdActionAlpha(EngineContext* ctx) { return Append(ctx, kActionAlpha, 2); }
int AdvCmdActionRotate(EngineContext* ctx) { return Append(ctx, kActionRotate, 4); }
int AdvCmdActionScale(EngineContext* ctx) { return Append(ctx, kActionScale, 2); }
int AdvCmdActionDecele(EngineContext* ctx) { return Append(ctx, kActionDecele, 4); }
int AdvCmdActionAccele(EngineContext* ctx) { return Append(ctx, kActionAccele, 4); }
int AdvCmdActionSePlay(EngineContext* ctx) { return Append(ctx, kActionSePlay, 3); }
int AdvCmdActionShake2(EngineContext* ctx) { return Append(ctx, kActionShake2, 4); }
int AdvCmdActionAnimation(EngineContext* ctx) { return Append(ctx, kActionAnimation, 3); }
int AdvCmdActionAnimationEx(EngineContext* ctx) { return Append(ctx, kActionAnimationEx, 5); }
int AdvCmdActionScaleEx(EngineContext* ctx) { return Append(ctx, kActionScaleEx, 3); }
int AdvCmdActionRotateEx(EngineContext* ctx) { return Append(ctx, kActionRotateEx, 5); }
int AdvCmdActionStraight2(EngineContext* ctx) { return Append(ctx, kActionStraight2, 4); }
int AdvCmdActionMoveRect(EngineContext* ctx) { return Append(ctx, kActionMoveRect, 6); }
int AdvCmdActionColor(EngineContext* ctx) { return Append(ctx, kActionColor, 4); }
int AdvCmdActionCircle(EngineContext* ctx) { return AppendCircle(ctx, kActionCircle, 1); }
int AdvCmdActionCircleReturn(EngineContext* ctx) { return AppendCircle(ctx, kActionCircleReturn, 0); }
int AdvCmdActionSetMask(EngineContext* ctx) { return Append(ctx, kActionSetMask, 3); }
int AdvCmdActionSetMaskOut(EngineContext* ctx) { return Append(ctx, kActionSetMaskOut, 3); }
int AdvCmdActionGraphShow(EngineContext* ctx) { return Append(ctx, kActionGraphShow, 1); }
int AdvCmdActionGraphHide(EngineContext* ctx) { return Append(ctx, kActionGraphHide, 1); }
int AdvCmdActionSetAlpha(EngineContext* ctx) { return Append(ctx, kActionSetAlpha, 2); }
// Object, three deltas, then the ease in dwParam[4], where the kEaseMove row of the motion table
// looks for it.
int AdvCmdActionEaseMove(EngineContext* ctx) { return Append(ctx, kActionEaseMove, 5); }
int AdvCmdActionEaseAlpha(EngineContext* ctx) { return Append(ctx, kActionEaseAlpha, 3); }

// t2 lands in dwParam[8] and the section takes both phases' time.
int AdvCmdActionStraightDecele(EngineContext* ctx) {
  ActionSection s{};
  const uint32_t line = PopU(ctx);
  for (int i = 0; i < 9; ++i) s.dwParam[i] = PopU(ctx);
  // The layout is object, three deltas, first time in 4, three deltas, second time in 8. Phase
  // times of 300 and 500 give a section of 800.
  s.dwTime = s.dwParam[4] + s.dwParam[8];
  s.nType = kActionStraightDecele;
  AdvActionSectionAppend(ctx, line, s);
  return 1;
}
