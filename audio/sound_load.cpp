// The one way a sound file is opened, the two pan curves and the sound settings of system.dat.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/sound_settings.h"
#include "audio/sound_state.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/startup/startup_globals.h"

// The order is not numeric: kinds 0, 1 and 2 are types 5, 4 and 6, and VolumesApply pairs the same
// types with kVolSe0, kVolSe1 and kVolSe2. Both must change together.
const int SeKindTable[3] = {5, 4, 6};
const char* const SoundExtensionList[3] = {".ogg", ".wav", nullptr};

uint8_t bHeroVoicePresent;
int nHeroPrefixLength;
std::atomic<uint8_t> bVoiceLoading;

namespace {

// name + extension, reading at most kSoundNameBytes of a name that may fill its field.
void PathBuild(char* out, size_t size, const char* name, const char* ext) {
  // A 32-byte name may have no terminator, so its length is bounded here and passed as the
  // precision, which keeps snprintf inside the field.
  size_t n = strnlen(name, kSoundNameBytes);
  std::snprintf(out, size, "%.*s%s", static_cast<int>(n), name, ext);
}

// Both range tests are negated so that NaN, which fails every comparison, leaves at the first one
// with INT32_MIN and never reaches the cast.
int32_t FloatToPan(float v) {
  // Truncation toward zero, held inside int32 (a huge range would be undefined otherwise).
  if (!(v > -2147483648.0f)) return INT32_MIN;
  if (!(v < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

void VolumesApply(const SoundState& s, const int* types, int count) {
  for (int i = 0; i < count; ++i) {
    // A type not named here falls through to kVolSe2, so a new type needs its own case.
    int slot = types[i] == kSoundTypeBgm ? kVolBgm
               : types[i] == kSoundTypeVoice ? kVolVoice
               : types[i] == 5 ? kVolSe0
               : types[i] == 4 ? kVolSe1
                               : kVolSe2;
    VelSoundSetVolume(s.nVolume[slot] * static_cast<int32_t>(s.bSoundOn[slot]), types[i]);
  }
}

}  // namespace

VelHandle AdvSoundLoad(EngineContext* ctx, const char* name, int type, const SoundParams* params) {
  if (name == nullptr) return 0;
  return AdvSoundLoadSkip(name, type, params, isAdvSkipIs(ctx));
}

VelHandle AdvSoundLoadSkip(const char* name, int type, const SoundParams* params, uint32_t skip) {
  if (name == nullptr) return 0;
  // While skipping, no file is looked for: BGM is reserved under its bare name without an
  // extension, and other types return the same 0 as a failed load.
  if (AdvSkipForcedIs(skip)) {
    if (type != kSoundTypeBgm) return 0;
    char base[kSoundNameBytes + 1];
    PathBuild(base, sizeof base, name, "");
    return VelSoundLoadSetReserved(base, kSoundTypeBgm, params);
  }
  for (int i = 0; SoundExtensionList[i] != nullptr; ++i) {
    char path[kSoundNameBytes + 8];
    PathBuild(path, sizeof path, name, SoundExtensionList[i]);
    if (VelHandle h = VelSoundLoad(path, type, params)) return h;
  }
  if (type != kSoundTypeVoice) {
    char base[kSoundNameBytes + 1];
    PathBuild(base, sizeof base, name, "");
    VelDebugPrintf(0, 0, "sound load error [%s]", base);
  }
  return 0;
}

int32_t SoundPanFromX(const SoundState* s, int32_t x) {
  const int32_t w = ScreenWidth;
  const int32_t r = s->nAutopanRange;
  if (w <= 0) return 0;
  // Positions off the screen take the edge pan. INT32_MIN has no positive counterpart, so its
  // negation is replaced by INT32_MAX.
  if (x < 0) return r == INT32_MIN ? INT32_MAX : -r;
  if (x > w) return r;
  float range = static_cast<float>(r);
  // Maps 0..w linearly onto -r..r. With a width of 1280 and a range of 3000, x 960 gives 0.75 *
  // 6000 - 3000 = 1500.
  return FloatToPan(static_cast<float>(x) / static_cast<float>(w) * (2.0f * range) - range);
}

int32_t SoundPanFromStep(const SoundState* s, int32_t p) {
  const int32_t w = ScreenWidth;
  if (w <= 0) return 0;
  const int32_t step = w / 20;
  // Steps outside 0..20 are placed one step beyond the screen, so SoundPanFromX gives them the
  // edge pan. At width 1280 a step is 64: p 10 is x 640, the centre, and p 21 is x 1344. The
  // division truncates, so at width 1290 step 20 stops at 1280, just short of the edge.
  int32_t x = p < 0 ? -step : p <= 20 ? step * p : step + w;
  return SoundPanFromX(s, x);
}

int AdvHeroVoiceIs() { return bHeroVoicePresent; }
int AdvVoiceLoadingIs() { return bVoiceLoading.load(); }
void AdvVoiceLoadingSet(uint8_t on) { bVoiceLoading.store(on); }

void AdvSoundSettingsApply(SoundState* s) {
  // A stored key that fills its field would be read past its end by the prefix matches.
  for (VoiceCategory& c : s->voiceCategories) c.szKey[kSoundNameBytes - 1] = 0;
  s->defaultVoiceCategory.szKey[kSoundNameBytes - 1] = 0;
  VelSoundSetPrimaryVolume(s->nVolume[kVolMaster] * static_cast<int32_t>(s->bSoundOn[kVolMaster]));
  static const int kOrder[] = {3, 1, 4, 6, 5};
  VolumesApply(*s, kOrder, 5);
}

void AdvSoundSettingsDefaults(SoundState* s) {
  for (int slot : {kVolMaster, kVolBgm, kVolVoice, kVolSe0, kVolSe1, kVolSe2}) s->nVolume[slot] = 5000;
  // Background voices start at 0, while the other slots get 5000, half of the 0..10000 scale.
  s->nVolume[kVolBgv] = 0;
  for (uint32_t& on : s->bSoundOn) on = 1;
  s->bgmAutoVolume = {};
  s->bgmAutoVolume.nLevel = 5000;
  s->bVoiceCut = 0;
  s->bVoiceCategoryOn = 0;
  for (VoiceCategory& c : s->voiceCategories) c = {};
  s->defaultVoiceCategory = {};
  s->bAutopanOn = 0;
  s->nAutopanRange = 0;
  for (VoiceCallEntry& e : s->voiceCalls) e = {};
  // No mute factor is needed, as every switch was just set to 1.
  VelSoundSetPrimaryVolume(s->nVolume[kVolMaster]);
  static const int kOrder[] = {1, 3, 5, 4, 6};
  VolumesApply(*s, kOrder, 5);
}
