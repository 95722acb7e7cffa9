// Slider knobs: a button whose Link offset is the slider value. The script drives a drag itself:
// btn_slide_begin on the knob's click, then each frame btn_slide_get and btn_slide_end until the
// latter gives -1.
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "graphics/graph_object.h"
#include "text/button_commands.h"
#include "text/button_state.h"

namespace {

int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }

// The older commands' checks: a bad group or index is logged and the command does nothing.
bool OlderChecks(const char* name, int32_t g, int32_t i) {
  if (static_cast<uint32_t>(g) >= static_cast<uint32_t>(kButtonGroupCount)) {
    VelDebugPrintf(0, 0, "%s  %d, %d over ID", name, g, i);
    return false;
  }
  if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(kButtonEntryCount)) {
    VelDebugPrintf(0, 0, "%s  %d, %d over NO", name, g, i);
    return false;
  }
  return true;
}

void LinkSet(GraphObject* o, int axis, int32_t v) {
  o->a.nLinkPos[axis] = v;
  o->a.fLinkPos[axis] = static_cast<float>(v);
}

// A vertical slider's value brought down onto its step, max / 100 (100 when max is smaller), at
// least 1; a value of max itself stays.
int32_t SnapDown(int32_t v, int32_t max) {
  const int32_t s = max < 100 ? 100 : max;
  const int32_t step = s / 100 > 0 ? s / 100 : 1;
  if (v == s || v < 0) return v;
  return v - v % step;
}

}  // namespace

int AdvCmdBtnSlideGet(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), max = Pop(ctx), axis = Pop(ctx), snap = Pop(ctx);
  if (!OlderChecks("btn_slide_get", g, i)) return 1;
  GraphObject* o = ctx->buttonManager.Group[g].Entry[i].lpObject;
  if (o == nullptr || (axis != 0 && axis != 1)) return 1;
  const int32_t m = axis == 0 ? VelInputGetMouseX() : VelInputGetMouseY();
  if (m == -1) {  // no pointer: the knob stays where it is
    AdvResultSet(ctx, o->a.nLinkPos[axis]);
    return 1;
  }
  VelSpriteInfo info{};
  VelSpriteGetInfo(o->hSprite, &info);
  const int32_t size = static_cast<int32_t>(info.dwWord[axis == 0 ? 9 : 10]);
  int32_t v = static_cast<int32_t>(static_cast<uint32_t>(m) - static_cast<uint32_t>(size >> 1) -
                                   static_cast<uint32_t>(o->a.nBasePos[axis]));
  if (v > max) v = max;
  if (v < 0) v = 0;
  AdvResultSet(ctx, v);
  if (axis == 1 && snap != 0) v = SnapDown(v, max);
  LinkSet(o, axis, v);
  return 1;
}

int AdvCmdBtnSlideSet(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx), max = Pop(ctx), axis = Pop(ctx), percent = Pop(ctx);
  if (!OlderChecks("btn_slide_set", g, i)) return 1;
  GraphObject* o = ctx->buttonManager.Group[g].Entry[i].lpObject;
  if (o == nullptr) return 1;
  // In 64 bits: a large max times a percentage must not wrap before the division.
  const int64_t product = static_cast<int64_t>(percent) * static_cast<int64_t>(max);
  const int a = axis != 0 ? 1 : 0;
  o->a.nLinkPos[a] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product / 100)));
  o->a.fLinkPos[a] = static_cast<float>(static_cast<double>(product) / 100.0);
  return 1;
}

int AdvCmdBtnSlideBegin(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!OlderChecks("btn_slide_begin", g, i)) return 1;
  const bool held = (VelInputGetKeyOn() & VEL_KEY_MOUSE_LEFT) != 0;
  const bool released = (VelInputGetKeyPull() & VEL_KEY_MOUSE_LEFT) != 0;
  ctx->buttonManager.Group[g].bSlideEnd = held && !released ? 0 : 1;
  return 1;
}

int AdvCmdBtnSlideEnd(EngineContext* ctx) {
  const int32_t g = Pop(ctx), i = Pop(ctx);
  if (!OlderChecks("btn_slide_end", g, i)) return 1;
  ButtonGroup& grp = ctx->buttonManager.Group[g];
  if (AdvSkipForcedIs(isAdvSkipIs(ctx))) {
    // A forced skip ignores yields: waiting here would spin until the watchdog.
    VelDebugPrintf(16, 0, "btn_slide_end %d, %d : drag ended by the skip", g, i);
    grp.bSlideEnd = 1;
    AdvResultSet(ctx, -1);
    return 1;
  }
  const bool released = (VelInputGetKeyPull() & VEL_KEY_MOUSE_LEFT) != 0;
  // A release can be lost (input cleared in its frame, the focus gone): a button no longer
  // held ends the drag as well.
  const bool held = (VelInputGetKeyOn() & VEL_KEY_MOUSE_LEFT) != 0;
  if (!released && held && grp.bSlideEnd == 0) {
    AdvResultSet(ctx, 0);
    ctx->script.runner.bYield = 1;
    return 1;
  }
  grp.bSlideEnd = 1;
  AdvResultSet(ctx, -1);
  return 1;
}
