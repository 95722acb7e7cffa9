// Transitions between an old and a new picture on one layer, and removal through one. The
// states and the queue records are the layer module's; the run starts what is queued here.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_commands.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"

namespace {

// Changes the picture of a layer while the old sprite is kept for the transition. The layer record
// holds the two handles, hOldSprite and hNewSprite, with mode, time and state, and a queued word
// naming the layer starts the change at the run. A script can go in steps: sp_copy_image takes the
// sprite out of the object, a placement brings a new one, and sp_transition starts the change.
// sp_set_transition loads and starts in one call, and sp_cls_transition fades to nothing. When
// transitions do not play, the commands go straight to the end state.
int32_t PopI(EngineContext* ctx) { return AdvStackPop(ctx); }

// Transitions play only when nothing skips and screen effects are on.
bool TransitionPlays(EngineContext* ctx) { return isAdvSkipIs(ctx) == 0 && VelEffectEnableIs() != 0; }

// After a skipped transition: the old picture goes once the queue runs, the new one shows.
void SkipToNew(EngineContext* ctx, LayerRecord& rec, int layer) {
  // The handle must be queued before the field is cleared, or the old sprite would be left without
  // an owner. The release also stands ahead of the show in the queue.
  if (rec.hOldSprite != 0) AdvDisplayQueuePushWord(ctx, kDisplayReleaseSprite, rec.hOldSprite);
  rec.hOldSprite = 0;
  rec.bKeepOld = 0;
  rec.nTransState = kLayerTransNone;
  AdvDisplayQueuePushWord(ctx, kDisplayShow, static_cast<uint32_t>(layer));
}

// Unsigned subtraction lets extreme edges wrap instead of overflowing a signed int.
int32_t RectWidth(const VelRect& r) { return static_cast<int32_t>(static_cast<uint32_t>(r.right) - static_cast<uint32_t>(r.left)); }
int32_t RectHeight(const VelRect& r) { return static_cast<int32_t>(static_cast<uint32_t>(r.bottom) - static_cast<uint32_t>(r.top)); }

}  // namespace

// Moves the handle rather than copying pixels: the sprite passes to hOldSprite and the object
// stays on the layer without one, which is how the next placement knows it as emptied.
int AdvCmdSpCopyImage(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  VelDebugPrintf(10, 0, "sp_copy_image %d", layer);
  LayerRecord& rec = ctx->layers[layer];
  // Cancelled before lpImage is read, because ending a removal can take the object off the layer.
  if (rec.nTransState != kLayerTransNone) AdvLayerTransitionCancel(ctx, &rec);
  rec.bKeepOld = 1;
  GraphObject* obj = rec.lpImage;
  // A second call in a row finds hSprite 0 and so leaves the sprite kept by the first one alone.
  if (obj != nullptr && obj->hSprite != 0) {
    // A picture kept before and never used would stay on screen with no owner.
    if (rec.hOldSprite != 0 && rec.hOldSprite != obj->hSprite)
      AdvDisplayQueuePushWord(ctx, kDisplayReleaseSprite, rec.hOldSprite);
    rec.hOldSprite = obj->hSprite;
    obj->hSprite = 0;
  }
  return 1;
}

int AdvCmdSpTransition(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), type = PopI(ctx), time = PopI(ctx);
  if (!AdvSpriteLayerOk(layer) || !AdvSpriteRangeOk(type, 0, 1)) return 0;
  LayerRecord& rec = ctx->layers[layer];
  // Made sure of before any field changes, so a failure leaves the record as it was.
  if (AdvLayerTransitionHandle(&rec) == 0) {
    VelDebugPrintf(0, 0, "sprite create transition handle error");
    return 0;
  }
  GraphObject* obj = rec.lpImage;
  if (obj == nullptr) return 1;
  rec.hNewSprite = obj->hSprite;
  rec.dwTransTime = static_cast<uint32_t>(time);
  rec.nTransMode = static_cast<uint32_t>(type);
  if (TransitionPlays(ctx)) {
    rec.nTransState = kLayerTransPending;
    AdvDisplayQueuePushWord(ctx, kDisplayTransition, static_cast<uint32_t>(layer));
    VelDebugPrintf(10, 0, "sp_transition %d, %d, %d", layer, type, time);
    return 1;
  }
  // Released at once here, not through the queue as in SkipToNew. When both handles are the same
  // sprite it is the one on show and must stay.
  if (rec.hOldSprite != obj->hSprite) VelSpriteRelease(VelRenderGetActive(), rec.hOldSprite);
  rec.hOldSprite = 0;
  rec.bKeepOld = 0;
  rec.nTransState = kLayerTransNone;
  AdvDisplayQueuePushWord(ctx, kDisplayShow, static_cast<uint32_t>(layer));
  VelDebugPrintf(10, 0, "[skip]sp_transition %d, %d, %d", layer, type, time);
  return 1;
}

