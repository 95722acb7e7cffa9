// The choice commands: settings, the per-frame loop of end_select, and the queries.
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_message.h"
#include "save/history_save.h"
#include "save/previous_snapshot.h"
#include "text/select.h"
#include "text/select_commands.h"
#include "text/select_state.h"

namespace {

// Runs a built choice block and answers the script's questions about it. select_init stores the
// image and colours that begin_select later builds with. end_select then runs once per pass: it
// handles the cursor keys, hit-tests the mouse, recolours the choices and, on a decision, jumps to
// the choice's target and releases the sprites. Each full pass leaves its value in dwSelectState
// beside the previous one, and the three query commands turn those values into zero-based indexes,
// with -1 for none.
constexpr uint32_t kCursorKeys = VEL_KEY_UP | VEL_KEY_DOWN;
constexpr uint32_t kDecideInvalidMs = 100;
// System buttons that end_select switches off on every pass and a decision switches on again.
constexpr int kHotkeySlots[3] = {3, 17, 18};

void HotkeysEnable(EngineContext* ctx, uint32_t on) {
  for (int n : kHotkeySlots) ctx->buttonManager.SystemButton[n].bEnable = on;
}

// The current pc becomes the return address, so a caller that wants to return elsewhere must set
// pc first.
void Gosub(EngineContext* ctx, uint32_t offset) {
  ScriptRunner& r = ctx->script.runner;
  AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);  // logs a failure; the jump happens anyway
  r.dwPc = r.dwCodeBase + offset;
}

// The count is clamped to 0..16 before it is used as an array length: 20 releases 16, -1 releases
// none.
void ReleaseChoices(SelectState& s) {
  const int n = s.nCount < 0 ? 0 : (s.nCount > kSelectMax ? kSelectMax : s.nCount);
  VelHandle render = VelRenderGetActive();
  VelSpriteReleaseArray(render, s.hButton, n);
  VelSpriteReleaseArray(render, s.hText, n);
  // Nothing may release them again (select_clear, the reset).
  for (int i = 0; i < n; ++i) s.hButton[i] = s.hText[i] = 0;
}

uint32_t Decide(EngineContext* ctx, SelectState& s, int i) {
  ScriptRunner& r = ctx->script.runner;
  // Set before the decide routine is called, so that routine returns to the chosen target.
  r.dwPc = r.dwCodeBase + s.dwTarget[i];
  ReleaseChoices(s);
  ctx->messageWindow.bClickLatch = 0;
  if (isAdvSkipIs(ctx) == 0) {
    ctx->buttonManager.dwInvalidStart = VeltimeGetTime();
    ctx->buttonManager.dwInvalidTime = kDecideInvalidMs;
  }
  HotkeysEnable(ctx, 1);
  VelInputClear();
  AdvSnapshotCompress(ctx);
  AdvScriptMessagePost(ctx, kMessageSelect, 1);
  // The text is still readable here, because the release cleared only the sprite handles.
  VelDebugPrintf(16, 0, "SELECT[%s]", s.szSelectText[i]);
  AdvHistorySave(ctx);
  // One-based index plus the decided bit: the third choice (i = 2) gives 0x203.
  return static_cast<uint32_t>(i + 1) | kSelectDecided;
}

bool Skipping(EngineContext* ctx) { return ctx->words.dwSceneSkip != 0 || ctx->words.dwHistorySkip != 0; }

}  // namespace

int AdvCmdSelectInit(EngineContext* ctx) {
  SelectState& s = ctx->selectState;
  s.dwImage = static_cast<uint32_t>(AdvStackPop(ctx));
  // Popped as normal, hover, third. The alpha is forced opaque: 0x00FF8000 is stored as
  // 0xFFFF8000.
  for (uint32_t& c : s.dwColor) c = static_cast<uint32_t>(AdvStackPop(ctx)) | 0xFF000000u;
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, s.dwImage, 1);
  VelDebugPrintf(10, 0, "select_init %s, %X, %X, %X", name, s.dwColor[0], s.dwColor[1], s.dwColor[2]);
  return 1;
}

// begin_select consumes the select commands of its block itself, so one that arrives here stands
// outside a block and is an error.
int AdvCmdSelect(EngineContext* ctx) {
  VelDebugPrintf(0, 0, "[%d]意味のないselect命令が呼び出されました。",
                 static_cast<int>(ctx->script.runner.dwInstructionOffset));
  return 0;
}

