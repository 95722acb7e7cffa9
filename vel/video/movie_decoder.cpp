// The decode side of a movie. FFmpeg reads only through our file layer (a custom AVIOContext
// on the movie's own descriptor) and may open nothing else; one thread per movie demuxes,
// decodes and converts into bounded queues, and sleeps when they are full. The main thread
// takes pictures and the mixer takes samples, each by movie time.
#include "vel/video/movie_decoder.h"

#include "vel/video/ffmpeg_lib.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include <vel/core.h>
#include <vel/file.h>

#include "vel/video/video_control.h"

namespace vel {
int MixRate();
}

namespace vel::video {

namespace {

constexpr int kAvioBuffer = 64 * 1024;
constexpr int64_t kProbeSize = 2 * 1024 * 1024;
// Program-stream muxers may put the first sound packet seconds of picture into the file; a
// shorter analysis misses the sound and the movie plays silently. 7 s is what FFmpeg allows
// such streams itself; the probe size still bounds the bytes read.
constexpr int64_t kAnalyzeUs = 7 * 1000 * 1000;
// OpenMedia compares this with the stream count right after the open, before the longer stream
// analysis starts.
constexpr unsigned kMaxStreams = 16;
constexpr size_t kMaxPacketBytes = 16u * 1024 * 1024;
// At 48000 Hz this makes a ring of 24000 stereo frames, or 48000 floats.
constexpr int kAudioQueueMs = 500;
// The longest a strict TakePicture or ReadAudio waits for the decode thread before it goes on with
// what there is.
constexpr int kStallMs = 2000;
constexpr int kIoTimeoutMs = 2000;
// A forward step in time stamps larger than this is taken as a break in the stamps, not as real
// time; see FrameFt.
constexpr int64_t kJumpMs = 5000;
// Feed ends the movie after this many video packets in a row without a picture; Open allows four
// times as many, 256, for the first one.
constexpr int kPacketsWithoutPicture = 64;

std::atomic<int> g_open{0};
std::atomic<bool> g_strict{true};
std::atomic<int> g_delay{0};

using Clock = std::chrono::steady_clock;

// FFmpeg's own log: errors only, into ours, at most a few lines a second.
void AvLog(void*, int level, const char* fmt, va_list ap) {
  // FFmpeg's levels grow as they get less severe, so anything above AV_LOG_ERROR is a warning or
  // mere chatter.
  if (level > AV_LOG_ERROR) return;
  static std::mutex m;
  static Clock::time_point window{};
  static int lines = 0;
  // FFmpeg may log from several movies' threads at once, and they share the window and the line
  // count.
  std::lock_guard<std::mutex> lock(m);
  auto now = Clock::now();
  if (now - window > std::chrono::seconds(1)) {
    window = now;
    lines = 0;
  }
  if (++lines > 5) return;
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  size_t n = std::strlen(buf);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
  VelDebugPrintf(16, 0, "video: ffmpeg: %s", buf);
}

// Ff() must be loaded before this runs, so OpenMedia calls it only after FfmpegLoad succeeds. The
// settings are process-wide, hence the once_flag; the second one caps a single FFmpeg allocation
// at 128 MiB.
void GlobalSetup() {
  static std::once_flag once;
  std::call_once(once, [] {
    Ff().av_log_set_callback(AvLog);
    Ff().av_max_alloc(128u * 1024 * 1024);
  });
}

bool SizeOk(int w, int h) {
  // Both sides are bounded before the product, which is taken in 64 bits so that it cannot
  // overflow.
  return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide && static_cast<int64_t>(w) * h <= kMaxArea;
}

std::string AvErr(int e) {
  char b[AV_ERROR_MAX_STRING_SIZE] = {};
  Ff().av_strerror(e, b, sizeof b);
  return b;
}

// The demuxer's input: our descriptor, nothing else.
struct Io {
  int fd = -1;
  // Read once at open for a file; Seek answers AVSEEK_SIZE and SEEK_END from it.
  int64_t size = 0;
  const uint8_t* mem = nullptr;  // fuzzing: the bytes instead of a file
  // Used only with mem; for a file the descriptor keeps the position.
  int64_t pos = 0;
  AVIOContext* avio = nullptr;
  // Starts at the clock's epoch, so Arm has to come before each FFmpeg call that may read or seek.
  Clock::time_point deadline{};
  ~Io() {
    if (avio) {
      // The buffer is freed through avio->buffer, not through the pointer first handed over,
      // because FFmpeg may have replaced it; avio_context_free leaves it alone.
      Ff().av_freep(&avio->buffer);
      Ff().avio_context_free(&avio);
    }
    if (fd >= 0) VelFileClose(fd);
  }
  static int Read(void* opaque, uint8_t* buf, int n) {
    auto* io = static_cast<Io*>(opaque);
    if (io->mem) {
      int got = static_cast<int>(std::min<int64_t>(n, io->size - io->pos));
      // Also covers a position at the end. FFmpeg's read callback must report the end as
      // AVERROR_EOF, not as 0 bytes.
      if (got <= 0) return AVERROR_EOF;
      std::memcpy(buf, io->mem + io->pos, static_cast<size_t>(got));
      io->pos += got;
      return got;
    }
    int got = VelFileRead(io->fd, buf, n);
    if (got < 0) return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : got;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* io = static_cast<Io*>(opaque);
    whence &= ~AVSEEK_FORCE;
    // A question about the size, not a move: the position stays as it is.
    if (whence == AVSEEK_SIZE) return io->size;
    int64_t cur = io->mem ? io->pos : VelFileTell(io->fd);
    int64_t base = whence == SEEK_CUR ? cur : whence == SEEK_END ? io->size : 0;
    int64_t to = base + offset;
    // VelFileSeek takes an unsigned 32-bit offset, so a larger target is refused instead of being
    // cut to its low bits.
    if (to < 0 || to > UINT32_MAX) return AVERROR(EINVAL);
    if (io->mem) {
      io->pos = std::min(to, io->size);
      return to;
    }
    if (VelFileSeek(io->fd, static_cast<uint32_t>(to)) != 0) return AVERROR(EIO);
    return to;
  }
  // FFmpeg polls this during blocking work and gives up when it returns 1, so a stuck read ends
  // about kIoTimeoutMs after the last Arm.
  static int Interrupt(void* opaque) { return Clock::now() > static_cast<Io*>(opaque)->deadline ? 1 : 0; }
  void Arm() { deadline = Clock::now() + std::chrono::milliseconds(kIoTimeoutMs); }
};

// Playlists and the like would open further files or URLs: refused.
int NoNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The destruction order matters: the destructor body closes fmt while io still lives, and only
// then does io, as a member, free the AVIOContext and close the descriptor that fmt was reading
// through.
struct Media {
  Io io;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* vdec = nullptr;
  AVCodecContext* adec = nullptr;
  // aidx is set only once the sound decoder is open, so aidx >= 0 implies a usable adec.
  int vidx = -1, aidx = -1;
  int64_t start_us = 0;
  double interval_ms = 40;
  int64_t duration_ms = 0;
  ~Media() {
    if (!FfmpegLoaded()) return;  // nothing was allocated
    Ff().avcodec_free_context(&vdec);
    Ff().avcodec_free_context(&adec);
    if (fmt) Ff().avformat_close_input(&fmt);  // frees the context; pb is ours
  }
};

// Missing: no file (nothing logged by callers). Bad: *why.
OpenResult OpenMedia(const char* path, bool with_decoders, Media* m, std::string* why) {
  // With mem set the path is not opened and the caller has filled in the size. On any failure
  // below, what was already allocated stays in *m for its destructor to free.
  if (m->io.mem == nullptr) {
    if (path == nullptr || *path == 0) return OpenResult::kMissing;
    m->io.fd = VelFileCreate(path, nullptr);
    if (m->io.fd < 0) return OpenResult::kMissing;
    m->io.size = VelFileSize(m->io.fd);
  }
  // Only a movie that is there opens FFmpeg: image loads try the movie name first.
  if (!FfmpegLoad(why)) return OpenResult::kBad;
  GlobalSetup();
  // Must come from av_malloc, since FFmpeg may free or replace this buffer itself.
  auto* buf = static_cast<uint8_t*>(Ff().av_malloc(kAvioBuffer));
  if (buf == nullptr) {
    *why = "out of memory";
    return OpenResult::kBad;
  }
  m->io.avio = Ff().avio_alloc_context(buf, kAvioBuffer, 0, &m->io, Io::Read, nullptr, Io::Seek);
  if (m->io.avio == nullptr) {
    // Without an AVIOContext nobody owns the buffer yet, so it is freed here; afterwards ~Io does
    // it.
    Ff().av_free(buf);
    *why = "out of memory";
    return OpenResult::kBad;
  }
  m->fmt = Ff().avformat_alloc_context();
  if (m->fmt == nullptr) {
    *why = "out of memory";
    return OpenResult::kBad;
  }
  m->fmt->pb = m->io.avio;
  // Tells FFmpeg that pb belongs to the caller, so closing the format context does not close it.
  m->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  m->fmt->probesize = kProbeSize;
  m->fmt->max_analyze_duration = kAnalyzeUs;
  m->fmt->io_open = NoNestedOpen;
  m->fmt->interrupt_callback = AVIOInterruptCB{Io::Interrupt, &m->io};
  AVDictionary* opts = nullptr;
  Ff().av_dict_set(&opts, "protocol_whitelist", "", 0);
  m->io.Arm();
  int r = Ff().avformat_open_input(&m->fmt, nullptr, nullptr, &opts);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
  // success and on failure.
  Ff().av_dict_free(&opts);
  if (r < 0) {
    m->fmt = nullptr;  // freed by the failed open
    *why = "not a movie (" + AvErr(r) + ")";
    return OpenResult::kBad;
  }
  if (m->fmt->nb_streams > kMaxStreams) {
    *why = "too many streams";
    return OpenResult::kBad;
  }
  m->io.Arm();
  r = Ff().avformat_find_stream_info(m->fmt, nullptr);
  if (r < 0) {
    *why = "no stream information (" + AvErr(r) + ")";
    return OpenResult::kBad;
  }
  const AVCodec* vc = nullptr;
  // Returns the stream index and also its decoder in vc; a negative result is an error code, which
  // the message below tells apart.
  m->vidx = Ff().av_find_best_stream(m->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &vc, 0);
  if (m->vidx < 0 || vc == nullptr) {
    *why = m->vidx == AVERROR_DECODER_NOT_FOUND ? "no decoder for its video" : "no video stream";
    return OpenResult::kBad;
  }
  AVStream* vs = m->fmt->streams[m->vidx];
  // These are the container's figures. Convert checks each decoded frame again, because the size
  // can change in mid-stream.
  if (!SizeOk(vs->codecpar->width, vs->codecpar->height)) {
    *why = "picture size out of range";
    return OpenResult::kBad;
  }
  // The container's first time stamp in microseconds. Subtracting it makes file time (ft) begin at
  // 0 even when the stamps do not.
  m->start_us = m->fmt->start_time != AV_NOPTS_VALUE ? m->fmt->start_time : 0;
  AVRational fr = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
  // One picture's length in ms: 25/1 gives 40 and 30000/1001 gives about 33.37. Without a usable
  // rate the default of 40 stays.
  if (fr.num > 0 && fr.den > 0) m->interval_ms = std::clamp(1000.0 * fr.den / fr.num, 1.0, 1000.0);
  // Microseconds to ms. An unknown duration is negative in FFmpeg and becomes 0, which Start reads
  // as "not known".
  m->duration_ms = m->fmt->duration > 0 ? m->fmt->duration / 1000 : 0;
  if (!with_decoders) return OpenResult::kOk;
  m->vdec = Ff().avcodec_alloc_context3(vc);
  if (m->vdec == nullptr || Ff().avcodec_parameters_to_context(m->vdec, vs->codecpar) < 0) {
    *why = "out of memory";
    return OpenResult::kBad;
  }
  // Decoding stays on the calling thread, in keeping with one decode thread per movie.
  m->vdec->thread_count = 1;
  r = Ff().avcodec_open2(m->vdec, vc, nullptr);
  if (r < 0) {
    *why = "video decoder refused (" + AvErr(r) + ")";
    return OpenResult::kBad;
  }
  const AVCodec* ac = nullptr;
  // Passing vidx as the related stream prefers sound from the same program as the chosen video.
  int aidx = Ff().av_find_best_stream(m->fmt, AVMEDIA_TYPE_AUDIO, -1, m->vidx, &ac, 0);
  if (aidx >= 0 && ac != nullptr) {
    m->adec = Ff().avcodec_alloc_context3(ac);
    if (m->adec && Ff().avcodec_parameters_to_context(m->adec, m->fmt->streams[aidx]->codecpar) >= 0) {
      m->adec->thread_count = 1;
      // aidx is set only after all these checks; any failure leaves it at -1 and the open still
      // succeeds.
      if (Ff().avcodec_open2(m->adec, ac, nullptr) >= 0 && m->adec->sample_rate > 0 && m->adec->sample_rate <= 384000 &&
          m->adec->ch_layout.nb_channels > 0 && m->adec->ch_layout.nb_channels <= 8) {
        m->aidx = aidx;
      }
    }
    if (m->aidx < 0) Ff().avcodec_free_context(&m->adec);  // the movie plays without its sound
  }
  // The demuxer then skips the packets of unused streams instead of returning them.
  for (unsigned i = 0; i < m->fmt->nb_streams; ++i)
    if (static_cast<int>(i) != m->vidx && static_cast<int>(i) != m->aidx) m->fmt->streams[i]->discard = AVDISCARD_ALL;
  return OpenResult::kOk;
}

// One pass through the file or its loop. Movie time is base_ut + (ft - base_ft): with a loop of
// 1000..5000 the first round is {0, 0} and the second {5000, 1000}, so file time 1500 in the
// second is movie time 5500.
struct Round {
  int64_t base_ut;
  int64_t base_ft;
};

}  // namespace

bool StrictIs() { return g_strict.load(std::memory_order_relaxed); }
void StrictSet(bool on) { g_strict = on; }
void DecodeDelaySet(int ms) { g_delay = std::max(0, ms); }
int DecodeDelay() { return g_delay.load(std::memory_order_relaxed); }
int OutputRate() {
  int r = vel::MixRate();
  return r > 0 ? r : 48000;
}
int Decoder::OpenCount() { return g_open.load(); }

// After Open, mu guards the queues, the ring, the round state and the requests. The decode thread
// drops it around reading, decoding and converting, so takers are not held up, and must look at
// Changed() after each relock. The FFmpeg contexts belong to that thread alone and need no lock.
struct Decoder::Impl {
  Media m;
  std::string path;
  OutputShape shape;
  int out_w = 0, out_h = 0;
  int rate = 48000;
  // Conversion (decode thread only, and Open before it starts).
  SwsContext* sws = nullptr;
  int sws_w = 0, sws_h = 0, sws_fmt = -1;
  SwrContext* swr = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* cand = nullptr;  // the newest picture before a round's start
  bool cand_set = false;
  std::vector<float> abuf;