int AdvCmdSpSetTransition(EngineContext* ctx) {
  const uint32_t file = static_cast<uint32_t>(PopI(ctx));
  const int32_t layer = PopI(ctx), type = PopI(ctx), time = PopI(ctx);
  if (!AdvSpriteLayerOk(layer) || !AdvSpriteRangeOk(type, 0, 1)) return 0;
  LayerRecord& rec = ctx->layers[layer];
  // The new picture carries no image operations; child links stay.
  rec.bMovieLoop = 0;
  for (ImageOp& op : rec.ImageOps) op.dwKind &= kImageOpChildLink;
  // With no file the command ends here, having only stopped the movie loop and dropped the image
  // operations.
  if (file == kSpriteNoFile) return 1;
  if (rec.lpImage == nullptr || rec.lpImage->hSprite == 0) {
    VelDebugPrintf(0, 0, "sprite transition error : no image [%d]", layer);
    return 0;
  }
  char name[kFileNameBytes + 1];
  AdvSpriteFileName(ctx, file, name);
  char script_name[kFileNameBytes + 1];
  // Keeps the name the script gave, because name may be replaced from graphic.dat below while the
  // object's reference must hold the script's own.
  std::memcpy(script_name, name, sizeof name);
  VelDebugPrintf(10, 0, "sp_set_transition  %s, %d, %d, %d", name, layer, type, time);
  if (AdvLayerTransitionHandle(&rec) == 0) {
    VelDebugPrintf(0, 0, "sprite create transition handle error [%s]", name);
    return 0;
  }
  // Comes after the handle check, so a failed handle does not disturb a transition already set,
  // and before lpImage is read again, as the cancel can remove it.
  AdvLayerTransitionCancel(ctx, &rec);
  GraphObject* obj = rec.lpImage;
  if (obj == nullptr || obj->hSprite == 0) {  // the cancel ended a removal
    VelDebugPrintf(0, 0, "sprite transition error : no image [%d]", layer);
    return 0;
  }
  const VelHandle old_sprite = obj->hSprite;
  VelRect old_rect{};
  VelSpriteGetRect(old_sprite, &old_rect);
  rec.bKeepOld = 1;
  rec.hOldSprite = old_sprite;
  rec.nTransMode = static_cast<uint32_t>(type);
  rec.dwTransTime = static_cast<uint32_t>(time);
  VelSpriteInfo info{};
  // The old sprite's description supplies the priority (word 13) and the render mode (word 18)
  // that the new sprite takes over.
  VelSpriteGetInfo(old_sprite, &info);

  // The old picture's steps come off before the new record's go on, so a run of stepped
  // changes stays in its band.
  const GraphicRecord old_record = obj->rcGraphic;
  // With 2 steps in the old record and 3 in the new one, the priority ends one kPriorityStep
  // higher. If graphic.dat has no entry, the old record stays, its steps go back on and the
  // priority is unchanged.
  int32_t priority = static_cast<int32_t>(info.dwWord[13] - static_cast<uint32_t>(kPriorityStep) *
                                                                 static_cast<uint32_t>(old_record.nPriorityStep));
  GraphicRecord found{};
  if (AdvGraphicFind(name, &found)) {
    char alias[33];
    AdvGraphicFileName(&found, name, alias);
    std::memcpy(name, alias, sizeof alias);
    obj->rcGraphic = found;
  }
  priority = static_cast<int32_t>(static_cast<uint32_t>(priority) +
                                  static_cast<uint32_t>(kPriorityStep) * static_cast<uint32_t>(obj->rcGraphic.nPriorityStep));
  const VelHandle new_sprite = AdvSpriteLoadUnlocked(name, ScreenWidth, ScreenHeight, priority, AdvSpriteSkipIs(ctx));
  if (new_sprite == 0) {
    // The layer keeps the picture it had.
    obj->hSprite = old_sprite;
    // The object may already hold the new record. hOldSprite is cleared as well, or the object and
    // the layer record would both own the same sprite.
    obj->rcGraphic = old_record;
    rec.hOldSprite = 0;
    rec.bKeepOld = 0;
    return 0;
  }
  // From here the object owns the new sprite and hOldSprite alone holds the old one.
  obj->hSprite = new_sprite;
  rec.hNewSprite = new_sprite;
  AdvSpriteImageRefSet(obj, file, script_name);
  VelSpriteSetRenderMode(new_sprite, static_cast<int>(info.dwWord[18]));
  VelRect new_rect{};
  VelSpriteGetRect(new_sprite, &new_rect);
  // A clip in use was set for the old picture, so it is opened to the whole rect of the new one.
  if (obj->a.bClip) {
    obj->a.rcBaseClip[0] = new_rect.left;
    obj->a.rcBaseClip[1] = new_rect.top;
    obj->a.rcBaseClip[2] = new_rect.right;
    obj->a.rcBaseClip[3] = new_rect.bottom;
  }
  // Keep the picture centred where the old one stood.
  const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(RectWidth(new_rect)) - static_cast<uint32_t>(RectWidth(old_rect))) >> 1;
  // From 200 wide to 300 wide dx is 50, so the picture moves 50 left and its centre stays. The
  // shift rounds down: a difference of -5 gives -3.
  const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(RectHeight(new_rect)) - static_cast<uint32_t>(RectHeight(old_rect))) >> 1;
  obj->a.nBasePos[0] = static_cast<int32_t>(static_cast<uint32_t>(obj->a.nBasePos[0]) - static_cast<uint32_t>(dx));
  obj->a.nBasePos[1] = static_cast<int32_t>(static_cast<uint32_t>(obj->a.nBasePos[1]) - static_cast<uint32_t>(dy));
  // The float position moves by the same whole amount, so that it stays in step with the integer
  // one.
  obj->a.fBasePos[0] -= static_cast<float>(dx);
  obj->a.fBasePos[1] -= static_cast<float>(dy);
  AdvGraphObjectUpdate(obj);
  // A copy, so the record being applied cannot change while the call works on the object that
  // holds it.
  const GraphicRecord apply = obj->rcGraphic;
  // An object that already has an animation keeps it: the animation part of the record is masked
  // out.
  AdvGraphicApply(obj, &apply, obj->hAnime != 0 ? kGraphicAll & ~kGraphicAnime : kGraphicAll);
  if (TransitionPlays(ctx)) {
    rec.nTransState = kLayerTransPending;
    AdvDisplayQueuePushWord(ctx, kDisplayTransition, static_cast<uint32_t>(layer));
  } else {
    SkipToNew(ctx, rec, layer);
  }
  return 1;
}

