// The public sound calls. Each resolves its handle once under the sound mutex; loading reads
// and decodes before the mutex is taken, and a released sound is destroyed after it is let go.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <vel/file.h>

#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/sound/sound_internal.h"

namespace vel {

namespace {

// Implements the calls that load, play, fade, pause, stop and release sounds by handle. A load
// turns a file into a Source, gives it a handle and adds it to the shared table. The control calls
// then find it there and change its phase, envelope and gain settings, which the mixer reads. Type
// 3 sounds also pass through the deck functions, which may hand back a sound already in use or
// take over a play. Sources and volumes are guarded by SoundMutex(), the call log by a mutex of
// its own.
uint32_t g_next_handle = 1;

std::mutex g_call_mutex;
bool g_call_log = false;
std::vector<std::string> g_calls;

int Clamp10000(int v) { return std::clamp(v, 0, 10000); }
// The product is taken in 64 bits because 100000 ms at 48000 Hz is already 4.8 billion. The result
// rounds down, and zero or negative times give 0.
uint32_t FramesOf(int ms) { return ms <= 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(ms) * MixRate() / 1000); }
// Five milliseconds, 240 frames at 48000 Hz: the shortest ramp used for a stop or pause, so that
// the level does not jump.
uint32_t Glide() { return static_cast<uint32_t>(MixRate() / 200); }

// Paused sounds count as well, so VelSoundPlayIs answers 1 for them; loaded and stopped ones do
// not.
bool Audible(Phase p) { return p == Phase::kPlaying || p == Phase::kStopping || p == Phase::kPausing || p == Phase::kPaused; }

}  // namespace

bool SoundCallLogOn() {
  std::lock_guard<std::mutex> lock(g_call_mutex);
  return g_call_log;
}

void SoundCallLog(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(g_call_mutex);
  // The flag is tested again here because logging may have been switched off since the caller
  // asked SoundCallLogOn. Text beyond 511 characters is cut by the buffer.
  if (g_call_log) g_calls.emplace_back(buf);
}

void SoundCallLogSet(bool on) {
  std::lock_guard<std::mutex> lock(g_call_mutex);
  g_call_log = on;
  // Switching in either direction empties the log, so SoundCalls must be read before logging is
  // turned off.
  g_calls.clear();
}

std::vector<std::string> SoundCalls() {
  std::lock_guard<std::mutex> lock(g_call_mutex);
  return g_calls;
}

bool SoundDataFromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, SoundData* out, std::string* why, bool* cut) {
  *cut = false;
  const std::vector<uint8_t>& b = *bytes;
  // The first four bytes decide the format, not the file name. "OggS" marks just the container, so
  // OggOpen still has to find Vorbis in it.
  if (b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0) {
    if (OggOpen(bytes, out)) return true;
    *why = "not Ogg Vorbis we can play";
    return false;
  }
  if (b.size() >= 4 && std::memcmp(b.data(), "RIFF", 4) == 0) {
    if (WavParse(b.data(), b.size(), out, cut)) {
      out->bytes = bytes;
      return true;
    }
    *why = "damaged or unsupported WAV";
    return false;
  }
  *why = "neither Ogg nor WAV";
  return false;
}

// Frees every sound (VelUninit, after the output is closed) and resets the volumes.
void SoundsClear() {
  // Declared outside the locked block so that the swapped-out sources are destroyed after the
  // mutex is released.
  std::vector<std::unique_ptr<Source>> old;
  {
    std::lock_guard<std::mutex> lock(SoundMutex());
    old.swap(Sources());
    SourcesReleasedFree();
    DeckClear();
    PrimaryVolume() = 10000;
    std::fill(TypeVolumes(), TypeVolumes() + kSoundTypes, 10000);
    VoiceSpeedOffset() = 0.0f;
  }
}

// A sound that plays to its end or fades out changes what VelSoundPlayIs says by itself; a
// looping one, a paused one or one fading in does not.
bool SoundsQuiet() {
  std::lock_guard<std::mutex> lock(SoundMutex());
  for (const std::unique_ptr<Source>& s : Sources()) {
    if (s == nullptr) continue;
    // A pending reservation counts as not quiet because opening it may fail and stop the sound.
    // Pausing does not count, since both pausing and paused read as playing.
    if (s->reserve_pending || s->phase == Phase::kStopping || (s->phase == Phase::kPlaying && !s->loop)) return false;
  }
  return true;
}

}  // namespace vel

using namespace vel;

// Resolves `h` into `var` under the sound mutex, or returns `fallback`.
#define SOUND_RESOLVE(var, h, fallback)                             \
  std::unique_lock<std::mutex> lock(SoundMutex());                  \
  Source* var = SourceFind(h);                                      \
  if (var == nullptr) {                                             \
    lock.unlock();                                                  \
    static std::atomic<bool> vel_logged_once_{false};               \
    ::vel::NoteBadHandle(__func__, (h), &vel_logged_once_);        \
    return fallback;                                                \
  }