  std::mutex mu;
  std::condition_variable work_cv;  // the decode thread waits here
  std::condition_variable out_cv;   // takers wait here
  std::thread thread;
  bool stop = false;
  // The thread sleeps from its creation until the first Start leads to a Restart.
  bool halted = true;
  // A request raises req_gen; Restart copies it into cur_gen. While the two differ, everything
  // queued belongs to the old request, and the takers give none of it out.
  uint64_t req_gen = 0, cur_gen = 0;
  int64_t req_ut = 0, req_ft = 0;
  bool loop = false;
  int64_t loop_s = 0, loop_e = 0;  // ft ms; e 0 = the file's end
  // Pictures.
  Picture slots[kPictureSlots];
  // A slot index is in free_slots, in ready, or held by Emit or TakePicture, never in two places.
  // Whoever takes one out must put it back, or the decoder runs short of slots.
  std::vector<int> free_slots;
  std::deque<int> ready;
  // Packets waiting for their decoder.
  std::deque<AVPacket*> vq, aq;
  // Sum of the sizes in vq and aq; it must follow each push and pop, since Run stops reading at
  // kMaxPacketBytes.
  size_t pkt_bytes = 0;
  // Three stages of the end: eof when the demuxer gives no more packets, flushed when the decoders
  // are being drained, finished when this request will produce nothing more.
  bool eof = false, flushed = false, finished = false;
  int no_picture_packets = 0;
  // Time map of the round being decoded, and the rounds before it (loop off needs them).
  std::vector<Round> rounds;
  // A seek lands on a key frame at or before its target; what is decoded below this file time only
  // leads up to the round's start.
  int64_t drop_below_ft = 0;
  int64_t round_end_ut = INT64_MAX;  // the current round's end once known (looping with an end)
  // INT64_MIN means no stamp since the last seek. The shifts hold the time taken out at jumps,
  // separately for picture and sound.
  int64_t v_last_ft = INT64_MIN, v_shift = 0;
  int64_t a_last_ft = INT64_MIN, a_shift = 0;
  // Movie time at which the last queued picture stops showing; used for the loop's length and by
  // EndedAt.
  int64_t last_pic_end = 0;
  // Audio ring, by absolute movie sample index.
  std::vector<float> ring;
  // The ring holds the half-open range a_first..a_end, each index stored modulo the capacity.
  // a_next is where the next decoded block should begin, or INT64_MIN when there is nothing to
  // join on to.
  int64_t a_first = 0, a_end = 0, a_next = INT64_MIN;
  uint32_t decoded = 0;

