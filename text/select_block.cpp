// Building a choice block: begin_select reads every item of the block at once.
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_message.h"
#include "engine/startup/startup_globals.h"
#include "graphics/sprite_load.h"
#include "text/select.h"
#include "text/select_commands.h"
#include "text/select_state.h"

namespace {

// Builds a whole choice block inside one command. The handler first settles any forced skip and
// the save point, then loops over the script: the pushes before each call run in place, the call's
// code word is checked, and the item builder pops the arguments and creates a button and a text
// sprite. The script pc and the stack are shared by these steps, so each must leave them where the
// next expects them. The loop ends at end_select, which is normally left to run as a command of
// its own.
constexpr uint32_t kCallCommandWord = 0x00010000u | kOpCallCommand;
constexpr uint32_t kSelectCode = 0x060002;
constexpr uint32_t kEndSelectCode = 0x060003;
constexpr int32_t kSelectPriority = 0x1307;

// Copies the bytes, so the offset need not be aligned; the caller answers for the range.
uint32_t WordAt(const ScriptRunner& r, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, r.lpImage + at, 4);
  return w;
}

// Runs the flow words that push the next item's arguments, up to the next call_command.
// false when the script ends first or holds a word the pushes cannot contain.
bool RunPushes(EngineContext* ctx) {
  ScriptState& s = ctx->script;
  ScriptRunner& r = s.runner;
  for (;;) {
    // The sum is taken in 64 bits because a pc of 0xFFFFFFFE plus 4 would wrap to 2 and pass the
    // size test.
    if (r.lpImage == nullptr || static_cast<uint64_t>(r.dwPc) + 4 > r.dwImageSize) return false;
    uint32_t word = WordAt(r, r.dwPc);
    // The pc stays on the call word; the caller reads the code and result words relative to it.
    if (word == kCallCommandWord) return true;
    if ((word >> 16) != 1) return false;
    r.dwInstructionOffset = r.dwPc;
    // Steps over the opcode word only; the operands are left to AdvOperandDecode.
    r.dwPc += 4;
    switch (word & 0xFFFF) {
      case kOpPush: AdvStackPush(ctx, *AdvOperandDecode(ctx)); break;
      case kOpPop: *AdvOperandDecode(ctx) = AdvStackPop(ctx); break;
      case kOpMov: {
        // The destination is decoded in its own statement so that it is taken before the source;
        // in a single assignment the order would not be the script's.
        int32_t* a = AdvOperandDecode(ctx);
        *a = *AdvOperandDecode(ctx);
        break;
      }
      case kOpAdd: {
        // Destination first, as for mov; the sum is then made unsigned so that overflow wraps
        // instead of being undefined.
        int32_t* a = AdvOperandDecode(ctx);
        *a = static_cast<int32_t>(static_cast<uint32_t>(*a) + static_cast<uint32_t>(*AdvOperandDecode(ctx)));
        break;
      }
      case kOpSub: {
        int32_t* a = AdvOperandDecode(ctx);
        *a = static_cast<int32_t>(static_cast<uint32_t>(*a) - static_cast<uint32_t>(*AdvOperandDecode(ctx)));
        break;
      }
      case kOpNop: break;
      default: return false;
    }
  }
}

// Rounds down where division by 2 rounds towards zero: -3 gives -2, not -1.
int Shr1(int v) { return v >> 1; }

// Builds item `slot` from the popped select arguments; false when its text sprite fails.
bool ItemBuild(EngineContext* ctx, SelectState& s, const char* image) {
  // All six arguments come off the stack before the shown flag is tested, so a dropped item leaves
  // nothing behind for the next one.
  int32_t text = AdvStackPop(ctx), label = AdvStackPop(ctx), x = AdvStackPop(ctx), y = AdvStackPop(ctx);
  uint32_t flags = static_cast<uint32_t>(AdvStackPop(ctx));
  int32_t frame = AdvStackPop(ctx);
  const int n = s.nCount;
  s.dwTarget[n] = AdvLabelOffsetGet(ctx, label);
  if (!(flags & kSelectShown)) return true;  // dropped: takes no slot
  const int32_t priority = static_cast<int32_t>(static_cast<uint32_t>(ctx->words.nSpritePriorityBase) +
                                                static_cast<uint32_t>(kSelectPriority));
  VelHandle button = AdvSpriteLoadUnlocked(image, ScreenWidth, ScreenHeight, priority, AdvSpriteSkipIs(ctx));
  s.hButton[n] = button;
  s.nFrame[n] = frame;
  s.dwSelectFlags[n] = flags;
  char buf[kSelectTextBytes + 1] = {};
  AdvTextGet(ctx, buf, static_cast<uint32_t>(text), sizeof buf);
  // The visible text starts four bytes into the fetched buffer; the sprite, the log and the stored
  // copy all use this pointer.
  const char* t = buf + 4;
  VelHandle ts = VelSpriteCreateText(VelRenderGetActive(), t, priority, -1);
  if (ts == 0) {
    VelDebugPrintf(0, 0, "select CreateText 失敗[%s]", t);
    return false;
  }
  s.hText[n] = ts;
  if (flags & kSelectEnabled) {
    VelSpriteSetColor(button, s.dwColor[0]);
  } else {
    VelSpriteSetColor(button, (s.dwColor[0] & 0x00FFFFFFu) | 0x7F000000u);
    VelSpriteSetColor(ts, 0x7FFFFFFFu);
  }
  // The resting frame; end_select moves to frame + 1 while the choice is hovered.
  VelSpriteRectSetPos(button, 0, frame);
  VelSpriteSetPos(button, static_cast<float>(x), static_cast<float>(y), 0);
  VelSpriteInfo bi{}, ti{};
  VelSpriteGetInfo(button, &bi);
  VelSpriteGetInfo(ts, &ti);
  // Centres the text on the button, words 9 and 10 serving as width and height: x 100, button 200
  // wide and text 80 wide give 100 + 100 - 40 = 160.
  int tx = x + Shr1(static_cast<int32_t>(bi.dwWord[9])) - Shr1(static_cast<int32_t>(ti.dwWord[9]));
  int ty = y + Shr1(static_cast<int32_t>(bi.dwWord[10])) - Shr1(static_cast<int32_t>(ti.dwWord[10]));
  VelSpriteSetPos(ts, static_cast<float>(tx), static_cast<float>(ty), 0);
  VelSpriteViewCtrl(button, 1);
  VelSpriteViewCtrl(ts, 1);
  std::memset(s.szSelectText[n], 0, kSelectTextBytes);
  // Copies one byte less than the cleared field holds, so the stored text always ends in a NUL.
  std::strncpy(s.szSelectText[n], t, kSelectTextBytes - 1);
  VelDebugPrintf(10, 0, "select[%d] %s, %d, %d", n, t, x, y);
  // Counted only once the slot is filled; a dropped item or a failed text sprite leaves the count
  // unchanged.
  ++s.nCount;
  return true;
}

}  // namespace

