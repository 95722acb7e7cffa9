// The audio outputs. SDL mixes in its device callback; the null output mixes at each frame
// start exactly up to the VEL clock's now and drops the frames, so sounds end on time without
// a device; the recording output is the null one keeping its frames (tests, VEL_AUDIO_WAV).
#include "vel/sdl/sdl_lib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "vel/core/internal.h"
#include "vel/sound/sound_internal.h"

namespace vel {

void SoundsClear();

namespace {

constexpr uint32_t kMaxCatchUpMs = 60000;  // a clock jump beyond this is not played through

// One output is open at a time, so the drivers share this state; the null and recording outputs
// differ only in whether keep is set.
struct OutputState {
  const AudioDriver* driver = nullptr;
  int rate = 48000;
  // Null and recording.
  uint32_t last_now = 0;
  uint64_t total_ms = 0;
  uint64_t rendered = 0;
  std::mutex keep_mutex;
  // keep and kept are touched only under keep_mutex. kept holds interleaved stereo, so its frame
  // count is size / 2.
  bool keep = false;
  std::vector<float> kept;
  // SDL.
  SDL_AudioDeviceID device = 0;
};

OutputState g_out;
int g_headless_rate = 48000;
int g_skew_ppm = 0;  // headless: the output runs this much faster (+) or slower than the clock
int g_latency_frames = 0;
bool g_force_sdl = false;
bool g_record_requested = false;
std::string g_wav_path;

// Mixes in blocks of at most kMixBlock, the size of the stack buffer. Mixing happens even when
// nothing is kept, because that is what moves the sources forward and ends them.
void RenderFrames(uint64_t frames) {
  float block[kMixBlock * 2];
  while (frames > 0) {
    int n = static_cast<int>(std::min<uint64_t>(frames, kMixBlock));
    MixRender(block, n);
    {
      std::lock_guard<std::mutex> lock(g_out.keep_mutex);
      if (g_out.keep) g_out.kept.insert(g_out.kept.end(), block, block + 2 * n);
    }
    frames -= static_cast<uint64_t>(n);
  }
}

bool NullOpen(int rate) {
  g_out.rate = rate;
  g_out.last_now = VeltimeGetTime();
  g_out.total_ms = 0;
  g_out.rendered = 0;
  return true;
}

// Nothing to release. Recorded frames stay in kept, where AudioStop picks them up after closing.
void NullClose() {}

void NullFrameStart(uint32_t now) {
  // Unsigned subtraction survives the 32-bit clock wrapping: from 0xFFFFFFF0 to 0x10 gives 32 ms.
  uint32_t delta = now - g_out.last_now;
  g_out.last_now = now;
  g_out.total_ms += std::min(delta, kMaxCatchUpMs);
  // The target comes from the running total, not from each delta, so rounding never adds up. At
  // 44100 Hz two 16 ms frames give targets 705 and 1411, so the second renders 706.
  uint64_t target = g_out.total_ms * static_cast<uint64_t>(g_out.rate) / 1000;
  if (g_skew_ppm != 0)
    target = static_cast<uint64_t>(static_cast<double>(target) * (1.0 + g_skew_ppm / 1e6));
  // The skew scales the whole total: 62500 ppm turns 48000 frames into 51000. Lowering it can put
  // the target behind what was rendered; then nothing is mixed until the target catches up.
  if (target > g_out.rendered) {
    RenderFrames(target - g_out.rendered);
    g_out.rendered = target;
  }
}

int OutRate() { return g_out.rate; }

bool RecordingOpen(int rate) {
  {
    std::lock_guard<std::mutex> lock(g_out.keep_mutex);
    g_out.keep = true;
    g_out.kept.clear();
  }
  return NullOpen(rate);
}

// Runs on SDL's audio thread. A stereo float frame is 8 bytes, so a len of 8192 is 1024 frames,
// mixed straight into SDL's buffer.
void SdlCallback(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<float*>(stream);
  int frames = len / static_cast<int>(2 * sizeof(float));
  while (frames > 0) {
    int n = std::min(frames, kMixBlock);
    MixRender(out, n);
    out += 2 * n;
    frames -= n;
  }
}

bool SdlOpen(int rate) {
  if (!sdl::SdlLoad() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    VelDebugPrintf(16, 0, "sound: no audio device (%s); playing silently", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = SdlCallback;
  // Only the frequency may differ from the request; SDL converts the rest, so the callback can
  // rely on float stereo.
  g_out.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (g_out.device == 0) {
    VelDebugPrintf(16, 0, "sound: no audio device (%s); playing silently", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The mixer derives its resampling step from this rate, so it must be stored before the device
  // is unpaused and the callback starts.
  g_out.rate = have.freq;
  g_latency_frames = have.samples;
  SDL_PauseAudioDevice(g_out.device, 0);
  return true;
}

void SdlClose() {
  // device is nonzero only after a successful open, which keeps SDL_QuitSubSystem paired with its
  // init and makes a second close harmless.
  if (g_out.device != 0) {
    SDL_CloseAudioDevice(g_out.device);  // waits for a running callback
    g_out.device = 0;
    g_latency_frames = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

// Nothing to do per frame: the device pulls its sound through SdlCallback.
void SdlFrameStart(uint32_t) {}

const AudioDriver kNull{"null", NullOpen, NullClose, NullFrameStart, OutRate};
const AudioDriver kRecording{"recording", RecordingOpen, NullClose, NullFrameStart, OutRate};
const AudioDriver kSdl{"sdl", SdlOpen, SdlClose, SdlFrameStart, OutRate};

// Appends the low bytes of v, lowest first: 0x0102 in 2 bytes becomes 02 01.
void WriteLe(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// Before AudioStart and after AudioStop this is the null driver, so callers need no null check.
const AudioDriver& Audio() { return g_out.driver ? *g_out.driver : kNull; }
const AudioDriver& NullAudioDriver() { return kNull; }
const AudioDriver& RecordingAudioDriver() { return kRecording; }
const AudioDriver& SdlAudioDriver() { return kSdl; }
int MixRate() { return g_out.rate; }
int OutputLatencyFrames() { return g_latency_frames; }

// 16-bit stereo WAV of frames (interleaved float).
std::vector<uint8_t> WavBytes16(const float* frames, size_t count, int rate) {
  std::vector<uint8_t> b;
  b.reserve(44 + count * 4);
  uint32_t data = static_cast<uint32_t>(count * 4);
  for (char c : {'R', 'I', 'F', 'F'}) b.push_back(static_cast<uint8_t>(c));
  // The size that follows counts everything after these first 8 bytes: 2 frames make 8 data bytes,
  // 44 here and 52 in the whole file.
  WriteLe(b, 36 + data, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) b.push_back(static_cast<uint8_t>(c));
  WriteLe(b, 16, 4);
  WriteLe(b, 1, 2);
  WriteLe(b, 2, 2);
  WriteLe(b, static_cast<uint32_t>(rate), 4);
  WriteLe(b, static_cast<uint32_t>(rate) * 4, 4);
  WriteLe(b, 4, 2);
  WriteLe(b, 16, 2);
  for (char c : {'d', 'a', 't', 'a'}) b.push_back(static_cast<uint8_t>(c));
  WriteLe(b, data, 4);
  for (size_t i = 0; i < count * 2; ++i) {
    float v = std::clamp(frames[i], -1.0f, 1.0f);
    // Scaling by 32767 keeps both ends symmetric: -1.0 becomes -32767, written as 01 80.
    WriteLe(b, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 32767.0f))), 2);
  }
  return b;
}

void AudioStart(bool headless) {
  const char* wav = std::getenv("VEL_AUDIO_WAV");
  g_wav_path = headless && wav && *wav ? wav : "";
  if (headless && !g_force_sdl) {
    bool record = g_record_requested || !g_wav_path.empty();
    g_out.driver = record ? &kRecording : &kNull;
    // The headless rate is read only here, so a change made while running waits for the next
    // start.
    g_out.driver->open(g_headless_rate);
    return;
  }
  g_out.driver = &kSdl;
  if (!kSdl.open(48000)) {
    // Falling back to the null output keeps sounds advancing with the clock, so they still end
    // when no device opens.
    g_out.driver = &kNull;
    kNull.open(48000);
  }
}

void AudioStop() {
  // Closing comes first so that no SDL callback is still mixing when the sounds are cleared below.
  // The rate outlives the close and is used for the WAV.
  if (g_out.driver) g_out.driver->close();
  g_out.driver = nullptr;
  std::vector<float> kept;
  {
    std::lock_guard<std::mutex> lock(g_out.keep_mutex);
    // Swapping takes the frames out under the lock, leaving the slow encoding and file write
    // outside it.
    kept.swap(g_out.kept);
    g_out.keep = false;
  }
  if (!g_wav_path.empty()) {
    std::vector<uint8_t> b = WavBytes16(kept.data(), kept.size() / 2, g_out.rate);
    if (platform::AtomicFileWrite(g_wav_path, b.data(), b.size()))
      VelDebugPrintf(16, 0, "sound: wrote %zu ms of sound to %s", kept.size() / 2 * 1000 / g_out.rate, g_wav_path.c_str());
    else
      VelDebugPrintf(0, 0, "sound: cannot write %s", g_wav_path.c_str());
    g_wav_path.clear();
  }
  SoundsClear();
}

void AudioFrameStart() {
  // Rendering goes first, so decode errors it meets are reported by SoundNotesFlush in the same
  // frame.
  if (g_out.driver) g_out.driver->frame_start(VeltimeGetTime());
  DeckFrameStart();
  SoundNotesFlush();
}

// ---- headless control ----------------------------------------------------------------------
void SoundCallLogSet(bool on);
std::vector<std::string> SoundCalls();

}  // namespace vel

#include "vel/headless/control.h"

using namespace vel;

VEL_API void VelHeadlessSoundSetRate(int rate) { g_headless_rate = std::clamp(rate, 8000, 192000); }
VEL_API void VelHeadlessSoundSetSkew(int ppm) { g_skew_ppm = std::clamp(ppm, -100000, 100000); }
VEL_API void VelHeadlessSoundUseSdl(int on) { g_force_sdl = on != 0; }
// Takes effect at once on the null output too, since RenderFrames checks keep, not the driver. It
// also drops the frames kept so far, and a pending WAV keeps recording on even when called with 0.
VEL_API void VelHeadlessSoundRecord(int on) {
  g_record_requested = on != 0;
  std::lock_guard<std::mutex> lock(g_out.keep_mutex);
  g_out.keep = on != 0 || !g_wav_path.empty();
  g_out.kept.clear();
}
// The pointer is into kept itself: use it before anything renders, restarts recording or stops the
// audio.
VEL_API const float* VelHeadlessSoundFrames(uint32_t* frames) {
  std::lock_guard<std::mutex> lock(g_out.keep_mutex);
  if (frames) *frames = static_cast<uint32_t>(g_out.kept.size() / 2);
  return g_out.kept.data();
}
// These frames come on top of the clock-driven ones; rendered is not advanced, so the next frame
// start still mixes its full share.
VEL_API void VelHeadlessSoundRenderFrames(uint32_t frames) {
  if (g_out.driver == &kSdl) return;  // the device's callback mixes
  RenderFrames(frames);
}
VEL_API void VelHeadlessSoundRender(uint32_t ms) {
  // Widened to 64 bits because 100000 ms at 48000 Hz is 4.8 billion before the division. Fractions
  // are cut: 25 ms at 22050 Hz is 551 frames.
  VelHeadlessSoundRenderFrames(static_cast<uint32_t>(static_cast<uint64_t>(ms) * g_out.rate / 1000));
}
VEL_API int VelHeadlessSoundRate() { return g_out.rate; }
VEL_API const char* VelHeadlessSoundOutput() { return Audio().name; }
VEL_API int VelHeadlessSoundPrimaryVolume() {
  std::lock_guard<std::mutex> lock(SoundMutex());
  return PrimaryVolume();
}
VEL_API int VelHeadlessSoundTypeVolume(int type) {
  if (type < 0 || type >= kSoundTypes) return -1;
  std::lock_guard<std::mutex> lock(SoundMutex());
  return TypeVolumes()[type];
}
// The lock is held throughout because the source belongs to the mixer's table.
VEL_API int VelHeadlessSoundGetInfo(VelHandle h, VelHeadlessSoundInfo* out) {
  std::lock_guard<std::mutex> lock(SoundMutex());
  Source* s = SourceFind(h);
  if (s == nullptr || out == nullptr) return 0;
  out->nType = s->type;
  out->nVolume = s->volume;
  out->nPan = s->pan;
  // Gains are the targets, without glide or envelope. With the other volumes full, volume 5000 and
  // pan -10000 give 0.5 left and 0 right.
  out->fGain = SourceTargetGain(*s);
  SourcePanGains(*s, &out->fGainLeft, &out->fGainRight);
  out->nRate = s->data.rate;
  out->nChannels = s->data.channels;
  out->qwFrames = s->data.frames;
  out->bStreamed = s->stream != nullptr;
  // Counted at the output rate, unlike qwFrames: a 22050-frame file at 22050 Hz plays about 48000
  // frames at 48000 Hz.
  out->qwPlayedFrames = s->frames_out;
  return 1;
}
VEL_API void VelHeadlessSoundCallLog(int on) { SoundCallLogSet(on != 0); }
VEL_API int VelHeadlessSoundCallCount() { return static_cast<int>(SoundCalls().size()); }
VEL_API int VelHeadlessSoundCallAt(int i, char* out, int size) {
  std::vector<std::string> calls = SoundCalls();
  if (i < 0 || i >= static_cast<int>(calls.size()) || out == nullptr || size <= 0) return 0;
  // Text too long for out is cut and still terminated, and the call still returns 1.
  std::snprintf(out, static_cast<size_t>(size), "%s", calls[static_cast<size_t>(i)].c_str());
  return 1;
}
VEL_API int VelHeadlessSoundDecode(const void* bytes, uint32_t size, int* rate, int* channels, uint32_t* frames) {
  if (bytes == nullptr) return 0;
  auto b = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  SoundData d;
  std::string why;
  bool cut = false;
  if (!SoundDataFromBytes(b, &d, &why, &cut)) return 0;
  uint64_t decoded = d.frames;
  if (d.ogg && d.bytes) {
    // A stream: decode it through to its end, as the mixer would (bounded).
    OggStream st(d.bytes);
    std::vector<float> tmp(4096 * 2);
    decoded = 0;
    for (;;) {
      int got = st.Read(tmp.data(), 4096, d.channels);
      // A read error ends the count like the end of the stream does. The bound is 600 seconds of
      // sound, checked after each block.
      if (got <= 0 || decoded > 600ull * d.rate) break;
      decoded += static_cast<uint64_t>(got);
    }
  } else if (!d.ogg && d.frames > 0) {
    std::vector<float> tmp(4096 * 2);
    // The samples are discarded and the count stays d.frames. 10000 frames convert as 4096, 4096
    // and 1808.
    for (uint64_t at = 0; at < d.frames; at += 4096)
      WavConvert(d, at, static_cast<int>(std::min<uint64_t>(4096, d.frames - at)), tmp.data());
  }
  if (rate) *rate = d.rate;
  if (channels) *channels = d.channels;
  if (frames) *frames = static_cast<uint32_t>(std::min<uint64_t>(decoded, UINT32_MAX));
  return 1;
}