  // Runs after ~Decoder has joined the thread and before the member m closes the file. The FFmpeg
  // free calls used here accept null, so a half-opened movie goes this way too.
  ~Impl() {
    if (!FfmpegLoaded()) return;  // nothing was allocated
    for (AVPacket* p : vq) Ff().av_packet_free(&p);
    for (AVPacket* p : aq) Ff().av_packet_free(&p);
    Ff().av_frame_free(&cand);
    Ff().av_frame_free(&frame);
    Ff().av_packet_free(&pkt);
    Ff().sws_freeContext(sws);
    Ff().swr_free(&swr);
  }

  size_t RingCap() const { return ring.size() / 2; }

  // Converts a decoded picture into px (out_w x out_h).
  bool Convert(const AVFrame* f, std::vector<uint32_t>& px) {
    if (!SizeOk(f->width, f->height)) return false;
    int dx = 0, dy = 0, dw = out_w, dh = out_h;
    if (shape.fit) {
      // An unset pixel shape counts as square.
      double sar = f->sample_aspect_ratio.num > 0 && f->sample_aspect_ratio.den > 0 ? av_q2d(f->sample_aspect_ratio) : 1.0;
      double aspect = f->width * sar / f->height;
      // Fits the picture inside the output and centres it. 720x576 with 16:15 pixels has an aspect
      // of 1.333; in 1920x1080 it becomes 1440x1080 with dx = 240 and dy = 0.
      if (out_w >= out_h * aspect) {
        dh = out_h;
        dw = std::clamp(static_cast<int>(std::lround(out_h * aspect)), 1, out_w);
      } else {
        dw = out_w;
        dh = std::clamp(static_cast<int>(std::lround(out_w / aspect)), 1, out_h);
      }
      dx = (out_w - dw) / 2;
      dy = (out_h - dh) / 2;
      // The scaler writes only the inner rectangle. The buffer may still hold an older picture, so
      // the bars are painted black each time.
      std::fill(px.begin(), px.end(), 0xFF000000u);
    }
    if (sws == nullptr || sws_w != f->width || sws_h != f->height || sws_fmt != f->format) {
      Ff().sws_freeContext(sws);
      sws = Ff().sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), dw, dh, AV_PIX_FMT_BGRA,
                           SWS_BILINEAR, nullptr, nullptr, nullptr);
      // sws is now null, so the next picture tries to set it up again.
      if (sws == nullptr) return false;
      sws_w = f->width;
      sws_h = f->height;
      sws_fmt = f->format;
      // Everything not named here, unspecified colour included, is taken as BT.601.
      int cs = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
      if (f->colorspace == AVCOL_SPC_FCC) cs = SWS_CS_FCC;
      if (f->colorspace == AVCOL_SPC_SMPTE240M) cs = SWS_CS_SMPTE240M;
      // The source is read as limited range unless the frame says full range; the output is always
      // full range.
      int src_full = f->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
      Ff().sws_setColorspaceDetails(sws, Ff().sws_getCoefficients(cs), src_full, Ff().sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                               1 << 16, 1 << 16);
    }
    // Starts at the inner rectangle's top left corner. The stride stays that of the whole output,
    // so each row steps over the bars.
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(px.data() + static_cast<size_t>(dy) * out_w + dx), nullptr, nullptr,
                       nullptr};
    int stride[4] = {out_w * 4, 0, 0, 0};
    Ff().sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    return true;
  }

  // Turns a frame's stamp into file time in ms that never runs backwards between seeks. last and
  // shift are the stream's own running state; step_ms is the length of one frame.
  int64_t FrameFt(const AVFrame* f, AVRational tb, int64_t* last, int64_t* shift, double step_ms) {
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    int64_t ft;
    if (ts == AV_NOPTS_VALUE) {
      // A frame without a stamp follows the last one by a step, or starts at 0.
      ft = *last == INT64_MIN ? 0 : *last + static_cast<int64_t>(step_ms);
    } else {
      ft = Ff().av_rescale_q(ts, tb, AVRational{1, 1000}) - start_us / 1000 + *shift;
    }
    if (*last != INT64_MIN) {
      if (ft - *last > kJumpMs) {  // a jump: one interval on from the last
        int64_t to = *last + static_cast<int64_t>(std::max(1.0, step_ms));
        *shift += to - ft;
        ft = to;
      }
      if (ft < *last) ft = *last;  // time never goes back
    }
    *last = ft;
    return ft;
  }
  int64_t start_us = 0;

  // Call with the lock held. True means that the work in hand is stale and must be dropped.
  bool Changed() const { return stop || req_gen != cur_gen; }

  // Puts a converted picture in the ready queue; waits for a free slot. False: give up (a new
  // request or stop came).
  bool Emit(std::unique_lock<std::mutex>& lock, const AVFrame* f, int64_t ut) {
    // Sleeps while all slots are in use; TakePicture frees them and notifies work_cv.
    work_cv.wait(lock, [&] { return Changed() || !free_slots.empty(); });
    if (Changed()) return false;
    int s = free_slots.back();
    free_slots.pop_back();
    // Remembered because the lock is released for the conversion. Slot s is in neither list
    // meanwhile, so no taker can touch its pixels.
    uint64_t gen = cur_gen;
    lock.unlock();
    int delay = DecodeDelay();
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    bool ok = Convert(f, slots[s].px);
    lock.lock();
    // A request that came during the conversion makes this picture stale, so the slot goes back
    // unused.
    if (!ok || gen != cur_gen || Changed()) {
      free_slots.push_back(s);
      return ok;
    }
    slots[s].ut = ut;
    slots[s].end = ut + static_cast<int64_t>(std::lround(m.interval_ms));
    last_pic_end = slots[s].end;
    ready.push_back(s);
    ++decoded;
    out_cv.notify_all();
    return true;
  }

  // Ends the round being decoded at ut `end_ut` and starts the next one at the loop start.
  void NextRound(int64_t end_ut) {
    rounds.push_back(Round{end_ut, loop_s});
    drop_below_ft = loop_s;
    // For a loop of 1000..5000 whose first round ends at 5000, the second ends at 5000 + 4000 =
    // 9000. Without a loop end it stays unknown until the file runs out.
    round_end_ut = loop_e > 0 ? end_ut + (loop_e - loop_s) : INT64_MAX;
    Seek(loop_s);
  }

  void Seek(int64_t ft) {
    // Stream index -1 makes FFmpeg expect microseconds on the container's own clock, so the start
    // offset is added back.
    int64_t ts = start_us + ft * 1000;
    m.io.Arm();
    // If the plain seek fails, any position up to ts is accepted. Later pictures are still sorted
    // by drop_below_ft, so landing early costs only decoding time.
    if (Ff().av_seek_frame(m.fmt, -1, ts, AVSEEK_FLAG_BACKWARD) < 0) {
      m.io.Arm();
      Ff().avformat_seek_file(m.fmt, -1, INT64_MIN, ts, ts, 0);
    }
    // Drops frames from the old position and also takes a decoder out of the drained state a null
    // packet leaves it in, without which looping could not go on.
    Ff().avcodec_flush_buffers(m.vdec);
    if (m.adec) Ff().avcodec_flush_buffers(m.adec);
    for (AVPacket* p : vq) Ff().av_packet_free(&p);
    for (AVPacket* p : aq) Ff().av_packet_free(&p);
    vq.clear();
    aq.clear();
    pkt_bytes = 0;
    eof = flushed = false;
    no_picture_packets = 0;
    // Without this reset FrameFt would hold the stamps after a backward seek at the old, later
    // time.
    v_last_ft = a_last_ft = INT64_MIN;
    v_shift = a_shift = 0;
    cand_set = false;
    a_next = INT64_MIN;
  }

  // Needs at least one round; Restart adds the first before anything is decoded.
  int64_t Ut(int64_t ft) const { return rounds.back().base_ut + (ft - rounds.back().base_ft); }

  // A decoded picture. Lock held.
  bool OnPicture(std::unique_lock<std::mutex>& lock, AVFrame* f) {
    no_picture_packets = 0;
    int64_t ft = FrameFt(f, m.fmt->streams[m.vidx]->time_base, &v_last_ft, &v_shift, m.interval_ms);
    // Too early to show, but the newest such picture is kept, since it is the one visible at the
    // round's start. av_frame_ref shares the pixels, so f can be unreferenced by the caller.
    if (ft < drop_below_ft) {
      Ff().av_frame_unref(cand);
      Ff().av_frame_ref(cand, f);
      cand_set = true;
      return true;
    }
    if (loop && loop_e > 0 && ft >= loop_e) {
      // Worked out before NextRound adds a round, because Ut uses the newest one.
      int64_t end = Ut(loop_e);
      // No picture fell between the start and the loop end, so the one before the start stands for
      // the round.
      if (cand_set) {
        if (!Emit(lock, cand, rounds.back().base_ut)) return false;
        cand_set = false;
      }
      NextRound(end);
      return true;
    }
    // With a start of 1000 and pictures at 980 and 1020, the first is shown from the round's base
    // and the second 20 ms later. A picture exactly at 1000 makes the earlier one needless.
    if (cand_set && ft > drop_below_ft) {
      if (!Emit(lock, cand, rounds.back().base_ut)) return false;
    }
    cand_set = false;
    return Emit(lock, f, Ut(ft));
  }

  // Decoded samples at file time ft. Lock held; waits for room.
  bool OnAudio(std::unique_lock<std::mutex>& lock, AVFrame* f) {
    int64_t ft = FrameFt(f, m.fmt->streams[m.aidx]->time_base, &a_last_ft, &a_shift,
                         1000.0 * f->nb_samples / std::max(1, f->sample_rate));
    // Made from the first decoded frame, whose sample format is known only now; the output is
    // interleaved stereo float at the mixer's rate.
    if (swr == nullptr) {
      AVChannelLayout stereo;
      Ff().av_channel_layout_default(&stereo, 2);
      if (Ff().swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, rate, &m.adec->ch_layout,
                              static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
          Ff().swr_init(swr) < 0) {
        Ff().swr_free(&swr);
        return true;  // the movie goes on silently
      }
    }
    // An upper bound that includes samples the resampler still holds, so abuf cannot be too small.
    int cap = Ff().swr_get_out_samples(swr, f->nb_samples);
    if (cap <= 0) return true;
    abuf.resize(static_cast<size_t>(cap) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(abuf.data())};
    lock.unlock();
    int n = Ff().swr_convert(swr, out, cap, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    lock.lock();
    if (Changed()) return false;
    if (n <= 0) return true;
    // In a round with base_ut 5000 and base_ft 1000 at 48000 Hz, file time 1500 gives 240000 +
    // 24000 = 264000.
    int64_t idx = rounds.back().base_ut * rate / 1000 + (ft - rounds.back().base_ft) * rate / 1000;
    // File time is in whole ms, 48 samples at 48000 Hz, so stamps seldom meet exactly. Anything
    // within 40 ms of the expected place is joined on, which avoids small gaps and overlaps.
    if (a_next != INT64_MIN && std::llabs(idx - a_next) < rate / 25) idx = a_next;  // keep the stream seamless
    int64_t from = rounds.back().base_ut * rate / 1000;
    // While looping, sound beyond the round's end is cut so that it does not run into the next
    // round.
    int64_t upto = round_end_ut != INT64_MAX && loop ? round_end_ut * rate / 1000 : INT64_MAX;
    int skip = 0;
    // Samples before the round's start are left out; a block that straddles the start keeps its
    // tail.
    if (idx < from) skip = static_cast<int>(std::min<int64_t>(from - idx, n));
    if (ft < drop_below_ft && idx + n <= from) return true;
    a_next = idx + n;
    for (int i = skip; i < n; ++i) {
      int64_t at = idx + i;
      if (at >= upto) break;
      if (at < a_end) continue;  // overlaps what is queued
      // The range up to a_end has no holes: a gap is written out as zeros, one frame at a time,
      // waiting for room like real sound.
      while (at > a_end) {       // a gap: silence
        if (!WaitRoom(lock)) return false;
        size_t k = static_cast<size_t>(a_end % static_cast<int64_t>(RingCap()));
        ring[2 * k] = ring[2 * k + 1] = 0.0f;
        ++a_end;
      }
      if (!WaitRoom(lock)) return false;
      size_t k = static_cast<size_t>(a_end % static_cast<int64_t>(RingCap()));
      ring[2 * k] = abuf[2 * static_cast<size_t>(i)];
      ring[2 * k + 1] = abuf[2 * static_cast<size_t>(i) + 1];
      ++a_end;
    }
    out_cv.notify_all();
    return true;
  }

  bool WaitRoom(std::unique_lock<std::mutex>& lock) {
    if (a_end - a_first < static_cast<int64_t>(RingCap())) return true;
    // A strict reader may be waiting for samples written since the last notify; without this wake
    // both sides would sleep.
    out_cv.notify_all();
    work_cv.wait(lock, [&] { return Changed() || a_end - a_first < static_cast<int64_t>(RingCap()); });
    return !Changed();
  }

  // Sends a packet (nullptr: flush) to a decoder and handles what comes out. Lock held.
  bool Feed(std::unique_lock<std::mutex>& lock, AVCodecContext* dec, AVPacket* p, bool video) {
    // Unlocked while decoding, so that pictures and samples can be taken meanwhile.
    lock.unlock();
    int r = Ff().avcodec_send_packet(dec, p);
    lock.lock();
    if (Changed()) return false;
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) return true;  // a damaged packet: skipped
    // OnPicture sets the count back to 0, so only an unbroken run without pictures gets here. The
    // drain's null packet is not counted.
    if (video && p != nullptr && ++no_picture_packets >= kPacketsWithoutPicture) {
      VelDebugPrintf(16, 0, "video: %s: %d packets without a picture; the movie ends", path.c_str(),
                     kPacketsWithoutPicture);
      finished = true;
      out_cv.notify_all();
      return false;
    }
    for (;;) {
      lock.unlock();
      r = Ff().avcodec_receive_frame(dec, frame);
      lock.lock();
      // Usually the decoder just wants more input or is drained; that ends this packet normally.
      if (r < 0) return !Changed();
      bool ok = video ? OnPicture(lock, frame) : OnAudio(lock, frame);
      // cand holds its own reference, so a picture kept there survives this.
      Ff().av_frame_unref(frame);
      if (!ok || Changed()) return false;
      if (finished) return false;
    }
  }

  // Takes up the newest request, with the lock held. Several requests made before the thread gets
  // here collapse into the last one.
  void Restart() {
    cur_gen = req_gen;
    halted = false;
    finished = false;
    for (int s : ready) free_slots.push_back(s);
    ready.clear();
    rounds.clear();
    rounds.push_back(Round{req_ut, req_ft});
    round_end_ut = loop && loop_e > 0 ? req_ut + (loop_e - req_ft) : INT64_MAX;
    drop_below_ft = req_ft;
    // Empties the ring and places it at the new start, so the first sample queued has the index
    // the mixer will ask for.
    a_first = a_end = req_ut * rate / 1000;
    last_pic_end = req_ut;
    Seek(req_ft);
    // Strict takers wait until cur_gen catches up with req_gen.
    out_cv.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mu);
    while (!stop) {
      // Each pass does one step and comes back here, so a new request is seen soon. The order is
      // decode a picture, decode sound, read a packet, drain at the end, sleep.
      if (req_gen != cur_gen) Restart();
      if (halted || finished) {
        work_cv.wait(lock, [&] { return stop || req_gen != cur_gen; });
        continue;
      }
      bool pic_room = !free_slots.empty();
      bool audio_room = m.aidx >= 0 && a_end - a_first < static_cast<int64_t>(RingCap());
      if (pic_room && !vq.empty()) {
        AVPacket* p = vq.front();
        vq.pop_front();
        pkt_bytes -= static_cast<size_t>(p->size);
        Feed(lock, m.vdec, p, true);
        Ff().av_packet_free(&p);
        continue;
      }
      if (audio_room && !aq.empty()) {
        AVPacket* p = aq.front();
        aq.pop_front();
        pkt_bytes -= static_cast<size_t>(p->size);
        Feed(lock, m.adec, p, false);
        Ff().av_packet_free(&p);
        continue;
      }
      // Reads only when a decoder with room has no packet. The other stream's packets pile up
      // meanwhile, and kMaxPacketBytes bounds that.
      bool want = !eof && pkt_bytes < kMaxPacketBytes && ((pic_room && vq.empty()) || (audio_room && aq.empty()));
      if (want) {
        lock.unlock();
        m.io.Arm();
        int r = Ff().av_read_frame(m.fmt, pkt);
        lock.lock();
        if (Changed()) {
          Ff().av_packet_unref(pkt);
          continue;
        }
        if (r < 0) {
          // A read error or a timeout ends the file just as its real end does; what is queued
          // still plays.
          eof = true;
          continue;
        }
        if (pkt->stream_index == m.vidx || pkt->stream_index == m.aidx) {
          // The clone holds its own reference, so pkt can be reused for the next read.
          AVPacket* c = Ff().av_packet_clone(pkt);
          if (c) {
            pkt_bytes += static_cast<size_t>(c->size);
            (pkt->stream_index == m.vidx ? vq : aq).push_back(c);
          }
        }
        Ff().av_packet_unref(pkt);
        continue;
      }
      // A null packet makes each decoder give out the frames it was still holding back.
      if (eof && vq.empty() && aq.empty() && !flushed) {
        flushed = true;
        if (!Feed(lock, m.vdec, nullptr, true) && Changed()) continue;
        if (finished) continue;
        if (m.adec && !Feed(lock, m.adec, nullptr, false) && Changed()) continue;
        // The file ended before any picture at or after the round's start, so the last one before
        // it is shown.
        if (cand_set) {
          if (!Emit(lock, cand, rounds.back().base_ut)) continue;
          cand_set = false;
        }
        if (loop) {
          // The next round begins when both have ended: pictures up to 10000 ms and sound up to
          // sample 484800 at 48000 Hz give 10100.
          int64_t end = std::max(last_pic_end, a_end * 1000 / rate);
          if (end <= rounds.back().base_ut) {  // a round with nothing in it would spin
            finished = true;
          } else {
            NextRound(end);
          }
        } else {
          finished = true;
        }
        out_cv.notify_all();
        continue;
      }
      work_cv.wait(lock, [&] {
        return stop || req_gen != cur_gen || (!free_slots.empty() && (!vq.empty() || (!eof && vq.empty()))) ||
               (m.aidx >= 0 && a_end - a_first < static_cast<int64_t>(RingCap()) && (!aq.empty() || !eof));
      });
    }
  }
};

