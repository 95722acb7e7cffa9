// The mixer: every playing source is read as one sequence of frames (loops unrolled), brought
// to the output rate by a 4-point cubic resampler, scaled by its gains and envelope and summed
// into float stereo, clamped to +-1.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vel/sound/sound_internal.h"

namespace vel {

namespace video {
void AudioMix(float* out, int n);
}

namespace {

std::mutex g_mutex;
std::mutex g_mix_mutex;  // one mixing block at a time
std::vector<std::unique_ptr<Source>> g_sources;
std::vector<std::unique_ptr<Source>> g_released;  // released while the mixer decoded them
std::vector<Source*> g_streams;                   // the mixer's own list (g_mix_mutex)
int g_primary = 10000;
int g_types[kSoundTypes] = {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000};
float g_voice_offset = 0.0f;

constexpr int kReadChunk = 1024;

uint64_t LoopStart(const Source& s) {
  if (!s.params.dwLoopFlag) return 0;
  uint64_t p1 = s.params.nParam1 > 0 ? static_cast<uint64_t>(s.params.nParam1) : 0;
  uint64_t p2 = s.params.nParam2 > 0 ? static_cast<uint64_t>(s.params.nParam2) : s.data.frames;
  if (p2 > s.data.frames && !s.stream) p2 = s.data.frames;
  return p1 < p2 ? p1 : 0;
}

// Where reading stops (or jumps back while looping): the loop end, else the file's end.
uint64_t ReadEnd(const Source& s, bool loop) {
  if (loop && s.params.dwLoopFlag && s.params.nParam2 > 0) {
    uint64_t p2 = static_cast<uint64_t>(s.params.nParam2);
    if (s.stream || p2 <= s.data.frames) {
      if (LoopStart(s) < p2) return p2;
    }
  }
  return s.stream ? UINT64_MAX : s.data.frames;
}

// Frames of a sound held in memory: [read_pos, +n) into tmp (file channels). 0 at the end.
int ReadRaw(Source& s, float* tmp, int n) {
  uint64_t end = ReadEnd(s, s.loop);
  if (s.read_pos >= end) return 0;
  uint64_t left = end - s.read_pos;
  if (static_cast<uint64_t>(n) > left) n = static_cast<int>(left);
  if (!s.data.pcm.empty()) {
    std::memcpy(tmp, s.data.pcm.data() + s.read_pos * s.data.channels, static_cast<size_t>(n) * s.data.channels * 4);
  } else if (s.data.bytes && !s.data.ogg) {
    WavConvert(s.data, s.read_pos, n, tmp);
  } else {
    return 0;
  }
  s.read_pos += static_cast<uint64_t>(n);
  return n;
}

// A streamed sound's frames, decoded ahead outside the lock. Returns frames, 0 when none are
// ready (*ended when none will come), -1 after a decode error.
int ReadAhead(Source& s, float* tmp, int n, bool* ended) {
  const int ch = s.data.channels;
  size_t avail = (s.ahead.size() - s.ahead_pos) / static_cast<size_t>(ch);
  if (avail == 0) {
    *ended = s.ahead_done;
    return s.ahead_error ? -1 : 0;
  }
  if (static_cast<size_t>(n) > avail) n = static_cast<int>(avail);
  std::memcpy(tmp, s.ahead.data() + s.ahead_pos, static_cast<size_t>(n) * ch * 4);
  s.ahead_pos += static_cast<size_t>(n) * ch;
  return n;
}

// Appends up to n sequential stereo frames to the window; marks the end when the file ends.
void ReadMore(Source& s, int n) {
  float tmp[kReadChunk * 2];
  int empty_loops = 0;
  while (n > 0 && s.seq_end == UINT64_MAX) {
    bool ended = true;
    int got = s.stream ? ReadAhead(s, tmp, std::min(n, kReadChunk), &ended) : ReadRaw(s, tmp, std::min(n, kReadChunk));
    if (got < 0) {
      s.decode_error = true;
      s.seq_end = s.seq_read;
      return;
    }
    if (got == 0) {
      if (s.stream) {
        if (ended) s.seq_end = s.seq_read;  // else not decoded yet: the next block goes on
        return;
      }
      // A loop jumps back; a loop that gives nothing twice in a row ends the sound.
      if (s.loop && ++empty_loops < 2) {
        s.read_pos = LoopStart(s);
        continue;
      }
      s.seq_end = s.seq_read;
      return;
    }
    empty_loops = 0;
    size_t at = s.window.size();
    s.window.resize(at + static_cast<size_t>(got) * 2);
    float* w = s.window.data() + at;
    if (s.data.channels == 1) {
      for (int i = 0; i < got; ++i) w[2 * i] = w[2 * i + 1] = tmp[i];
    } else {
      std::memcpy(w, tmp, static_cast<size_t>(got) * 2 * 4);
    }
    s.seq_read += static_cast<uint64_t>(got);
    n -= got;
  }
}

// Decodes a streamed sound ahead of the mixer, loops unrolled (mixing thread, no lock held:
// only the mixer touches the stream and the ahead buffer).
void StreamFill(Source& s) {
  const int ch = s.data.channels;
  if (s.ahead_pos > 0 && s.ahead_pos * 2 >= s.ahead.size()) {
    s.ahead.erase(s.ahead.begin(), s.ahead.begin() + static_cast<std::ptrdiff_t>(s.ahead_pos));
    s.ahead_pos = 0;
  }
  if (s.seek_pending) {
    s.seek_pending = false;
    s.read_pos = 0;
    if (!s.stream->Seek(0)) s.ahead_done = true;
  }
  float tmp[kReadChunk * 2];
  int empty_loops = 0;
  while (!s.ahead_done && (s.ahead.size() - s.ahead_pos) / static_cast<size_t>(ch) < s.ahead_want) {
    uint64_t end = ReadEnd(s, s.fill_loop);
    int want = static_cast<int>(std::min<uint64_t>(kReadChunk, end > s.read_pos ? end - s.read_pos : 0));
    int got = want > 0 ? s.stream->Read(tmp, want, ch) : 0;
    if (got < 0) {
      s.ahead_error = true;
      s.ahead_done = true;
      break;
    }
    if (got == 0) {
      if (s.fill_loop && ++empty_loops < 2) {
        uint64_t start = LoopStart(s);
        if (s.stream->Seek(start)) {
          s.read_pos = start;
          continue;
        }
      }
      s.ahead_done = true;
      break;
    }
    empty_loops = 0;
    s.ahead.insert(s.ahead.end(), tmp, tmp + static_cast<size_t>(got) * ch);
    s.read_pos += static_cast<uint64_t>(got);
  }
}

// Makes frames up to `last` (sequential index) available, dropping those before ipos - 1.
void Ensure(Source& s, uint64_t last) {
  if (last < s.window_first + s.window.size() / 2 || s.seq_end != UINT64_MAX) return;
  uint64_t keep_from = s.ipos > 0 ? s.ipos - 1 : 0;
  if (keep_from > s.window_first) {
    size_t drop = static_cast<size_t>(std::min<uint64_t>(keep_from - s.window_first, s.window.size() / 2));
    s.window.erase(s.window.begin(), s.window.begin() + static_cast<std::ptrdiff_t>(drop * 2));
    s.window_first += drop;
  }
  uint64_t have_to = s.window_first + s.window.size() / 2;
  if (last >= have_to) ReadMore(s, static_cast<int>(std::min<uint64_t>(last - have_to + 1 + kReadChunk, 1 << 20)));
}

// Frame k of the sequence, held at the edges.
inline const float* At(const Source& s, int64_t k) {
  int64_t first = static_cast<int64_t>(s.window_first);
  int64_t last = first + static_cast<int64_t>(s.window.size() / 2) - 1;
  if (k > last) k = last;
  if (k < first) k = first;
  return s.window.data() + (k - first) * 2;
}

void MixSource(Source& s, float* out, int n) {
  if (s.restart) SourceRewind(s);
  if (s.gains_fresh) {
    float l, r;
    SourcePanGains(s, &l, &r);
    s.gain_l.Jump(l);
    s.gain_r.Jump(r);
    s.gains_fresh = false;
  }
  double step = static_cast<double>(s.data.rate) / static_cast<double>(MixRate());
  if (s.type == 1) step *= std::clamp(1.0 + g_voice_offset / 100.0, 0.25, 4.0);
  for (int i = 0; i < n; ++i) {
    Ensure(s, s.ipos + 2);
    if (s.ipos >= s.seq_end) {
      s.phase = Phase::kStopped;
      return;
    }
    if (s.ipos >= s.window_first + s.window.size() / 2) return;  // a stream not decoded this far yet
    float yl, yr;
    const float* x0 = At(s, static_cast<int64_t>(s.ipos));
    if (s.frac == 0.0) {
      yl = x0[0];
      yr = x0[1];
    } else {
      const float* xm = At(s, static_cast<int64_t>(s.ipos) - 1);
      const float* x1 = At(s, static_cast<int64_t>(s.ipos) + 1);
      const float* x2 = At(s, static_cast<int64_t>(s.ipos) + 2);
      float t = static_cast<float>(s.frac);
      yl = x0[0] + 0.5f * t * (x1[0] - xm[0] + t * (2.0f * xm[0] - 5.0f * x0[0] + 4.0f * x1[0] - x2[0] +
                                                    t * (3.0f * (x0[0] - x1[0]) + x2[0] - xm[0])));
      yr = x0[1] + 0.5f * t * (x1[1] - xm[1] + t * (2.0f * xm[1] - 5.0f * x0[1] + 4.0f * x1[1] - x2[1] +
                                                    t * (3.0f * (x0[1] - x1[1]) + x2[1] - xm[1])));
    }
    float env = s.envelope.Next();
    out[2 * i] += yl * s.gain_l.Next() * env;
    out[2 * i + 1] += yr * s.gain_r.Next() * env;
    ++s.frames_out;
    s.frac += step;
    double whole = std::floor(s.frac);
    s.ipos += static_cast<uint64_t>(whole);
    s.frac -= whole;
    if (s.envelope.Done()) {
      if (s.phase == Phase::kStopping) {
        s.phase = Phase::kStopped;
        return;
      }
      if (s.phase == Phase::kPausing) {
        s.phase = Phase::kPaused;
        return;
      }
    }
    if (s.ipos >= s.seq_end) {
      s.phase = Phase::kStopped;
      return;
    }
  }
}

}  // namespace

std::mutex& SoundMutex() { return g_mutex; }
int& PrimaryVolume() { return g_primary; }
int* TypeVolumes() { return g_types; }
float& VoiceSpeedOffset() { return g_voice_offset; }
std::vector<std::unique_ptr<Source>>& Sources() { return g_sources; }

Source* SourceFind(uint32_t h) {
  if (h == 0) return nullptr;
  // Handles only grow, so the table is sorted.
  auto it = std::lower_bound(g_sources.begin(), g_sources.end(), h,
                             [](const std::unique_ptr<Source>& s, uint32_t v) { return s->handle < v; });
  return it != g_sources.end() && (*it)->handle == h ? it->get() : nullptr;
}

void SourceRewind(Source& s) {
  s.restart = false;
  s.read_pos = 0;
  s.window.clear();
  s.window_first = 0;
  s.seq_end = UINT64_MAX;
  s.seq_read = 0;
  s.ipos = 0;
  s.frac = 0.0;
  s.frames_out = 0;
  if (s.stream) {
    s.seek_pending = true;
    s.ahead.clear();
    s.ahead_pos = 0;
    s.ahead_done = false;
    s.ahead_error = false;
  }
}

float SourceTargetGain(const Source& s) {
  return (g_primary / 10000.0f) * (g_types[s.type] / 10000.0f) * (s.volume / 10000.0f);
}

void SourcePanGains(const Source& s, float* l, float* r) {
  float p = s.pan / 10000.0f;
  float g = SourceTargetGain(s);
  *l = g * (1.0f - std::max(p, 0.0f));
  *r = g * (1.0f + std::min(p, 0.0f));
}

void SourcesRetarget() {
  uint32_t glide = static_cast<uint32_t>(MixRate() / 200);  // 5 ms
  for (auto& s : g_sources) {
    float l, r;
    SourcePanGains(*s, &l, &r);
    if (l != s->gain_l.to) s->gain_l.Set(l, glide);
    if (r != s->gain_r.to) s->gain_r.Set(r, glide);
  }
}

void MixRender(float* out, int n) {
  std::lock_guard<std::mutex> one_mixer(g_mix_mutex);
  std::memset(out, 0, static_cast<size_t>(n) * 2 * sizeof(float));
  auto active = [](const Source& s) {
    return s.phase == Phase::kPlaying || s.phase == Phase::kStopping || s.phase == Phase::kPausing;
  };
  // 1. Under the lock: which streams need decoding for this block, and how far.
  std::vector<Source*>& streams = g_streams;
  streams.clear();
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& s : g_sources) {
      if (!s->stream || !active(*s)) continue;
      if (s->restart) SourceRewind(*s);
      double step = static_cast<double>(s->data.rate) / static_cast<double>(MixRate());
      if (s->type == 1) step *= std::clamp(1.0 + g_voice_offset / 100.0, 0.25, 4.0);
      s->ahead_want = static_cast<size_t>(std::ceil(n * step)) + 16;
      s->fill_loop = s->loop;
      s->busy = true;
      streams.push_back(s.get());
    }
  }
  // 2. Without it: decode.
  for (Source* s : streams) StreamFill(*s);
  // 3. Under the lock: mix; sources released meanwhile are freed after.
  std::vector<std::unique_ptr<Source>> freed;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Source* s : streams) s->busy = false;
    for (auto& s : g_released) freed.push_back(std::move(s));
    g_released.clear();
    for (auto& s : g_sources)
      if (active(*s)) MixSource(*s, out, n);
  }
  BeepMix(out, n);
  video::AudioMix(out, n);  // movie sound, decoded ahead on the movies' threads
  for (int i = 0; i < 2 * n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void SourcesReleasedFree() { g_released.clear(); }

std::unique_ptr<Source> SourceDetach(uint32_t h) {
  auto it = std::lower_bound(g_sources.begin(), g_sources.end(), h,
                             [](const std::unique_ptr<Source>& s, uint32_t v) { return s->handle < v; });
  if (it == g_sources.end() || (*it)->handle != h) return nullptr;
  std::unique_ptr<Source> s = std::move(*it);
  g_sources.erase(it);
  if (s->busy) {
    // The mixer decodes it right now: it is freed when the block is done.
    s->busy_released = true;
    g_released.push_back(std::move(s));
  }
  return s;
}

void SoundNotesFlush() {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& s : g_sources) {
      if (s->decode_error) {
        s->decode_error = false;
        paths.push_back(s->path);
      }
    }
  }
  for (const std::string& p : paths) VelDebugPrintf(0, 0, "sound: %s: decode error; the sound ends", p.c_str());
}

}  // namespace vel
