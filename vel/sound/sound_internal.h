// Inside VEL's sound family: decoders, sources, the mixer and the output drivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vel/sound.h>

namespace vel {

constexpr int kSoundTypes = 8;
constexpr int kMixBlock = 1024;           // frames per mixer block
constexpr uint32_t kDecodeAtLoadSeconds = 10;  // longer sounds are decoded while they play

// ---- decoders ------------------------------------------------------------------------------
// A decoded or decodable sound file, as bytes held in memory.
struct SoundData {
  int rate = 0;
  int channels = 0;       // 1 or 2
  uint64_t frames = 0;    // length at the file's rate (for a stream: what the file claims)
  std::vector<float> pcm;  // interleaved, when decoded at load
  // WAV kept raw (converted as it plays) or Ogg kept compressed (decoded as it plays).
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  size_t data_offset = 0;  // WAV: first sample byte
  int wav_format = 0;      // WAV: 1 integer PCM, 3 float
  int wav_bits = 0;
  bool ogg = false;
};

// WAV header parse over bytes[0..size): fills rate, channels, frames, data_offset, wav_format,
// wav_bits. A data chunk running past the end is cut to what is there (*cut set). False for
// anything else malformed or unsupported.
bool WavParse(const uint8_t* bytes, size_t size, SoundData* out, bool* cut);
// Converts frames [first, first + n) of a parsed WAV into interleaved float.
void WavConvert(const SoundData& d, uint64_t first, int n, float* out);

// Ogg Vorbis: opens bytes (kept alive by d->bytes), fills rate, channels, frames and decodes
// short sounds whole into pcm. False when it is not Ogg Vorbis we can play.
bool OggOpen(std::shared_ptr<const std::vector<uint8_t>> bytes, SoundData* out);

// Sequential decoder of an Ogg stream in memory, used by the mixer (never reads files).
class OggStream {
 public:
  explicit OggStream(std::shared_ptr<const std::vector<uint8_t>> bytes);
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;
  bool Ok() const { return ok_; }
  // Decodes up to n frames into out (interleaved, the stream's channels). Returns frames
  // decoded, 0 at the end, -1 on a decode error.
  int Read(float* out, int n, int channels);
  bool Seek(uint64_t frame);
  int Channels() const;
  long Rate() const;
  int64_t Total();  // frames the stream claims, -1 unknown

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
};

// Reads whole bytes as a sound. False (with a reason) when it is neither WAV nor Ogg we play.
bool SoundDataFromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, SoundData* out, std::string* why,
                        bool* cut);

// ---- sources and mixer (mixer.cpp) ----------------------------------------------------------
// A linear ramp from `from` to `to` over n frames: frame k gives from + (to - from) * k / n.
struct Ramp {
  float from = 1.0f;
  float to = 1.0f;
  uint32_t n = 0;
  uint32_t k = 0;
  float Value() const { return k >= n ? to : from + (to - from) * (static_cast<float>(k) / static_cast<float>(n)); }
  void Set(float target, uint32_t frames) {
    from = Value();
    to = target;
    n = frames;
    k = 0;
  }
  void Jump(float v) {
    from = to = v;
    n = k = 0;
  }
  float Next() {
    float v = Value();
    if (k < n) ++k;
    return v;
  }
  bool Done() const { return k >= n; }
};

enum class Phase { kLoaded, kPlaying, kStopping, kPausing, kPaused, kStopped };