Decoder::Decoder() : impl_(std::make_unique<Impl>()) {}

Decoder::~Decoder() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Set under the lock so that the thread cannot miss it between testing its wait condition and
    // falling asleep. The join must come before impl_ is freed, since the thread runs on it.
    impl_->stop = true;
  }
  impl_->work_cv.notify_all();
  if (impl_->thread.joinable()) impl_->thread.join();
  g_open.fetch_sub(1);
}

OpenResult Decoder::ProbeSize(const char* path, int* w, int* h, std::string* why) {
  // No decoder is opened and the file is closed on return; w and h are written only on kOk.
  Media m;
  OpenResult r = OpenMedia(path, false, &m, why);
  if (r != OpenResult::kOk) return r;
  *w = m.fmt->streams[m.vidx]->codecpar->width;
  *h = m.fmt->streams[m.vidx]->codecpar->height;
  return r;
}

OpenResult Decoder::Open(const char* path, const OutputShape& shape, std::unique_ptr<Decoder>* out, std::string* why) {
  // Counting first and checking after means that two threads cannot both take the last place.
  if (g_open.fetch_add(1) >= kMaxOpenMovies) {
    g_open.fetch_sub(1);
    return OpenResult::kTooMany;
  }
  std::unique_ptr<Decoder> d(new Decoder());  // counted from here; the destructor uncounts
  Impl& im = *d->impl_;
  im.path = path ? path : "";
  OpenResult r = OpenMedia(path, true, &im.m, why);
  if (r != OpenResult::kOk) return r;
  im.start_us = im.m.start_us;
  im.shape = shape;
  AVStream* vs = im.m.fmt->streams[im.m.vidx];
  // A width or height of 0 or less means the movie's own.
  im.out_w = shape.width > 0 ? shape.width : vs->codecpar->width;
  im.out_h = shape.height > 0 ? shape.height : vs->codecpar->height;
  im.rate = OutputRate();
  im.pkt = Ff().av_packet_alloc();
  im.frame = Ff().av_frame_alloc();
  im.cand = Ff().av_frame_alloc();
  if (!im.pkt || !im.frame || !im.cand) {
    *why = "out of memory";
    return OpenResult::kBad;
  }
  const size_t area = static_cast<size_t>(im.out_w) * static_cast<size_t>(im.out_h);
  for (Picture& p : im.slots) p.px.assign(area, 0xFF000000u);
  // Pushed in reverse, so that pop_back hands out slot 0 first.
  for (int i = kPictureSlots - 1; i >= 0; --i) im.free_slots.push_back(i);
  // Stays empty for a movie without sound, which makes ReadAudio return plain silence.
  if (im.m.aidx >= 0) im.ring.assign(static_cast<size_t>(im.rate) * kAudioQueueMs / 1000 * 2, 0.0f);
  // Picture 0, before anything plays.
  d->first_.assign(area, 0xFF000000u);
  bool got = false;
  int packets = 0;
  // Only video packets count towards the limit. At the end of the file a null packet is sent once,
  // to get a picture the decoder was holding back.
  while (!got && packets < 4 * kPacketsWithoutPicture) {
    im.m.io.Arm();
    int rr = Ff().av_read_frame(im.m.fmt, im.pkt);
    bool flush = rr < 0;
    if (!flush && im.pkt->stream_index != im.m.vidx) {
      Ff().av_packet_unref(im.pkt);
      continue;
    }
    ++packets;
    Ff().avcodec_send_packet(im.m.vdec, flush ? nullptr : im.pkt);
    Ff().av_packet_unref(im.pkt);
    if (Ff().avcodec_receive_frame(im.m.vdec, im.frame) >= 0) {
      got = im.Convert(im.frame, d->first_);
      Ff().av_frame_unref(im.frame);
      if (!got) break;
    }
    if (flush) break;
  }
  if (!got) {
    *why = "no picture could be decoded";
    return OpenResult::kBad;
  }
  d->out_w_ = im.out_w;
  d->out_h_ = im.out_h;
  d->rate_ = im.rate;
  // Last, because everything above uses im without the lock. The reference stays valid when d is
  // moved, since Impl lives on the heap. The thread sleeps until Start, whose seek to 0 brings
  // back the packets read here.
  im.thread = std::thread([&im] { im.Run(); });
  *out = std::move(d);
  return OpenResult::kOk;
}

