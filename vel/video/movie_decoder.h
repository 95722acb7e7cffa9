// One open movie: its FFmpeg demuxer and decoders behind our own file layer, a decode thread
// that fills bounded queues (pictures from a fixed pool, resampled audio), and the time map
// from file time to movie time with the loop unrolled. Owned by the video family.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::video {

constexpr int kMaxSide = 4096;
constexpr int64_t kMaxArea = 4096LL * 2304;
constexpr int kPictureSlots = 4;
constexpr int kMaxOpenMovies = 16;

// Where pictures go: a sprite of the picture's size, or a screen with the picture fitted.
struct OutputShape {
  int width = 0;   // 0: the stream's size
  int height = 0;
  bool fit = false;  // keep the display aspect inside width x height, black around it
};

struct Picture {
  std::vector<uint32_t> px;
  int64_t ut = 0;   // movie time (ms, loop rounds unrolled) it shows from
  int64_t end = 0;  // movie time its display ends
};

enum class OpenResult { kOk, kMissing, kBad, kTooMany };

class Decoder {
 public:
  // Opens and probes path (through VelFileCreate), decodes picture 0 into *first when it is not
  // null. kMissing: no such file (nothing logged); kBad: *why says why.
  static OpenResult Open(const char* path, const OutputShape& shape, std::unique_ptr<Decoder>* out,
                         std::string* why);
  // Reads only the size of the best video stream (no thread).
  static OpenResult ProbeSize(const char* path, int* w, int* h, std::string* why);
  ~Decoder();

  int Width() const { return out_w_; }
  int Height() const { return out_h_; }
  bool HasAudio() const;
  // Picture 0 (decoded at open), as B,G,R,A.
  const std::vector<uint32_t>& FirstPicture() const { return first_; }

  // (Re)starts decoding at movie time 0 with the loop given (ms; end 0 = end of file).
  void Start(bool loop, uint32_t loop_start, uint32_t loop_end);
  // Loop off: plays on to the file's end; what was queued for the next round is dropped.
  void LoopOff(int64_t now_ut);
  // Stops the thread's work (queues kept for nothing; sleeps).
  void Halt();

  // The video step: the newest picture with ut <= t swapped into *px (sizes equal). Returns
  // true when a new picture was swapped in. strict: wait until that is known (or 2 s).
  bool TakePicture(int64_t t, bool strict, std::vector<uint32_t>* px, uint32_t* dropped);
  // True once t has passed the end of the last picture and the last sample.
  bool EndedAt(int64_t t);
  // Audio: n stereo frames from movie sample index first, silence where none (strict: waits
  // for the decoder first). Samples before first are discarded.
  void ReadAudio(int64_t first, int n, float* lr, bool strict);
  int AudioRate() const { return rate_; }

  uint32_t Decoded() const;
  // Fuzzing: opens bytes through the same input layer, decodes up to max_packets packets and
  // converts the pictures; the count of pictures.
  static int DecodeBytes(const uint8_t* bytes, size_t size, int max_packets);
  // The open-movie count.
  static int OpenCount();

 private:
  Decoder();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int out_w_ = 0, out_h_ = 0;
  int rate_ = 48000;
  std::vector<uint32_t> first_;
  friend struct DecoderAccess;
};

// Headless knobs (tests): strict pacing, a delay per decoded picture.
bool StrictIs();
void StrictSet(bool on);
void DecodeDelaySet(int ms);
int DecodeDelay();
// The mixer's output rate for movie audio (set when the movie opens).
int OutputRate();

}  // namespace vel::video