namespace vel {

std::unique_ptr<Source> SourceFromFile(const char* path, std::string* why, bool* cut) {
  why->clear();
  void* raw = nullptr;
  uint32_t size = 0;
  if (!VelFileReadAll(path, &raw, &size)) return nullptr;
  // The file is copied into a shared vector so that the source and its stream can both hold it,
  // and the raw buffer can be freed at once.
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<uint8_t*>(raw), static_cast<uint8_t*>(raw) + size);
  VelMemoryFree(raw);
  auto s = std::make_unique<Source>();
  if (!SoundDataFromBytes(bytes, &s->data, why, cut)) return nullptr;
  if (s->data.ogg && s->data.bytes) {  // kept only when it streams
    // OggOpen's own decoder is gone by now; this second one belongs to the source and begins at
    // the first frame.
    s->stream = std::make_unique<OggStream>(s->data.bytes);
    if (!s->stream->Ok()) {
      *why = "not Ogg Vorbis we can play";
      return nullptr;
    }
  }
  s->path = path;
  return s;
}

uint32_t SourceHandleNext() {
  uint32_t h = g_next_handle++;
  // Handle 0 means no sound, so the counter goes from 4294967295 to 1.
  if (g_next_handle == 0) g_next_handle = 1;
  return h;
}

}  // namespace vel

VEL_API VelHandle VelSoundLoad(const char* path, int type, const SoundParams* params) {
  if (SoundCallLogOn()) SoundCallLog("Load(%s,%d)", path ? path : "", type);
  if (path == nullptr || *path == 0) return 0;
  if (type < 0 || type >= kSoundTypes) {
    VelDebugPrintf(0, 0, "sound: %s: no sound type %d", path, type);
    return 0;
  }
  if (type == 3) {
    // Asked before any file is read: a BGM already in deck 0 gives back its existing handle, and
    // no second source is made. The lock ends with this block, so the decoding below does not hold
    // up the mixer.
    std::lock_guard<std::mutex> lock(SoundMutex());
    if (uint32_t same = DeckShareFind(path, params)) return same;
  }
  std::string why;
  bool cut = false;
  std::unique_ptr<Source> s = SourceFromFile(path, &why, &cut);
  if (!s) {
    if (!why.empty()) VelDebugPrintf(0, 0, "sound: %s: %s", path, why.c_str());
    return 0;
  }
  if (cut) VelDebugPrintf(16, 0, "sound: %s: its data runs past the end of the file; cut to what is there", path);
  s->type = type;
  if (params) s->params = *params;
  // Holds a source pushed out of the decks until the lock below has been released.
  std::vector<std::unique_ptr<Source>> retired;
  VelHandle h;
  {
    std::lock_guard<std::mutex> lock(SoundMutex());
    s->handle = SourceHandleNext();
    // Saved now because s is moved into the table on the next line.
    h = s->handle;
    Sources().push_back(std::move(s));
    if (type == 3) DeckPush(h, &retired);
  }
  return h;
}

VEL_API void VelSoundRelease(VelHandle h) {
  if (SoundCallLogOn()) SoundCallLog("Release(%u)", h);
  if (h == 0) return;
  std::unique_ptr<Source> gone;
  {
    std::lock_guard<std::mutex> lock(SoundMutex());
    gone = SourceDetach(h);
    // Clears the deck slot and the current mark too, so that neither names a handle that has left
    // the table.
    DeckForget(h);
  }
}

static void PlayCommon(Source* s, int loop, uint32_t fade_frames) {
  s->loop = loop != 0;
  s->restart = true;
  s->phase = Phase::kPlaying;
  s->gains_fresh = true;
  // Set ramps from the present level, so a fade-in must first jump to 0; without that, replaying a
  // sound at full level would give no fade. With no fade the level is 1 at once.
  s->envelope.Jump(fade_frames ? 0.0f : 1.0f);
  if (fade_frames) s->envelope.Set(1.0f, fade_frames);
}

VEL_API void VelSoundPlay(VelHandle h, int loop) {
  if (SoundCallLogOn()) SoundCallLog("Play(%u,%d)", h, loop);
  // The lock taken by the macro lasts to the end of the function, which covers the deck and play
  // steps below. The empty last argument makes it a plain return for a bad handle.
  SOUND_RESOLVE(s, h, );
  if (s->type == 3 && !DeckPlay(*s, loop, 0)) return;
  PlayCommon(s, loop, 0);
}

VEL_API void VelSoundPlayFade(VelHandle h, int loop, int ms) {
  if (SoundCallLogOn()) SoundCallLog("PlayFade(%u,%d,%d)", h, loop, ms);
  SOUND_RESOLVE(s, h, );
  // The deck gets milliseconds, not frames, because a reservation stores the time until it is
  // opened.
  if (s->type == 3 && !DeckPlay(*s, loop, ms)) return;
  PlayCommon(s, loop, FramesOf(ms));
}

VEL_API int VelSoundPlayIs(VelHandle h) {
  SOUND_RESOLVE(s, h, 0);
  // A reservation waiting to be opened is still in phase kLoaded, so it needs its own test.
  return Audible(s->phase) || s->reserve_pending ? 1 : 0;
}