bool Decoder::HasAudio() const { return impl_->m.aidx >= 0; }

void Decoder::Start(bool loop, uint32_t loop_start, uint32_t loop_end) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl& im = *impl_;
    im.loop = loop;
    im.loop_s = loop_start;
    im.loop_e = loop_end;
    // A loop end up to 1000 ms beyond the reported duration is accepted; when the duration is
    // unknown, only the order of the points is checked.
    if (loop_end != 0 && (loop_start >= loop_end || (im.m.duration_ms > 0 && loop_end > im.m.duration_ms + 1000))) {
      VelDebugPrintf(16, 0, "video: %s: loop points %u..%u do not fit; the whole file loops", im.path.c_str(),
                     loop_start, loop_end);
      im.loop_s = 0;
      im.loop_e = 0;
    } else if (loop_end == 0 && im.m.duration_ms > 0 && loop_start >= im.m.duration_ms) {
      VelDebugPrintf(16, 0, "video: %s: loop start %u is past the end; the whole file loops", im.path.c_str(),
                     loop_start);
      im.loop_s = 0;
    }
    // Playing begins at the file's start even with a loop start; only the later rounds return to
    // loop_s.
    im.req_ut = 0;
    im.req_ft = 0;
    ++im.req_gen;
  }
  impl_->work_cv.notify_all();
}

