// Starting and ending action contexts, the one-level push copy, the release at reset and
// shut-down, and appending sections.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "graphics/action.h"
#include "graphics/graph_object.h"
#include <vel/vel.h>
#include <vel/ui.h>

namespace {

void ContextZero(ActionContext* c) { std::memset(static_cast<void*>(c), 0, sizeof(ActionContext)); }

// A context is half a megabyte and the sixteen of them most of the engine's state: one never
// used is read, not written, so a reset leaves its pages untouched (a fresh context's pages are
// not even backed by memory). Any stray non-zero word counts: a slot loaded idle from a save
// keeps its lines.
bool ContextZeroIs(const ActionContext* c) {
  const auto* p = reinterpret_cast<const unsigned char*>(c);
  constexpr size_t n = sizeof(ActionContext);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    uint64_t w[8];
    std::memcpy(w, p + i, sizeof w);
    if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0) return false;
  }
  for (; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Types whose dwParam[0] is not an image to convert when appended: the wait (no object), the
// sound channel, the images converted only when the section starts, and the layer numbers.
bool ImageConvertedIs(uint32_t type) {
  return type != kActionWait && type != kActionSePlay && (type < kActionSetMask || type > kActionSetAlpha);
}

}  // namespace

void ActionContextStart(ActionContext* c) {
  c->bRun = 1;
  c->nLineExtent = kActionLineCount;
  c->dwStartTime = VeltimeGetTime();
}

int AdvActionSlotOf(const ActionManager& m, const ActionContext* c) {
  for (int i = 0; i < kActionContextCount; ++i)
    if (c == &m.contexts[i]) return i;
  return -1;
}

void action_uninit(EngineContext* ctx, ActionContext* c) {
  VelDebugPrintf(10, 0, "action_uninit");
  ActionManager& m = ctx->actions;
  const int slot = AdvActionSlotOf(m, c);
  const uint32_t stop = slot >= 0 ? m.nStopMode[slot] : 0;
  if (ContextZeroIs(c)) {
    AdvGraphObjectCommit();
    if (slot >= 0) m.nStopMode[slot] = 0;
    return;
  }
  for (int i = 0; i < kActionLineCount; ++i) {
    ActionLineStatus& st = c->status[i];
    ActionLine& line = c->lines[i];
    uint32_t count = line.nCount <= kActionSectionCount ? line.nCount : kActionSectionCount;
    if (st.nSection == count) continue;
    if (st.bBusy) {
      st.nSection += 1;
      if (line.state.dwStarted) {
        if (ActionFinishFunc finish = ActionTypeTable.lpfnFinish[line.state.nType]) finish(ctx, &line.state, stop);
        line.state = {};
      }
    }
    if (stop != 0) continue;
    for (uint32_t k = st.nSection; k < count; ++k) {
      const ActionSection& s = line.sections[k];
      if (s.nType < kActionTypeCount && ActionTypeTable.lpfnInstant[s.nType])
        ActionTypeTable.lpfnInstant[s.nType](ctx, &s);
    }
  }
  AdvGraphObjectCommit();
  // Only a point this context pushed is popped: a context restored from a save never pushed one.
  if (c->nMode == kActionSyncRun && c->bPointPushed && (isAdvSkipIs(ctx) & kSkipForced) == 0)
    AdvScriptPointPop(ctx);
  ContextZero(c);
  if (slot >= 0) m.nStopMode[slot] = 0;
}

void AdvActionReleaseAll(EngineContext* ctx) {
  ActionManager& m = ctx->actions;
  if (m.bFresh) {
    // What ending sixteen empty contexts does, without reading their 8 MB.
    for (int i = 0; i < kActionContextCount; ++i) {
      VelDebugPrintf(10, 0, "action_uninit");
      AdvGraphObjectCommit();
    }
    m.bFresh = 0;
    return;
  }
  VelMemoryFree(m.lpPushCopy);
  m.lpPushCopy = nullptr;
  for (ActionContext& c : m.contexts) action_uninit(ctx, &c);
  // The contexts are zero now; the rest of the manager is cleared around them.
  auto* bytes = reinterpret_cast<unsigned char*>(&m);
  const size_t at = offsetof(ActionManager, contexts), end = at + sizeof(m.contexts);
  std::memset(bytes, 0, at);
  std::memset(bytes + end, 0, sizeof(ActionManager) - end);
}

int AdvActionPush(EngineContext* ctx) {
  ActionManager& m = ctx->actions;
  ActionContext& active = m.contexts[m.nActive % kActionContextCount];
  if (!active.bRun) return 1;
  // A second push ends the held copy where it lies: copying it back first would hand its
  // section states to the slot and finish them twice.
  if (m.lpPushCopy) {
    action_uninit(ctx, m.lpPushCopy);
    VelMemoryFree(m.lpPushCopy);
    m.lpPushCopy = nullptr;
    m.nPushIndex = 0;
  }
  auto* copy = static_cast<ActionContext*>(VelMemoryAlloc(sizeof(ActionContext), 0));
  if (copy == nullptr) {
    VelMessageBox("警告", "メモリ不足の可能性があります。", VEL_BOX_OK, VEL_ICON_WARNING, 0);
    return 0;
  }
  m.lpPushCopy = copy;
  m.nPushIndex = m.nActive % kActionContextCount;
  std::memcpy(static_cast<void*>(copy), &active, sizeof(ActionContext));
  ContextZero(&active);
  return 1;
}

void AdvActionPop(EngineContext* ctx) {
  ActionManager& m = ctx->actions;
  if (m.lpPushCopy == nullptr) return;
  ActionContext& slot = m.contexts[m.nPushIndex % kActionContextCount];
  action_uninit(ctx, &slot);
  std::memcpy(static_cast<void*>(&slot), m.lpPushCopy, sizeof(ActionContext));
  VelMemoryFree(m.lpPushCopy);
  m.lpPushCopy = nullptr;
  m.nPushIndex = 0;
  VelDebugPrintf(10, 0, "action_pop");
}

int AdvActionSectionAppend(EngineContext* ctx, uint32_t line, const ActionSection& section) {
  ActionManager& m = ctx->actions;
  if (line >= kActionLineCount) {
    VelDebugPrintf(0, 0, "action line over [%d]", static_cast<int>(line));
    return 0;
  }
  ActionLine& l = m.contexts[m.nActive % kActionContextCount].lines[line];
  if (l.nCount >= kActionSectionCount) {
    VelDebugPrintf(0, 0, "action section over [%d]", static_cast<int>(l.nCount));
    return 0;
  }
  ActionSection& s = l.sections[l.nCount];
  s = section;
  if (ImageConvertedIs(section.nType))
    s.dwParam[0] = static_cast<uint32_t>(AdvImageNoToIndex(section.dwParam[0]));
  l.nCount += 1;
  return 1;
}
