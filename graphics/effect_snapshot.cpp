// Snapshot blocks 13 and 14. Only running effects and running fx slots are kept: a restore
// starts them again from their arguments, so a fading effect or a stopping slot is not worth
// a word. One layout per block, for both directions.
#include "graphics/effect_snapshot.h"

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/strings/string_variable_state.h"
#include "graphics/fx_slot.h"
#include "graphics/screen_effect.h"

namespace {

// Each bit here has its own argument group in EffectLayout. The load refuses a mask with other
// bits, since no words would follow for them.
constexpr uint32_t kSavedMask = kEffectShake | kEffectSnow | kEffectSakura | kEffectRaster;
constexpr uint32_t kFxTerminator = 0xFFFFFFFF;
constexpr int32_t kWindMax = 512;

// The four overloads give one call two directions: a writer takes the value by const reference, a
// reader fills it. The layout templates below therefore save or load depending on the archive they
// are given.
inline void Word(platform::ByteWriter& w, const uint32_t& v) { w.U32(v); }
inline void Word(platform::ByteWriter& w, const int32_t& v) { w.I32(v); }
inline void Word(platform::ByteReader& r, uint32_t& v) { v = r.U32(); }
inline void Word(platform::ByteReader& r, int32_t& v) { v = r.I32(); }

struct EffectRecord {
  uint32_t dwMask;
  ShakeArgs shake;
  ParticleArgs snow;
  ParticleArgs sakura;
  RasterArgs raster;
};

template <class Ar>
void ParticleLayout(Ar& ar, ParticleArgs& p) {
  Word(ar, p.dwImage);
  Word(ar, p.dwMode);
  Word(ar, p.dwCount);
  Word(ar, p.nWind);
}

// The mask must come first, because on reading it decides which groups follow. With shake and
// raster set the block is 1 + 4 + 4 = 9 words. A new field changes both directions at once.
template <class Ar>
void EffectLayout(Ar& ar, EffectRecord& r) {
  Word(ar, r.dwMask);
  if (r.dwMask & kEffectShake) {
    Word(ar, r.shake.dwMode);
    Word(ar, r.shake.dwAmplitude);
    Word(ar, r.shake.dwTime);
    Word(ar, r.shake.dwTargets);
  }
  if (r.dwMask & kEffectSnow) ParticleLayout(ar, r.snow);
  if (r.dwMask & kEffectSakura) ParticleLayout(ar, r.sakura);
  if (r.dwMask & kEffectRaster) {
    Word(ar, r.raster.dwLayer);
    Word(ar, r.raster.nA);
    Word(ar, r.raster.nB);
    Word(ar, r.raster.nC);
  }
}

// One block-14 entry; only state 1 carries its layer and wave.
struct FxEntry {
  uint32_t nState;
  uint32_t dwLayer;
  uint32_t dwSubKind;
  int32_t nA, nB, nC;
};

// A running raster entry takes six words, any other state just one. The list terminator is also
// read through here: as a state it is not kFxSlotRunning, so nothing is read after it.
template <class Ar>
void FxEntryLayout(Ar& ar, FxEntry& e) {
  Word(ar, e.nState);
  if (e.nState != kFxSlotRunning) return;
  Word(ar, e.dwLayer);
  Word(ar, e.dwSubKind);
  if (e.dwSubKind != 0) return;
  Word(ar, e.nA);
  Word(ar, e.nB);
  Word(ar, e.nC);
}

// A picture is named either by a string reference or by an index that must lie below the file
// list's count.
bool FileWordOk(EngineContext* ctx, uint32_t v) { return AdvStringRefIs(v) || v < AdvFileListCount(ctx); }

// Count runs from 1 to max_count and wind from -512 to 512, both ends included. Snow also needs a
// wind other than 0; sakura accepts 0.
bool ParticleOk(EngineContext* ctx, const ParticleArgs& p, uint32_t max_count, bool wind_nonzero) {
  return p.dwCount >= 1 && p.dwCount <= max_count && p.nWind >= -kWindMax && p.nWind <= kWindMax &&
         (!wind_nonzero || p.nWind != 0) && FileWordOk(ctx, p.dwImage);
}

}  // namespace

