// Touch gestures. The callback only notes the jump: it comes from VEL's event handling, and pc
// may then belong to a background block or an asynchronous line; the script step takes the
// jump once pc is the main pass's again.
#include "engine/library/gesture_commands.h"

#include <cstdint>

#include "engine/engine_context.h"
#include "engine/data/data_lists.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/util/sjis_string.h"
#include <vel/vel.h>

namespace {

constexpr uint32_t kFirstSettableId = 3;
constexpr uint32_t kLastSettableId = 7;

bool SettableId(int32_t id) {
  return id >= static_cast<int32_t>(kFirstSettableId) && id <= static_cast<int32_t>(kLastSettableId);
}

// The rectangle of the monitor holding the point, else of the nearest one.
VelRect MonitorAt(int x, int y) {
  MonitorQuery q{static_cast<uint32_t>(VelMonitorFromPoint(x, y)), -1, {}, kMonitorFindByHandle};
  MonitorEnumerate(&q);
  return q.rcMonitor;
}

int32_t GestureField(const VelGestureInfo& g, int32_t field) {
  const uint32_t low = static_cast<uint32_t>(g.ullArguments);
  const bool press_and_tap = g.dwID == VEL_GESTURE_PRESS_AND_TAP;
  switch (field) {
    case 0:
      // Zoom, pan and two-finger tap carry distances here, yet the monitor's left is taken
      // off them as from a position; scripts were written against that, so it stays.
      if (g.dwID == VEL_GESTURE_ZOOM || g.dwID == VEL_GESTURE_PAN || g.dwID == VEL_GESTURE_TWO_FINGER_TAP)
        return static_cast<int32_t>(low - static_cast<uint32_t>(MonitorAt(g.ptsLocationX, g.ptsLocationY).left));
      return static_cast<int32_t>(low);
    case 1:
      if (press_and_tap)
        return static_cast<int16_t>(low & 0xFFFF) - MonitorAt(g.ptsLocationX, g.ptsLocationY).left;
      return g.ptsLocationX;
    case 2:
      if (press_and_tap)
        return static_cast<int16_t>(low >> 16) - MonitorAt(g.ptsLocationX, g.ptsLocationY).top;
      return g.ptsLocationY;
    case 3: return static_cast<int32_t>(g.dwSequenceID);
    case 4: return static_cast<int32_t>(g.dwInstanceID);
    default: return 0;
  }
}

}  // namespace

int AdvCmdGestureCallSet(EngineContext* ctx) {
  const int32_t id = AdvStackPop(ctx);
  const int32_t label = AdvStackPop(ctx);
  if (!SettableId(id)) {
    VelDebugPrintf(0, 0, "gesture_call_set : 未定義コード[%d]", id);
    AdvResultSet(ctx, 0);
    return 1;
  }
  uint32_t offset = 0;
  if (label != 0) {
    offset = AdvLabelOffsetGet(ctx, label);  // logs a label outside the table
    if (offset == 0 || AdvCodeOffsetCheck(ctx, offset, "gesture_call_set") == 0) {
      AdvResultSet(ctx, 0);
      return 1;
    }
  }
  ctx->gesture.dwLabels[id] = offset;
  VelSetGesture(AdvGestureCallback, ctx);
  VelDebugPrintf(10, 0, "[1] gesture_call_set %d, 0x%08X", id, offset);
  AdvResultSet(ctx, 1);
  return 1;
}

int AdvCmdGestureCallReset(EngineContext* ctx) {
  const int32_t id = AdvStackPop(ctx);
  if (!SettableId(id)) {
    VelDebugPrintf(0, 0, "gesture_call_reset : 未定義コード[%d]", id);
    AdvResultSet(ctx, 0);
    return 1;
  }
  ctx->gesture.dwLabels[id] = 0;
  VelDebugPrintf(10, 0, "[1] gesture_call_reset %d", id);
  AdvResultSet(ctx, 1);
  return 1;
}

int AdvCmdGestureGet(EngineContext* ctx) {
  const int32_t field = AdvStackPop(ctx);
  const int32_t value = GestureField(ctx->gesture.info, field);
  VelDebugPrintf(10, 0, "[%d] gesture_get %d", value, field);
  AdvResultSet(ctx, value);
  return 1;
}

void AdvGestureCallback(const VelGestureInfo* info, void* user) {
  auto* ctx = static_cast<EngineContext*>(user);
  if (ctx == nullptr || info == nullptr) return;
  GestureState& g = ctx->gesture;
  g.info = *info;
  if (info->dwID < static_cast<uint32_t>(kGestureIdCount) && g.dwLabels[info->dwID] != 0)
    g.dwPendingId = info->dwID;  // a newer gesture replaces one not yet taken
}

void AdvGestureDispatch(EngineContext* ctx) {
  GestureState& g = ctx->gesture;
  const uint32_t id = g.dwPendingId;
  if (id == 0) return;
  g.dwPendingId = 0;
  ScriptRunner& r = ctx->script.runner;
  const uint32_t offset = id < static_cast<uint32_t>(kGestureIdCount) ? g.dwLabels[id] : 0;
  if (offset == 0 || r.lpImage == nullptr) return;  // reset since, or no script
  VelDebugPrintf(10, 0, "gesture %u : 0x%08X / %u", id, offset, r.dwPc);
  AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);  // a failure is logged; the jump still runs
  r.dwPc = r.dwCodeBase + offset;
}
