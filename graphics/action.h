// The action system's functions: starting and ending contexts, the push copy, the section
// type table, appending sections and the snapshot block.
#pragma once

#include <cstdint>

#include "graphics/action_state.h"

namespace platform {
class ByteReader;
class ByteWriter;
}  // namespace platform

// Section operations. Create gets a copy of the section and fills the line's state; it returns
// 0 when the section cannot start yet (the runner tries again next frame).
using ActionCreateFunc = int (*)(EngineContext* ctx, ActionSection section, ActionSectionState* state);
// Applies the section's end (stop 0) or its value now (stop nonzero) to ActCommit.
using ActionFinishFunc = void (*)(EngineContext* ctx, ActionSectionState* state, uint32_t stop);
// Applies this frame's value to the object's per-frame components.
using ActionRunFunc = void (*)(EngineContext* ctx, ActionSectionState* state);
// Applies the end value of a section that never started.
using ActionInstantFunc = void (*)(EngineContext* ctx, const ActionSection* section);

// Four operation tables indexed by nType; a null entry is skipped.
struct ActionTypeTables {
  ActionCreateFunc lpfnCreate[kActionTypeCount];
  ActionFinishFunc lpfnFinish[kActionTypeCount];
  ActionRunFunc lpfnRun[kActionTypeCount];
  ActionInstantFunc lpfnInstant[kActionTypeCount];
};
extern const ActionTypeTables ActionTypeTable;

// Float section values to int32, truncating toward zero; out-of-range values saturate and NaN
// gives 0 (eased factors leave 0..1 and large deltas overflow).
inline int32_t ActionFloatToInt(float v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// bRun = 1, dwStartTime = now. Callers set dwTime and nMode first.
void ActionContextStart(ActionContext* c);
// Ends a context: running sections finished, the rest applied (stop mode 0) or dropped, the
// objects' ActCommit folded into Base, a sync_run's script point popped, the context zeroed.
void action_uninit(EngineContext* ctx, ActionContext* c);
// The slot of a context, or -1 for one that is not a slot (the push copy).
int AdvActionSlotOf(const ActionManager& m, const ActionContext* c);

// Keeps a copy of the running active context and empties the slot. 0 when the copy could not
// be allocated (after the warning box); 1 otherwise, also when the active context is idle.
int AdvActionPush(EngineContext* ctx);
// Ends slot nPushIndex and puts the kept copy back into it; nothing without a copy.
void AdvActionPop(EngineContext* ctx);

// Appends one section to `line` of the active context with the script's checks; the image in
// dwParam[0] is converted to a pool index for the types that name an object. 1 when appended.
int AdvActionSectionAppend(EngineContext* ctx, uint32_t line, const ActionSection& section);

// Snapshot block 20. Load returns 1, or 0 when the block was cut short (the contexts not read
// are left idle); malformed lines are logged and dropped.
void AdvActionStateSave(platform::ByteWriter& w, const ActionManager& m);
int AdvActionStateLoad(platform::ByteReader& r, ActionManager& m);