int AdvCmdBeginSelect(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  EngineWords& w = ctx->words;
  // The pc already stands past this call's three words, so 12 bytes back is the command itself,
  // and a rewind there builds the block again.
  const uint32_t here = r.dwPc - 12;
  if (w.dwHistorySkip != 0 || w.dwSceneSkip != 0) {
    // With both skips set, only the history skip is cancelled here.
    if (w.dwHistorySkip != 0) {
      VelDebugPrintf(0, 0, "cancel history skip select\n pont=%x save=%x", w.dwHistorySkipTarget,
                     AdvSelectSaveMarkGet(ctx));
      w.dwHistorySkip = 0;
    } else {
      VelDebugPrintf(0, 0, "cancel scene skip select\n");
      w.dwSceneSkip = 0;
    }
    AdvSelectSavePointTake(ctx, here);
    // Built afresh when the script comes back here without skip. With no save point held
    // (they were locked) there is nothing to go back to: build the block now.
    if (AdvSelectSavePointRewind(ctx)) {
      AdvResultSet(ctx, 1);
      return 1;
    }
    VelDebugPrintf(16, 0, "[%u]select under skip: no save point held, the choices are built here", here);
  } else {
    AdvSelectSavePointTake(ctx, here);
  }
  // Popped before the loop, while this command's own argument is still on top of the stack.
  AdvSelectWindowShow(ctx, AdvStackPop(ctx));
  SelectState& s = ctx->selectState;
  char image[kFileNameBytes + 1] = {};
  for (int item = 0;; ++item) {
    if (!RunPushes(ctx)) {
      VelDebugPrintf(0, 0, "[%d]select命令の形式に誤りがあります。", static_cast<int>(r.dwPc));
      s.nCount = 0;
      return 0;
    }
    // A call is three words: the call word, the command code at +4 and the result index at +8.
    const uint32_t code = WordAt(r, r.dwPc + 4);
    const uint32_t result = WordAt(r, r.dwPc + 8);
    r.dwInstructionOffset = r.dwPc;
    r.dwPc += 12;
    if (code == kEndSelectCode) break;
    if (code != kSelectCode) {
      VelDebugPrintf(0, 0, "[%d]select命令の形式に誤りがあります。", static_cast<int>(r.dwInstructionOffset));
      s.nCount = 0;
      return 0;
    }
    // Dropped items count too, so a block holds at most 16 select commands. The end test comes
    // first, so end_select may follow the sixteenth.
    if (item >= kSelectMax) {
      s.nCount = 0;
      VelDebugPrintf(0, 0, "[%d]select命令が多すぎます。", static_cast<int>(r.dwInstructionOffset));
      return 0;
    }
    ctx->script.nResultIndex = static_cast<int32_t>(result);
    AdvFileNameGet(ctx, image, s.dwImage, 1);
    image[kFileNameBytes] = 0;
    if (!ItemBuild(ctx, s, image)) return 0;
  }
  if (w.dwSceneSkip == 0 && w.dwHistorySkip == 0) r.dwPc -= 12;  // onto end_select
  // No choice is picked yet; the first Up or Down then lands on choice 0.
  s.nCursor = -1;
  s.bShow = 1;
  // Clears the last block's value, which end_select would otherwise compare with its first pass.
  s.dwSelectState = 0;
  AdvScriptMessagePost(ctx, kMessageSelect, 0);
  VelDebugPrintf(10, 0, "begin_select %d", s.nCount);
  return 1;
}