void Decoder::LoopOff(int64_t now_ut) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl& im = *impl_;
    if (!im.loop) return;
    im.loop = false;
    im.round_end_ut = INT64_MAX;
    // A pending start will see loop as false by itself, and a round that has already begun on
    // screen simply decodes on to the file's end.
    if (im.req_gen != im.cur_gen || im.rounds.empty() || im.rounds.back().base_ut <= now_ut) return;
    // The decoder is already into a later round: decode on from where the movie is instead.
    const Round* r = &im.rounds.front();
    for (const Round& x : im.rounds)
      if (x.base_ut <= now_ut) r = &x;
    // With rounds {0, 0} and {5000, 1000} and now at 4800, the first round applies: the request is
    // movie time 4800 at file time 4800, and the movie runs on past the old loop end.
    im.req_ut = now_ut;
    im.req_ft = r->base_ft + (now_ut - r->base_ut);
    ++im.req_gen;
  }
  impl_->work_cv.notify_all();
}

void Decoder::Halt() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Not a new request: queued pictures and samples stay until a Restart clears them. The notify
  // releases strict takers, for whom a halted decoder counts as settled.
  impl_->halted = true;
  impl_->out_cv.notify_all();
}

bool Decoder::TakePicture(int64_t t, bool strict, std::vector<uint32_t>* px, uint32_t* dropped) {
  Impl& im = *impl_;
  std::unique_lock<std::mutex> lock(im.mu);
  int chosen = -1;
  // Ends with the newest picture due at t in chosen. Older due ones go back to free_slots and
  // count as dropped only when not strict.
  auto pop_due = [&] {
    if (im.req_gen != im.cur_gen) return;
    while (!im.ready.empty() && im.slots[im.ready.front()].ut <= t) {
      if (chosen >= 0) {
        im.free_slots.push_back(chosen);
        if (!strict && dropped) ++*dropped;
      }
      chosen = im.ready.front();
      im.ready.pop_front();
    }
  };
  pop_due();
  if (strict) {
    // The answer is settled when no further picture due at t can come: the next one queued is
    // later than t, or the decoder has stopped.
    auto known = [&] {
      if (im.stop) return true;
      if (im.req_gen != im.cur_gen) return false;  // the decoder has not taken the new start yet
      return im.halted || im.finished || (!im.ready.empty() && im.slots[im.ready.front()].ut > t);
    };
    // One deadline for the whole call, however many wakes it takes.
    auto deadline = Clock::now() + std::chrono::milliseconds(kStallMs);
    while (!known()) {
      if (im.req_gen == im.cur_gen && im.ready.empty()) im.work_cv.notify_all();
      if (im.out_cv.wait_until(lock, deadline) == std::cv_status::timeout) {
        pop_due();
        if (!known()) {
          VelDebugPrintf(0, 0, "video: %s: the decoder is %d ms late; going on", im.path.c_str(), kStallMs);
          break;
        }
      }
      pop_due();
      // pop_due may have freed slots that the decoder is waiting for.
      if (chosen >= 0) im.work_cv.notify_all();
    }
  }
  if (chosen < 0) return false;
  // px must come in holding out_w * out_h pixels, because its buffer becomes the slot's and
  // Convert later writes into it.
  px->swap(im.slots[chosen].px);
  im.free_slots.push_back(chosen);
  lock.unlock();
  im.work_cv.notify_all();
  return true;
}