int AdvCmdSpClsTransition(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), type = PopI(ctx), time = PopI(ctx);
  if (!AdvSpriteLayerOk(layer) || !AdvSpriteRangeOk(type, 0, 1)) return 0;
  LayerRecord& rec = ctx->layers[layer];
  // An empty layer or a removal already under way counts as done, so a repeated call does not
  // restart it.
  if (rec.lpImage == nullptr || rec.nTransState == kLayerTransRemove) return 1;
  VelDebugPrintf(10, 0, "sp_cls_transition  %d, %d, %d", layer, type, time);
  // No transition handle is needed on this path, so it is taken before one is asked for.
  if (!TransitionPlays(ctx)) {
    AdvLayerReleaseWait(ctx, &rec);
    return 1;
  }
  if (AdvLayerTransitionHandle(&rec) == 0) {
    VelDebugPrintf(0, 0, "sprite create transition handle error [cls]");
    return 0;
  }
  AdvLayerTransitionCancel(ctx, &rec);
  GraphObject* obj = rec.lpImage;
  // The cancel may itself have finished the removal, and then nothing is left to do.
  if (obj == nullptr) return 1;
  rec.nTransState = kLayerTransRemove;
  rec.bKeepOld = 1;
  // No new sprite: the transition runs from the old picture to nothing.
  rec.hNewSprite = 0;
  rec.hOldSprite = obj->hSprite;
  rec.nTransMode = static_cast<uint32_t>(type);
  rec.dwTransTime = static_cast<uint32_t>(time);
  // The sprite now belongs to hOldSprite; the emptied object stays on the layer when the removal
  // is queued.
  obj->hSprite = 0;
  AdvDisplayQueuePushWord(ctx, kDisplayRemove, static_cast<uint32_t>(layer));
  return 1;
}
