#include "graphics/sprite_load_job.h"

#include <atomic>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_commands.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"
#include "platform/sleep.h"

namespace {

constexpr int kWaitTries = 3000;

// What the script side remembers of the load it started on a layer. Only the thread running
// the script reads and writes it.
struct SpriteLoadTrack {
  uint32_t dwGeneration;
  uint8_t bPending;
  int32_t nSync;
  uint32_t dwFile;
  char szName[kFileNameBytes + 1];        // what is loaded (after the graphic.dat look-up)
  char szScriptName[kFileNameBytes + 1];  // the name the script gave
  GraphicRecord rcGraphic;
};
SpriteLoadTrack LoadTracks[kLayerCount];
uint32_t LoadGenerationNext = 1;

// The job's result per layer: generation << 32 | sprite (0 for a failed load); 0 = none.
std::atomic<uint64_t> LoadDone[kLayerCount];

// Everything the job needs; it reads no engine state.
struct SpriteLoadJob {
  int nLayer;
  uint32_t dwGeneration;
  int nWidth;
  int nHeight;
  int nPriority;
  int bSkip;
  char szName[kFileNameBytes + 1];
};

void LoadRun(SpriteLoadJob* job) {
  const VelHandle s = AdvSpriteLoadUnlocked(job->szName, job->nWidth, job->nHeight, job->nPriority, job->bSkip);
  const uint64_t v = static_cast<uint64_t>(job->dwGeneration) << 32 | s;
  const uint64_t old = LoadDone[job->nLayer].exchange(v, std::memory_order_acq_rel);
  // An earlier result nobody took belongs to a load that a newer one replaced.
  if (old != 0) VelSpriteRelease(VelRenderGetActive(), static_cast<VelHandle>(old));
}

void LoadJobEntry(void* param) {
  auto* job = static_cast<SpriteLoadJob*>(param);
  LoadRun(job);
  VelMemoryFree(job);
}

// The layer still holds the sprite-less object its load made.
bool WaitsForLoad(EngineContext* ctx, int layer) {
  const LayerRecord& rec = ctx->layers[layer];
  return (rec.dwFlags & kLayerLoad) != 0 && rec.lpImage != nullptr && rec.lpImage->hSprite == 0 &&
         rec.nTransState != kLayerTransRemove;
}

void Attach(EngineContext* ctx, int layer, uint32_t generation, VelHandle sprite) {
  SpriteLoadTrack& t = LoadTracks[layer];
  LayerRecord& rec = ctx->layers[layer];
  const bool current = t.bPending && generation == t.dwGeneration;
  if (current) t.bPending = 0;
  if (!current || !WaitsForLoad(ctx, layer)) {
    VelSpriteRelease(VelRenderGetActive(), sprite);
    return;
  }
  GraphObject* obj = rec.lpImage;
  if (sprite == 0) {
    AdvGraphObjectRelease(obj);
    rec.lpImage = nullptr;
    rec.dwFlags &= ~kLayerLoad;
    return;
  }
  obj->hSprite = sprite;
  VelSpriteInfo info{};
  VelSpriteGetInfo(sprite, &info);
  const float ix = AdvSpriteInfoFloat(info, 2), iy = AdvSpriteInfoFloat(info, 3);
  GraphPersistBlock& a = obj->a;
  a.nBasePos[0] = static_cast<int32_t>(static_cast<uint32_t>(AdvSpriteTrunc(ix)) + static_cast<uint32_t>(t.rcGraphic.nX));
  a.nBasePos[1] = static_cast<int32_t>(static_cast<uint32_t>(AdvSpriteTrunc(iy)) + static_cast<uint32_t>(t.rcGraphic.nY));
  a.fBasePos[0] = static_cast<float>(t.rcGraphic.nX) + ix;
  a.fBasePos[1] = static_cast<float>(t.rcGraphic.nY) + iy;
  AdvSpriteBaseFromInfo(obj, info, t.rcGraphic);
  AdvGraphicApply(obj, &t.rcGraphic, kGraphicAll);
  obj->rcGraphic = t.rcGraphic;
  AdvGraphObjectUpdate(obj);
  // Last: from here the picture counts as loaded.
  AdvSpriteImageRefSet(obj, t.dwFile, t.szScriptName);
  VelDebugPrintf(10, 0, "sp_load  %s, %d, %d", t.szName, layer, t.nSync);
}

}  // namespace

