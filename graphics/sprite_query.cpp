// Queries of placed pictures: what the script reads back of a layer or an ImageId.
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include "engine/strings/string_variable_state.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_commands.h"
#include "graphics/sprite_place.h"

namespace {

// Answers script questions about pictures already placed, without changing any picture. Each
// command pops its arguments, finds a layer record or an object of the pool, and hands a number
// back through AdvResultSet; sp_get_pos writes to TempMemory instead. All arguments come off the
// stack before the first early return, so a failed query leaves the stack as a good one does.
// ImageOrMinusOne and InfoWord hold the lookup and the error result that the sp_get commands
// share.
int32_t PopI(EngineContext* ctx) { return AdvStackPop(ctx); }

// The pool record of an ImageId, or nullptr with result -1 and "not image : <name> %d".
GraphObject* ImageOrMinusOne(EngineContext* ctx, uint32_t id, const char* name) {
  GraphObject* obj = AdvGraphObjectGet(AdvImageNoToIndex(id));
  if (obj != nullptr) return obj;
  AdvResultSet(ctx, -1);
  VelDebugPrintf(0, 0, "not image : %s %d", name, static_cast<int32_t>(id));
  return nullptr;
}

// Adds the object's own rotation and the one from its link. The sum is made unsigned so that it
// wraps instead of overflowing a signed int.
int32_t RotSum(const GraphObject* o, int axis) {
  return static_cast<int32_t>(static_cast<uint32_t>(o->a.nBaseRot[axis]) + static_cast<uint32_t>(o->a.nLinkRot[axis]));
}

// A missing object still returns 1, since ImageOrMinusOne has already set the result to -1. The
// word must be a valid index into dwWord.
int InfoWord(EngineContext* ctx, int word, const char* name) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const GraphObject* obj = ImageOrMinusOne(ctx, id, name);
  if (obj == nullptr) return 1;
  VelSpriteInfo info{};
  VelSpriteGetInfo(obj->hSprite, &info);
  AdvResultSet(ctx, static_cast<int32_t>(info.dwWord[word]));
  return 1;
}

}  // namespace

int AdvCmdSpGetValue(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  // A bad layer returns 0 and leaves the result unset.
  if (!AdvSpriteLayerOk(layer)) return 0;
  AdvResultSet(ctx, static_cast<int32_t>(ctx->layers[layer].dwUserValue));
  return 1;
}

// Takes a layer number or an ImageId and tells them apart by range: below kLayerCount is a layer,
// from there up an ImageId. For a layer an object is enough, even one emptied by sp_copy_image; an
// ImageId also needs a sprite in its object.
int AdvCmdIsSp(EngineContext* ctx) {
  const int32_t id = PopI(ctx);
  if (id >= 0 && id < kLayerCount) {
    const int32_t r = ctx->layers[id].lpImage != nullptr ? 1 : 0;
    AdvResultSet(ctx, r);
    VelDebugPrintf(10, 0, "[%d]is_sp %d", r, id);
    return 1;
  }
  // Tested before the other negatives because -1 gives the script a result of 0, while they set
  // none.
  if (id == -1) {
    VelDebugPrintf(10, 0, "error paramater is_sp %d", id);
    AdvResultSet(ctx, 0);
    return 0;
  }
  if (id < 0) {
    AdvSpriteRangeError(id);
    return 0;
  }
  const GraphObject* obj = AdvGraphObjectGet(AdvImageNoToIndex(static_cast<uint32_t>(id)));
  const int32_t r = obj != nullptr && obj->hSprite != 0 ? 1 : 0;
  AdvResultSet(ctx, r);
  VelDebugPrintf(10, 0, "[%d]is_sp %x", r, static_cast<uint32_t>(id));
  return 1;
}