struct Source {
  uint32_t handle = 0;
  int type = 0;
  std::string path;
  SoundData data;
  SoundParams params{};
  // Control state, set by the public calls and the mixer, all under SoundMutex().
  Phase phase = Phase::kLoaded;
  bool loop = false;
  bool restart = false;  // the mixer rewinds before the next frame
  int volume = 10000;
  int pan = 0;
  Ramp envelope;  // fades, pauses and stops
  Ramp gain_l, gain_r;
  bool gains_fresh = true;  // the next mix starts at the target gains (no glide)
  bool decode_error = false;
  // Streams: decoded ahead by the mixer outside the lock (busy meanwhile).
  bool busy = false;
  bool busy_released = false;
  bool seek_pending = false;
  bool fill_loop = false;
  bool ahead_done = false;
  bool ahead_error = false;
  size_t ahead_want = 0;
  std::vector<float> ahead;  // file channels
  size_t ahead_pos = 0;
  // Mixer state.
  std::unique_ptr<OggStream> stream;
  uint64_t read_pos = 0;        // next frame of the file the reader gives
  std::vector<float> window;    // stereo frames [window_first, window_first + window_frames)
  uint64_t window_first = 0;    // sequential index (loops unrolled) of window[0]
  uint64_t seq_end = UINT64_MAX;  // sequential length once the reader ended
  uint64_t seq_read = 0;        // sequential frames read so far
  uint64_t ipos = 0;            // sequential index of the current frame
  double frac = 0.0;
  uint64_t frames_out = 0;      // output frames since the start (tests)
  // BGM decks (sound_deck.cpp): a reservation holds a base name and params until the frame
  // start opens it; a sound faded out by a newer deck is freed once it has stopped.
  bool reserved = false;
  bool reserve_pending = false;
  int reserve_loop = 0;
  int reserve_ms = 0;
  bool free_at_stop = false;
};

std::mutex& SoundMutex();
int MixRate();
// Frames the output holds between a mix and its sound (the device buffer); 0 without a device.
int OutputLatencyFrames();
// Mixes n (<= kMixBlock) stereo frames into out; takes SoundMutex itself.
void MixRender(float* out, int n);
// Adds the beep, when one is sounding (VelBeep), into a mixer block; under the mixer lock.
void BeepMix(float* out, int n);
// Called with SoundMutex held: rewinds a source and gives its gains.
void SourceRewind(Source& s);
float SourceTargetGain(const Source& s);
void SourcePanGains(const Source& s, float* l, float* r);
// Primary and type volumes (0..10000), under SoundMutex.
int& PrimaryVolume();
int* TypeVolumes();
float& VoiceSpeedOffset();
// Re-targets every source's gains after a primary/type volume or speed change (mutex held).
void SourcesRetarget();
// The live sources (mutex held).
std::vector<std::unique_ptr<Source>>& Sources();
Source* SourceFind(uint32_t h);  // mutex held
// Takes a source out of the table (mutex held); nullptr when stale, or when the mixer is
// decoding it, in which case the mixer frees it after its block.
std::unique_ptr<Source> SourceDetach(uint32_t h);
// Frees what SourceDetach left to the mixer (mutex held; no mixer runs: VelUninit).
void SourcesReleasedFree();
// Logs decode errors noted by the mixer (main thread, frame start).
void SoundNotesFlush();

// ---- BGM decks (sound_deck.cpp) ------------------------------------------------------------
// Type-3 sounds live in two decks: 0 the newest, 1 the one before it.
constexpr int kDeckCount = 2;
// Before a type-3 load (mutex held): the deck-0 handle when it holds the same base name
// (case-insensitive, extension ignored) with equal params and plays or is paused, else 0.
uint32_t DeckShareFind(const char* path, const SoundParams* params);
// After a type-3 source was added (mutex held): deck 0 moves to deck 1, whose source is
// detached into *retired (freed by the caller outside the lock).
void DeckPush(uint32_t h, std::vector<std::unique_ptr<Source>>* retired);
// A type-3 play (mutex held): false when the deck rule handled it (a playing one goes on, a
// paused one resumes, a reservation is marked pending); true to start it normally. Either way
// it becomes current and the other deck fades out over ms.
bool DeckPlay(Source& s, int loop, int ms);
// A source leaves the table (mutex held).
void DeckForget(uint32_t h);
// Frame start (main thread): opens pending reservations and frees what faded out.
void DeckFrameStart();
// Source from a file read whole; nullptr with *why set (empty why: missing file).
std::unique_ptr<Source> SourceFromFile(const char* path, std::string* why, bool* cut);
bool SourceLive(const Source& s);
// Empties both decks (VelUninit; mutex held).
void DeckClear();
// The next sound handle (mutex held).
uint32_t SourceHandleNext();

// ---- outputs (drivers.cpp) ------------------------------------------------------------------
// Chosen at VelInit (headless: null or recording; window: SDL, else null), closed at VelUninit
// before the sounds are freed.
void AudioStart(bool headless);
void AudioStop();
// At each frame start: the null output renders up to the clock's now.
void AudioFrameStart();

// The call log of the headless control (tests): off unless switched on.
bool SoundCallLogOn();
void SoundCallLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vel