void AdvSpriteLoadAttach(EngineContext* ctx, int layer) {
  if (layer < 0 || layer >= kLayerCount) return;
  if (LoadDone[layer].load(std::memory_order_relaxed) == 0) return;
  const uint64_t v = LoadDone[layer].exchange(0, std::memory_order_acq_rel);
  if (v == 0) return;
  Attach(ctx, layer, static_cast<uint32_t>(v >> 32), static_cast<VelHandle>(v));
}

void AdvSpriteLoadAttachAll(EngineContext* ctx) {
  for (int n = 0; n < kLayerCount; ++n) AdvSpriteLoadAttach(ctx, n);
}

bool AdvSpriteLoadAnyPendingIs() {
  for (const SpriteLoadTrack& t : LoadTracks)
    if (t.bPending) return true;
  for (const auto& d : LoadDone)
    if (d.load(std::memory_order_relaxed) != 0) return true;
  return false;
}

bool AdvSpriteLoadPendingIs(EngineContext* ctx, int layer) {
  if (layer < 0 || layer >= kLayerCount) return false;
  return LoadTracks[layer].bPending && WaitsForLoad(ctx, layer);
}

int AdvSpriteLoadWaitCount(EngineContext* ctx, int layer) {
  int slept = 0;
  for (;;) {
    AdvSpriteLoadAttach(ctx, layer);
    if (!AdvSpriteLoadPendingIs(ctx, layer) || slept >= kWaitTries) return slept;
    platform::SleepUs(1000);
    ++slept;
  }
}

int AdvCmdSpLoad(EngineContext* ctx) {
  const uint32_t file = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t layer = AdvStackPop(ctx), sync = AdvStackPop(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  if (file == kSpriteNoFile) return 1;
  LayerRecord& rec = ctx->layers[layer];
  if (rec.lpImage != nullptr) AdvLayerReleaseWait(ctx, &rec);
  SpriteLoadTrack& t = LoadTracks[layer];
  t = {};
  t.dwFile = file;
  t.nSync = sync;
  AdvSpriteFileName(ctx, file, t.szScriptName);
  std::memcpy(t.szName, t.szScriptName, sizeof t.szName);
  int32_t priority = AdvLayerPriorityGet(ctx, layer);
  AdvSpriteGraphicLookUp(t.szName, &t.rcGraphic, &priority);
  GraphObject* obj = AdvGraphObjectAlloc(1, layer);
  if (obj == nullptr) return 0;
  rec.lpImage = obj;
  // Set here, not by the job: a release that comes before the job starts must wait too.
  rec.dwFlags = kLayerLoad;
  t.dwGeneration = LoadGenerationNext++;
  if (LoadGenerationNext == 0) LoadGenerationNext = 1;
  t.bPending = 1;

  SpriteLoadJob local{};
  auto* job = static_cast<SpriteLoadJob*>(VelMemoryAlloc(sizeof(SpriteLoadJob), 0));
  SpriteLoadJob* j = job != nullptr ? job : &local;
  *j = {};
  j->nLayer = layer;
  j->dwGeneration = t.dwGeneration;
  j->nWidth = ScreenWidth;
  j->nHeight = ScreenHeight;
  j->nPriority = priority;
  j->bSkip = AdvSpriteSkipIs(ctx);
  std::memcpy(j->szName, t.szName, sizeof j->szName);
  // A background block runs on the work thread: a queued job would wait behind it.
  if (job != nullptr && sync == 0 && !VelIsWorkThreadId() && VelAttachWorkProcess(LoadJobEntry, job)) return 1;
  LoadRun(j);
  VelMemoryFree(job);
  AdvSpriteLoadAttach(ctx, layer);
  return 1;
}

int AdvCmdSpLoadWait(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  if (ctx->layers[layer].lpImage == nullptr) return 1;
  const int waited = AdvSpriteLoadWaitCount(ctx, layer);
  VelDebugPrintf(10, 0, "sp_load_wait  %d : time %d", layer, waited);
  return 1;
}