bool Decoder::EndedAt(int64_t t) {
  Impl& im = *impl_;
  std::lock_guard<std::mutex> lock(im.mu);
  if (!im.finished || !im.ready.empty() || im.req_gen != im.cur_gen) return false;
  int64_t end = im.last_pic_end;
  // Sound can outlast the pictures, so the movie ends with the later of the two.
  if (im.m.aidx >= 0) end = std::max(end, im.a_end * 1000 / im.rate);
  return t >= end;
}

void Decoder::ReadAudio(int64_t first, int n, float* lr, bool strict) {
  Impl& im = *impl_;
  std::unique_lock<std::mutex> lock(im.mu);
  // Samples that are late, already consumed or past the end thus come out as silence.
  std::memset(lr, 0, static_cast<size_t>(n) * 2 * sizeof(float));
  if (im.ring.empty()) return;
  if (strict) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kStallMs);
    auto ready = [&] {
      if (im.stop) return true;
      if (im.req_gen != im.cur_gen) return false;
      return im.halted || im.finished || im.a_end >= first + n;
    };
    while (!ready()) {
      // Samples before first will not be asked for now. Dropping them makes room; a ring full of
      // old sound would keep the decoder from ever reaching first + n.
      if (im.a_first < first) {
        im.a_first = std::min(first, im.a_end);
      }
      im.work_cv.notify_all();
      if (im.out_cv.wait_until(lock, deadline) == std::cv_status::timeout) break;
    }
  }
  if (im.req_gen != im.cur_gen) return;
  const int64_t cap = static_cast<int64_t>(im.RingCap());
  for (int i = 0; i < n; ++i) {
    int64_t at = first + i;
    if (at < im.a_first || at >= im.a_end) continue;
    size_t k = static_cast<size_t>(at % cap);
    lr[2 * i] = im.ring[2 * k];
    lr[2 * i + 1] = im.ring[2 * k + 1];
  }
  // What was read is released, so each sample can be read once. The cap at a_end keeps a_first
  // from passing it.
  int64_t done = std::min(first + n, im.a_end);
  if (done > im.a_first) im.a_first = done;
  lock.unlock();
  im.work_cv.notify_all();
}

}  // namespace vel::video

