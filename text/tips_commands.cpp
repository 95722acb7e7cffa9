// The link commands: the routines, the recorded links and the link colours.
#include "text/tips_commands.h"

#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_variable_state.h"
#include <vel/vel.h>

namespace {

uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }

// The entry an index names, or null (logged) outside 0..31: nothing beyond the area is read.
TipsEntry* EntryAt(EngineContext* ctx, int32_t index, const char* command) {
  if (index >= 0 && index < kTipsEntryCount) return &ctx->tips.Entry[index];
  VelDebugPrintf(0, 0, "[%u]%s : entry %d outside 0..31", Pc(ctx), command, index);
  return nullptr;
}

// A routine's offset; one that points outside the code (a damaged label list) is dropped.
uint32_t RoutineOffset(EngineContext* ctx, int32_t label) {
  // An offset of 0 passes unchecked and unlogged, as it means that no routine is set.
  uint32_t offset = AdvLabelOffsetGet(ctx, label);
  if (offset != 0 && !AdvCodeOffsetCheck(ctx, offset, "tips_set_call")) return 0;
  return offset;
}

// The outline margin the font effect adds to a link's height; -1 for an effect without one.
int32_t EffectMargin(int effect) {
  switch (effect) {
    case 0: return 0;
    case 1:
    case 2: return 2;
    case 3: return 4;
    default: return -1;
  }
}

int32_t Param(EngineContext* ctx, const TipsEntry& e, int32_t which) {
  const MessageWindow& w = ctx->messageWindow;
  switch (which) {
    case 0: return e.nTipId;
    case 1: return e.nStartX;
    case 2: return e.nStartY;
    case 3: return e.nFirstEndX;
    case 4: return e.nFirstEndY;
    case 5: return e.nSecondStartX;
    case 6: return e.nSecondStartY;
    case 7: return e.nSecondEndX;
    case 8: return e.nSecondEndY;
    case 9: return e.bWrapped ? 1 : 0;
    case 10:
    case 11: {
      // The margin follows the effect the font has now, not the one stored in the entry. A close
      // size of 24 under effect 3 gives 28; an effect without a margin gives 0 instead of the bare
      // size.
      int32_t m = EffectMargin(VelFontGetEffect());
      if (m < 0) return 0;
      // Added as unsigned so that a sum past the int32 range wraps instead of being undefined.
      return static_cast<int32_t>(static_cast<uint32_t>(which == 10 ? e.nCloseSize : e.nLineHeight) +
                                  static_cast<uint32_t>(m));
    }
    case 12: return w.nFontSize;
    case 13: return w.nX;
    case 14: return w.nY;
    case 15: return w.nNameX;
    case 16: return w.nNameY;
    case 17: return w.nRubySize;
    case 18: return static_cast<int32_t>(e.nFontType);
    case 19: return static_cast<int32_t>(e.nFontSize);
    case 20: return static_cast<int32_t>(e.nFontEffect);
    default: return 0;
  }
}

}  // namespace

// The open label is popped first, then the close label. Either may resolve to 0, which turns that
// call off while the other still works.
int AdvCmdTipsSetCall(EngineContext* ctx) {
  int32_t open = AdvStackPop(ctx);
  int32_t close = AdvStackPop(ctx);
  TipsArea& t = ctx->tips;
  t.dwOpenLabel = RoutineOffset(ctx, open);
  t.dwCloseLabel = RoutineOffset(ctx, close);
  // Only the entries are emptied; the link count, the arming flags and the colours keep their
  // values.
  std::memset(t.Entry, 0, sizeof t.Entry);
  return 1;
}

int AdvCmdTipsGetLast(EngineContext* ctx) {
  int32_t n = ctx->tips.nTipsCount;
  // The count is the index of the next link, so the last one is at n - 1. With no links the result
  // is 0 too, the same as with one link.
  AdvResultSet(ctx, n == 0 ? 0 : n - 1);
  return 1;
}

// All three arguments are popped before any check, so an early return leaves none of them on the
// stack. The result is 0 until the text has been stored; then it becomes the link's id, which is
// -1 for a tag without a number.
int AdvCmdTipsGetStr(EngineContext* ctx) {
  int32_t index = AdvStackPop(ctx);
  uint32_t var = static_cast<uint32_t>(AdvStackPop(ctx));
  uint32_t part = static_cast<uint32_t>(AdvStackPop(ctx));
  AdvResultSet(ctx, 0);
  TipsEntry* e = EntryAt(ctx, index, "tips_get_str");
  if (e == nullptr) return 1;
  char* slot = AdvStringSlotForWrite(ctx, var, "tips_get_str");
  if (slot == nullptr) return 0;
  if (part >= 3) {
    VelDebugPrintf(0, 0, "tips_get_str : [%d]バッファ指定ミス", static_cast<int32_t>(part));
    return 0;
  }
  const char* src = part == 0 ? e->szWord : part == 1 ? e->szFirstPart : e->szSecondPart;
  // The length is bounded by the field, so the scan ends inside it even without a closing zero.
  AdvStringSlotStore(slot, src, strnlen(src, kTipsTextBytes - 1));
  AdvResultSet(ctx, e->nTipId);
  VelDebugPrintf(10, 0, "tips_get_str %s", slot);
  return 1;
}