void AdvEffectSave(EngineContext* ctx, platform::ByteWriter& out) {
  const ScreenEffectState& e = ctx->screenEffect;
  EffectRecord r{};
  if (e.nShakeState == kEffectRunning) r.dwMask |= kEffectShake;
  if (e.nSnowState == kEffectRunning) r.dwMask |= kEffectSnow;
  if (e.nSakuraState == kEffectRunning) r.dwMask |= kEffectSakura;
  if (e.nRasterState == kEffectRunning) r.dwMask |= kEffectRaster;
  // All four argument sets are copied, running or not; the mask alone decides which of them
  // EffectLayout writes.
  r.shake = e.shake;
  r.snow = e.snowArgs;
  r.sakura = e.sakuraArgs;
  r.raster = e.raster;
  EffectLayout(out, r);
}

bool AdvEffectLoad(platform::ByteReader& in, EngineContext* ctx, bool apply) {
  EffectRecord r{};
  EffectLayout(in, r);
  if (!in.Ok() || (r.dwMask & ~kSavedMask) != 0) return false;
  if ((r.dwMask & kEffectSnow) && !ParticleOk(ctx, r.snow, kSnowParticles, true)) return false;
  if ((r.dwMask & kEffectSakura) && !ParticleOk(ctx, r.sakura, kSakuraParticles, false)) return false;
  // With apply false the call is a pure check, and ctx is left as it was.
  if (!apply) return true;
  // The effects start at the save point: a finite shake parks the script there, not at the
  // pc of the load that brought it back.
  ctx->script.runner.dwPc = ctx->saveContext.dwSavePointPc;
  if (r.dwMask & kEffectShake) AdvShakeStart(ctx, r.shake);
  if (r.dwMask & kEffectSnow) AdvSnowStart(ctx, r.snow.dwImage, r.snow.dwMode, r.snow.nWind, r.snow.dwCount);
  if (r.dwMask & kEffectSakura)
    AdvSakuraStart(ctx, r.sakura.dwImage, r.sakura.dwMode, r.sakura.nWind, r.sakura.dwCount);
  if (r.dwMask & kEffectRaster) AdvRasterStart(ctx, r.raster);
  return true;
}

void AdvFxSave(EngineContext* ctx, platform::ByteWriter& out) {
  (void)ctx;
  int n = 0;
  // The count bound ends the walk after eight entries even if the links form a loop.
  for (int32_t i = FxAreaData.nHead; i >= 0 && i < kFxSlotCount && n < kFxSlotCount; i = FxAreaData.slots[i].nNext) {
    const FxSlot& s = FxAreaData.slots[i];
    if (s.nState == kFxSlotFree) break;
    // A stopping slot is written too, as its state word alone; the load accepts it but starts
    // nothing for it.
    FxEntry e{s.nState, s.dwLayer, s.dwSubKind, s.nA, s.nB, s.nC};
    FxEntryLayout(out, e);
    ++n;
  }
  out.U32(kFxTerminator);
}

bool AdvFxLoad(platform::ByteReader& in, EngineContext* ctx, bool apply) {
  FxEntry entries[kFxSlotCount];
  int n = 0;
  for (;;) {
    FxEntry e{};
    FxEntryLayout(in, e);
    if (!in.Ok()) return false;
    // The terminator is tested before the count, so eight entries followed by it are accepted and
    // a ninth entry is refused.
    if (e.nState == kFxTerminator) break;
    if (n == kFxSlotCount) return false;
    if (e.nState != kFxSlotRunning && e.nState != kFxSlotStopping) return false;
    if (e.nState == kFxSlotRunning && (e.dwLayer >= static_cast<uint32_t>(kAdvLayerCount) || e.dwSubKind != 0))
      return false;
    entries[n++] = e;
  }
  if (!apply) return true;
  // Oldest first: each start goes to the head, so the list comes back in its saved order.
  for (int k = n - 1; k >= 0; --k)
    if (entries[k].nState == kFxSlotRunning)
      AdvFxRasterStart(ctx, static_cast<int32_t>(entries[k].dwLayer), entries[k].nA, entries[k].nB, entries[k].nC);
  // The results of the starts are not looked at: true means the block was well formed.
  // AdvFxRasterStart needs the layer's picture, so pictures must be back before this runs with
  // apply.
  return true;
}