VEL_API void VelSoundStopFade(VelHandle h, int ms) {
  if (SoundCallLogOn()) SoundCallLog("StopFade(%u,%d)", h, ms);
  SOUND_RESOLVE(s, h, );
  if (s->reserved || s->phase == Phase::kPaused) {
    s->reserve_pending = false;
    s->phase = Phase::kStopped;  // already silent
    return;
  }
  if (!Audible(s->phase)) return;
  // A time of 1 ms at 48000 Hz would be 48 frames and is raised to 240. A sound already stopping
  // gets a new ramp from its present level.
  uint32_t n = std::max(FramesOf(ms), Glide());
  s->envelope.Set(0.0f, n);
  s->phase = Phase::kStopping;
}

VEL_API void VelSoundStop(VelHandle h) {
  if (SoundCallLogOn()) SoundCallLog("Stop(%u)", h);
  SOUND_RESOLVE(s, h, );
  if (s->reserved || s->phase == Phase::kPaused) {
    s->reserve_pending = false;
    s->phase = Phase::kStopped;
    return;
  }
  // Unlike VelSoundStopFade, this leaves a fade-out under way with the length it has.
  if (!Audible(s->phase) || s->phase == Phase::kStopping) return;
  s->envelope.Set(0.0f, Glide());
  s->phase = Phase::kStopping;
}

VEL_API void VelSoundPause(VelHandle h, int pause, int ms) {
  if (SoundCallLogOn()) SoundCallLog("Pause(%u,%d,%d)", h, pause, ms);
  SOUND_RESOLVE(s, h, );
  uint32_t n = std::max(FramesOf(ms), Glide());
  if (pause) {
    if (s->phase != Phase::kPlaying) return;
    s->envelope.Set(0.0f, n);
    s->phase = Phase::kPausing;
  } else {
    if (s->phase != Phase::kPaused && s->phase != Phase::kPausing) return;
    // The ramp starts where the pause ramp had got to, so resuming at level 0.4 climbs from 0.4.
    // restart is not set, so the sound goes on from its place.
    s->envelope.Set(1.0f, n);
    s->phase = Phase::kPlaying;
  }
}

VEL_API int VelSoundGetState(VelHandle h) {
  SOUND_RESOLVE(s, h, VEL_SOUND_STOPPED);
  if (s->reserve_pending) return VEL_SOUND_PLAYING;
  switch (s->phase) {
    case Phase::kLoaded: return VEL_SOUND_LOADED;
    case Phase::kPlaying: return VEL_SOUND_PLAYING;
    case Phase::kPausing:
    case Phase::kPaused: return VEL_SOUND_PAUSED;
    // A sound fading out is reported as stopped here, although VelSoundPlayIs still answers 1 for
    // it.
    default: return VEL_SOUND_STOPPED;
  }
}

VEL_API void VelSoundSetVolume(int volume, int type) {
  if (SoundCallLogOn()) SoundCallLog("SetVolume(%d,%d)", volume, type);
  if (type < 0 || type >= kSoundTypes) return;
  std::lock_guard<std::mutex> lock(SoundMutex());
  // Out-of-range volumes are clamped, so 12000 becomes 10000, whereas an unknown type is ignored
  // above.
  TypeVolumes()[type] = Clamp10000(volume);
  SourcesRetarget();
}

VEL_API void VelSoundSetPrimaryVolume(int volume) {
  if (SoundCallLogOn()) SoundCallLog("SetPrimaryVolume(%d)", volume);
  std::lock_guard<std::mutex> lock(SoundMutex());
  PrimaryVolume() = Clamp10000(volume);
  SourcesRetarget();
}

VEL_API void VelSoundSetVolumeChannel(VelHandle h, int volume) {
  if (SoundCallLogOn()) SoundCallLog("SetVolumeChannel(%u,%d)", h, volume);
  SOUND_RESOLVE(s, h, );
  s->volume = Clamp10000(volume);
  SourcesRetarget();
}

VEL_API int VelSoundGetVolumeChannel(VelHandle h) {
  SOUND_RESOLVE(s, h, 0);
  return s->volume;
}

VEL_API void VelSoundSetPanChannel(VelHandle h, int pan) {
  if (SoundCallLogOn()) SoundCallLog("SetPanChannel(%u,%d)", h, pan);
  SOUND_RESOLVE(s, h, );
  s->pan = std::clamp(pan, -10000, 10000);
  SourcesRetarget();
}

VEL_API float VelSetVoiceSpeed(float offset) {
  if (SoundCallLogOn()) SoundCallLog("SetVoiceSpeed(%g)", static_cast<double>(offset));
  std::lock_guard<std::mutex> lock(SoundMutex());
  // The old offset is returned so that a caller can put it back later.
  float old = VoiceSpeedOffset();
  VoiceSpeedOffset() = offset == offset ? offset : 0.0f;  // NaN means normal speed
  return old;
}

VEL_API float VelGetVoiceSpeed() {
  std::lock_guard<std::mutex> lock(SoundMutex());
  return VoiceSpeedOffset();
}