int AdvCmdTipsGetParam(EngineContext* ctx) {
  int32_t index = AdvStackPop(ctx);
  int32_t which = AdvStackPop(ctx);
  AdvResultSet(ctx, 0);
  // A bad index and an unknown selector both give 0, but only the bad index is logged.
  TipsEntry* e = EntryAt(ctx, index, "tips_get_param");
  if (e == nullptr) return 1;
  AdvResultSet(ctx, Param(ctx, *e, which));
  VelDebugPrintf(10, 0, "tips_get_param %d %d", index, which);
  return 1;
}

int AdvCmdTipsReset(EngineContext* ctx) {
  TipsArea& t = ctx->tips;
  // The entry at the count may hold a link that was opened and not yet closed; the modulo keeps
  // the index inside the array. With a count of 5, entries 5 and 0 are cleared, while 1 to 4 keep
  // their contents until new links overwrite them.
  t.Entry[static_cast<uint32_t>(t.nTipsCount) % kTipsEntryCount] = {};
  t.Entry[0] = {};
  t.nTipsCount = 0;
  // Open is armed and close is not, so the open routine can run before any new link is laid out.
  // The routines, the colours and bTipsOpen are kept, unlike in tips_init.
  t.bOpenArmed = 1;
  t.bCloseArmed = 0;
  VelDebugPrintf(10, 0, "tips_reset %d", t.nTipsCount);
  return 1;
}

int AdvCmdTipsSearch(EngineContext* ctx) {
  uint32_t value = static_cast<uint32_t>(AdvStackPop(ctx));
  AdvResultSet(ctx, -1);
  if (!AdvStringRefIs(value)) {
    VelDebugPrintf(0, 0, "tips_search : string型以外の型を指定しました。");
    return 1;
  }
  const char* key = AdvStringVariableGet(ctx, value);
  const TipsArea& t = ctx->tips;
  int32_t found = -1;
  // There is no break, so the latest link wins: a word held by entries 1 and 4 gives 4. The count
  // bounds the search, which keeps leftovers from before a reset out of it.
  for (int32_t i = 0; i < t.nTipsCount && i < kTipsEntryCount; ++i)
    if (std::strcmp(t.Entry[i].szWord, key) == 0) found = i;
  AdvResultSet(ctx, found);
  VelDebugPrintf(10, 0, "tips_search [%s] %d", key, found);
  return 1;
}

int AdvCmdTipsSetColor(EngineContext* ctx) {
  int32_t colour = AdvStackPop(ctx);
  int32_t edge = AdvStackPop(ctx);
  TipsArea& t = ctx->tips;
  // The edge colour is popped even when -1 switches the link colours off, and the stored pair then
  // stays as it was.
  if (colour == -1) {
    t.bTipsColour = 0;
  } else {
    t.dwTipsColour = static_cast<uint32_t>(colour);
    t.dwTipsEdgeColour = static_cast<uint32_t>(edge);
    t.bTipsColour = 1;
  }
  VelDebugPrintf(10, 0, "tips_set_color [%d] [%x][%x]", t.bTipsColour, t.dwTipsColour, t.dwTipsEdgeColour);
  return 1;
}

int AdvCmdTipsStop(EngineContext* ctx) {
  TipsArea& t = ctx->tips;
  // The open call is held back until a link closes or tips_reset arms it, while the close call can
  // still run at the next line end.
  t.bOpenArmed = 0;
  t.bCloseArmed = 1;
  VelDebugPrintf(10, 0, "tips_stop %d", t.nTipsCount);
  return 1;
}

int AdvCmdTipsGetFlag(EngineContext* ctx) {
  AdvResultSet(ctx, ctx->tips.bTipsOpen);
  VelDebugPrintf(10, 0, "[%d]tips_get_flag", ctx->tips.bTipsOpen);
  return 1;
}

int AdvCmdTipsInit(EngineContext* ctx) {
  // Zeroing the area also drops both routines and the link colours, so tips_set_call is needed
  // before either call can jump again.
  ctx->tips = {};
  VelDebugPrintf(10, 0, "tips_init");
  return 1;
}

int AdvCmdTipsPause(EngineContext* ctx) {
  TipsArea& t = ctx->tips;
  uint8_t before = t.bTipsOpen;
  // Flips the flag AdvTipsOpenCall tests. From 0 it becomes 1 and the open routine is held back
  // although it has not run; a second call lets it run again. The result is the value before the
  // flip.
  t.bTipsOpen = before ? 0 : 1;
  AdvResultSet(ctx, before);
  VelDebugPrintf(10, 0, "[%d]tips_pause", before);
  return 1;
}