int AdvCmdEndSelect(EngineContext* ctx) {
  SelectState& s = ctx->selectState;
  ScriptRunner& r = ctx->script.runner;
  const uint32_t keys = VelInputGetKeyPush();
  HotkeysEnable(ctx, 0);
  // Under a forced skip the command is not retried, so the script does not wait for a choice.
  if (!Skipping(ctx)) AdvCommandRetry(ctx);
  r.bYield = 1;
  // Hidden choices take no input, and dwSelectState keeps its last value.
  if (s.bShow == 0) return 1;
  if (s.nCount <= 0) {
    VelDebugPrintf(0, 0, "[%d]意味のないend_select命令が呼び出されました。", static_cast<int>(r.dwInstructionOffset));
    return 1;
  }
  const int count = s.nCount > kSelectMax ? kSelectMax : s.nCount;
  if (keys & kCursorKeys) {
    // The cursor stops at both ends instead of wrapping: with three choices, Down on 2 stays on 2,
    // and from -1 either key gives 0.
    if (keys & VEL_KEY_UP) s.nCursor = s.nCursor - 1 < 0 ? 0 : s.nCursor - 1;
    else s.nCursor = s.nCursor + 1 >= count ? count - 1 : s.nCursor + 1;
    VelSpriteInfo info{};
    // No warp to a choice whose button could not be made.
    if (VelSpriteGetInfo(s.hButton[s.nCursor], &info)) {
      float x, y;
      // Words 2 and 3 carry the position as float bits, so they are copied, not converted.
      std::memcpy(&x, &info.dwWord[2], 4);
      std::memcpy(&y, &info.dwWord[3], 4);
      VelCursorSetPos(static_cast<int>(x) + static_cast<int32_t>(info.dwWord[9]) / 2,
                      static_cast<int>(y) + static_cast<int32_t>(info.dwWord[10]) / 2);
    }
    // Only the mouse has moved; the hover colour and the enter routine follow from the hit test on
    // a later pass.
    return 1;
  }
  int mx = 0, my = 0;
  VelInputGetMousePos(&mx, &my);
  // In release mode a choice is decided when the key comes up, otherwise when it goes down.
  const uint32_t decide_keys =
      (ctx->buttonManager.bReleaseMode ? VelInputGetKeyPull() : VelInputGetKeyPush()) & VEL_KEY_DECIDE;
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    // Disabled choices keep their half-alpha look and can be neither hovered nor decided.
    if (!(s.dwSelectFlags[i] & kSelectEnabled)) continue;
    // While locked, every choice uses frame 0 at rest and 1 when hovered, whatever its own frame
    // is.
    const int frame = s.bSelectLock ? 0 : s.nFrame[i];
    if (VelSpriteHit(s.hButton[i], mx, my, 0)) {
      VelSpriteSetColor(s.hButton[i], s.dwColor[1]);
      VelSpriteSetColor(s.hText[i], s.dwColor[1]);
      VelSpriteRectSetPos(s.hButton[i], 0, frame + 1);
      if (decide_keys) {
        value = Decide(ctx, s, i);
        // The handles were released and zeroed by the decision, so no further choice may be drawn.
        break;
      }
      value = static_cast<uint32_t>(i + 1);
    } else {
      VelSpriteSetColor(s.hButton[i], s.dwColor[0]);
      VelSpriteSetColor(s.hText[i], s.dwColor[0]);
      VelSpriteRectSetPos(s.hButton[i], 0, frame);
    }
  }
  const uint32_t old = s.dwSelectState & 0xFFFF;
  // Routines are called only on a change, not on every pass spent over the same choice.
  if (value != old) {
    if (value & kSelectDecided) {
      if (s.dwDecideOffset) Gosub(ctx, s.dwDecideOffset);
    } else if (value != 0 && s.dwEnterOffset) {
      Gosub(ctx, s.dwEnterOffset);
    }
    // Called last, so it runs first: its return address is the start of the enter or decide
    // routine queued above. Moving from choice 1 to 2 runs leave, then enter.
    if (old != 0 && s.dwLeaveOffset) Gosub(ctx, s.dwLeaveOffset);
  }
  // Deciding the second choice after hovering it turns old 2 and value 0x202 into 0x00020202.
  s.dwSelectState = (old << 16) | value;
  return 1;
}

int AdvCmdSelectClear(EngineContext* ctx) {
  ReleaseChoices(ctx->selectState);
  VelDebugPrintf(10, 0, "select_clear");
  return 1;
}

int AdvCmdSelectSetOffset(EngineContext* ctx) {
  int32_t index = AdvStackPop(ctx), value = AdvStackPop(ctx);
  // An index outside 0..15 is ignored. The value is scaled by three: 2 stores 6, so the choice
  // shows frame 6 at rest and 7 when hovered.
  if (index >= 0 && index < kSelectMax)
    ctx->selectState.nFrame[index] = static_cast<int32_t>(static_cast<uint32_t>(value) * 3u);
  VelDebugPrintf(10, 0, "select_set_offset %d, %d", index, value);
  return 1;
}

// Resolves the three labels to code offsets; end_select takes an offset of 0 as no routine.
int AdvCmdSelectSetProcess(EngineContext* ctx) {
  int32_t enter = AdvStackPop(ctx), leave = AdvStackPop(ctx), decide = AdvStackPop(ctx);
  SelectState& s = ctx->selectState;
  s.dwEnterOffset = AdvLabelOffsetGet(ctx, enter);
  s.dwLeaveOffset = AdvLabelOffsetGet(ctx, leave);
  s.dwDecideOffset = AdvLabelOffsetGet(ctx, decide);
  VelDebugPrintf(10, 0, "select_set_process %d, %d, %d", enter, leave, decide);
  return 1;
}

int AdvCmdSelectLock(EngineContext* ctx) {
  ctx->selectState.bSelectLock = static_cast<uint32_t>(AdvStackPop(ctx));
  VelDebugPrintf(10, 0, "select_lock %d", static_cast<int32_t>(ctx->selectState.bSelectLock));
  return 1;
}

// The choice hovered or decided on the latest pass: 0 gives -1, and 0x203 masks to 3 and gives 2.
int AdvCmdGetSelectOnKey(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ctx->selectState.dwSelectState & 0xFF) - 1);
  return 1;
}

// The same index for the pass before, taken from the high half.
int AdvCmdGetSelectPullKey(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>((ctx->selectState.dwSelectState >> 16) & 0xFF) - 1);
  return 1;
}

// Answers only for a decision: 0x203 gives 2, while a mere hover of 3 gives -1.
int AdvCmdGetSelectPushKey(EngineContext* ctx) {
  const uint32_t v = ctx->selectState.dwSelectState;
  AdvResultSet(ctx, (v & kSelectDecided) ? static_cast<int32_t>(v & 0xFF) - 1 : -1);
  return 1;
}
