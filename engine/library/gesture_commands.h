// Touch gestures in the script: a label per gesture id that VEL's records jump to, and the
// fields of the last record. Arguments in pop order; see the catalogue rows.
#pragma once

#include <vel/core.h>

struct EngineContext;

int AdvCmdGestureCallSet(EngineContext* ctx);
int AdvCmdGestureCallReset(EngineContext* ctx);
int AdvCmdGestureGet(EngineContext* ctx);

// VEL's gesture callback (user = the EngineContext): keeps the record and, when its id has a
// label, asks for the jump. Main thread, under the render lock; it never moves pc itself.
void AdvGestureCallback(const VelGestureInfo* info, void* user);
// The script step's jump to the label of the last gesture that asked for one: pushes {pc,
// kind 0} and sets pc there. Called only where pc belongs to the main pass.
void AdvGestureDispatch(EngineContext* ctx);