namespace vel::video {
uint32_t Decoder::Decoded() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->decoded;
}
}  // namespace vel::video

namespace vel::video {

// Decodes on the calling thread, with no decode thread, queues or place in the open count. bytes
// is borrowed and must outlive the call. Returns the number of pictures converted, or 0 when the
// data does not open; max_packets counts packets of every stream, and frames still held by a
// decoder at the end are not counted.
int Decoder::DecodeBytes(const uint8_t* bytes, size_t size, int max_packets) {
  auto im = std::make_unique<Impl>();
  im->m.io.mem = bytes;
  im->m.io.size = static_cast<int64_t>(size);
  std::string why;
  if (OpenMedia("(memory)", true, &im->m, &why) != OpenResult::kOk) return 0;
  AVStream* vs = im->m.fmt->streams[im->m.vidx];
  im->out_w = vs->codecpar->width;
  im->out_h = vs->codecpar->height;
  im->pkt = Ff().av_packet_alloc();
  im->frame = Ff().av_frame_alloc();
  if (!im->pkt || !im->frame) return 0;
  std::vector<uint32_t> px(static_cast<size_t>(im->out_w) * static_cast<size_t>(im->out_h));
  int pictures = 0;
  for (int n = 0; n < max_packets; ++n) {
    im->m.io.Arm();
    int r = Ff().av_read_frame(im->m.fmt, im->pkt);
    if (r < 0) break;
    AVCodecContext* dec = im->pkt->stream_index == im->m.vidx ? im->m.vdec
                          : im->pkt->stream_index == im->m.aidx ? im->m.adec
                                                                : nullptr;
    if (dec && Ff().avcodec_send_packet(dec, im->pkt) >= 0) {
      while (Ff().avcodec_receive_frame(dec, im->frame) >= 0) {
        // Sound is decoded as well, but its frames are thrown away.
        if (dec == im->m.vdec && im->Convert(im->frame, px)) ++pictures;
        Ff().av_frame_unref(im->frame);
      }
    }
    Ff().av_packet_unref(im->pkt);
  }
  return pictures;
}

}  // namespace vel::video

VEL_API int VelHeadlessVideoDecodeBytes(const void* bytes, uint32_t size, int max_packets) {
  if (bytes == nullptr && size != 0) return 0;
  return vel::video::Decoder::DecodeBytes(static_cast<const uint8_t*>(bytes), size, max_packets);
}