int AdvCmdGetFilename(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const uint32_t dest = static_cast<uint32_t>(PopI(ctx));
  const GraphObject* obj = AdvGraphObjectGet(AdvImageNoToIndex(id));
  if (obj == nullptr) {
    AdvResultSet(ctx, -1);
    VelDebugPrintf(0, 0, "not image : get_filename %d", static_cast<int32_t>(id));
    return 1;
  }
  const uint32_t ref = obj->dwImageRef;
  AdvResultSet(ctx, static_cast<int32_t>(ref));
  // With no image reference the result is 0 and the destination string keeps its text.
  if (ref == 0) return 1;
  char name[kFileNameBytes + 1] = {};
  if (AdvStringRefIs(ref)) {
    // Copies the whole szName array, so that array must not be larger than name.
    std::memcpy(name, obj->szName, sizeof obj->szName);
  } else {
    AdvFileNameGet(ctx, name, ref, 0);
  }
  char* slot = AdvStringSlotForWrite(ctx, dest, "get_filename");
  // The length stops at kFileNameBytes, so a name filling the whole width is stored without
  // reading past it.
  if (slot != nullptr) AdvStringSlotStore(slot, name, strnlen(name, kFileNameBytes));
  return 1;
}

int AdvCmdSpGetColor(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const GraphObject* obj = ImageOrMinusOne(ctx, id, "sp_get_color");
  if (obj == nullptr) return 1;
  // Drops the alpha byte: 0x80FF0000 gives 0x00FF0000 here and 128 in sp_get_alpha.
  const uint32_t c = obj->a.dwBaseColor & 0xFFFFFFu;
  AdvResultSet(ctx, static_cast<int32_t>(c));
  VelDebugPrintf(10, 0, "[0x%08X]sp_get_color %d", c, static_cast<int32_t>(id));
  return 1;
}

int AdvCmdSpGetAlpha(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const GraphObject* obj = ImageOrMinusOne(ctx, id, "sp_get_alpha");
  if (obj == nullptr) return 1;
  const auto a = static_cast<int32_t>(obj->a.dwBaseColor >> 24);
  AdvResultSet(ctx, a);
  VelDebugPrintf(10, 0, "sp_get_alpha %d, %d", static_cast<int32_t>(id), a);
  return 1;
}

int AdvCmdSpGetScale(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const GraphObject* obj = ImageOrMinusOne(ctx, id, "sp_get_scale");
  if (obj == nullptr) return 1;
  // Turns the factor into a percentage; the added 0.005 is half a percent, so the truncation
  // rounds. A float 0.29 lies just under 0.29 and would give 28, but 29.49 truncates to 29.
  const double v = (static_cast<double>(AdvGraphObjectScaleSum(obj)) + 0.005) * 100.0;
  AdvResultSet(ctx, AdvSpriteTrunc(static_cast<float>(v)));
  return 1;
}

int AdvCmdSpGetRotate(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const int32_t axis = PopI(ctx);
  const GraphObject* obj = ImageOrMinusOne(ctx, id, "sp_get_rotate");
  if (obj == nullptr) return 1;
  // Checked after the picture, so a bad axis on a missing picture gives -1 and returns 1, not 0.
  if (axis < 0 || axis > 2) {
    AdvResultSet(ctx, 0);
    AdvSpriteRangeError(axis);
    return 0;
  }
  static const char* const kTrace[3] = {"sp_get_rotate [x] %d, %d", "sp_get_rotate [y] %d, %d",
                                        "sp_get_rotate [z] %d, %d"};
  const int32_t v = RotSum(obj, axis);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, kTrace[axis], static_cast<int32_t>(id), v);
  return 1;
}

int AdvCmdSpGetPos(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  // A braced list is evaluated left to right, so the pops are surely x, y, z; function arguments
  // would not promise that order.
  const int32_t words[3] = {PopI(ctx), PopI(ctx), PopI(ctx)};
  const GraphObject* obj = AdvGraphObjectGet(AdvImageNoToIndex(id));
  if (obj == nullptr) return 1;
  for (int axis = 0; axis < 3; ++axis) {
    const int32_t w = words[axis];
    // -1 means the script does not want this axis: words 10, -1, 12 store x and z and skip y.
    if (w == -1) continue;
    // A bad index loses only its own axis; the others are still written.
    if (w < 0 || w >= kTempMemoryWords) {
      VelDebugPrintf(0, 0, "sp_get_pos : TempMemory index out of range %d", w);
      continue;
    }
    ctx->script.TempMemory[w] = AdvGraphObjectPosSum(obj, axis);
  }
  return 1;
}

int AdvCmdSpGetWidth(EngineContext* ctx) { return InfoWord(ctx, 9, "sp_get_width"); }
int AdvCmdSpGetHeight(EngineContext* ctx) { return InfoWord(ctx, 10, "sp_get_height"); }
