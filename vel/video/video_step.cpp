// The video step (main thread, after the input sample, before the tasks), the movie sound fed
// to the mixer, and the full-screen movie.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include <vel/sprite.h>
#include <vel/video.h>

#include "vel/core/internal.h"
#include "vel/render/sprite.h"
#include "vel/sound/sound_internal.h"
#include "vel/video/movie_state.h"

namespace vel::video {

uint32_t MovieCreate(const char* path, const OutputShape& shape, int priority, bool fullscreen);
uint32_t MovieTime(const Movie& m, uint32_t now);
void Start(Movie& m, int loop);

namespace {

constexpr uint32_t kSkipKeys = 0x800006u | 0x1u | 0x1000000u;  // decide keys, Esc, right button
constexpr int kFullScreenPriority = INT_MIN + 1;                 // nearer than anything a game makes
std::atomic<int> g_is_movie{0};

bool Strict() { return StrictIs() && HeadlessActive(); }

void EndFullScreen(uint32_t h) {
  g_is_movie = 0;
  FullScreenSprite() = 0;
  render::SpriteDestroy(h);  // stops its decoder first
}

// How far the sound may lead or lag the picture before its rate is corrected, the lead at which
// the correction is full, and the full correction (0.5 %, too little to hear as a pitch change).
constexpr double kDriftDeadMs = 8.0;
constexpr double kDriftFullMs = 28.0;
constexpr double kDriftMaxRate = 0.005;

// Compares the movie sample the output is playing with the picture's time t and sets the rate
// the mixer reads the movie at. A sound card whose clock runs off the system clock would
// otherwise carry the sound away from the picture over a long movie.
void TrackDrift(Movie& m, int64_t t) {
  std::lock_guard<std::mutex> lock(TableMutex());
  if (m.a_restart || !m.a_active || m.a_locked) return;  // not mixing yet, or standing still
  const int rate = std::max(1, MixRate());
  const double playing = static_cast<double>(m.a_pos) + m.a_frac - OutputLatencyFrames() * m.a_rate;
  const double lead_ms = playing * 1000.0 / rate - static_cast<double>(t);
  if (!m.drift_known) {
    m.drift_ms = lead_ms;
    m.drift_known = true;
  } else {
    m.drift_ms += 0.05 * (lead_ms - m.drift_ms);  // the output's blocks make each reading jumpy
  }
  const double mag = std::fabs(m.drift_ms);
  const double c = mag <= kDriftDeadMs ? 0.0 : std::min(kDriftMaxRate, (mag - kDriftDeadMs) / (kDriftFullMs - kDriftDeadMs) * kDriftMaxRate);
  m.a_rate = m.drift_ms > 0 ? 1.0 - c : 1.0 + c;  // ahead: read the movie slower
}

}  // namespace

bool MoviesQuiet() {
  std::lock_guard<std::mutex> lock(TableMutex());
  for (auto& e : Table())
    if (e.second->playing) return false;
  return true;
}

void FrameStep() {
  std::vector<std::shared_ptr<Movie>> live;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    for (auto& e : Table())
      if (e.second->playing && e.second->dec) live.push_back(e.second);
  }
  const uint32_t now = VeltimeGetTime();
  const bool strict = Strict();
  uint32_t full_end = 0;
  for (auto& m : live) {
    if (m->locked) continue;
    std::shared_ptr<Decoder> dec = m->dec;
    if (!dec) continue;
    const int64_t t = MovieTime(*m, now);
    if (dec->HasAudio()) TrackDrift(*m, t);
    std::shared_ptr<render::Sprite> s = render::Sprites().Get(m->sprite);
    if (!s) continue;
    uint32_t dropped = 0;
    if (dec->TakePicture(t, strict, &s->pixels, &dropped)) {
      ++Counters().shown;
      VelSpriteUnlock(m->sprite);  // marks the new picture for the compositor
    }
    Counters().dropped += dropped;
    if (dec->EndedAt(t)) {
      m->playing = false;
      m->ended = true;
      dec->Halt();
      {
        std::lock_guard<std::mutex> lock(TableMutex());
        m->a_active = false;
      }
      if (!strict && Counters().dropped > 0)
        VelDebugPrintf(16, 0, "video: %s: %u pictures shown, %u dropped so far", m->path.c_str(), Counters().shown,
                       Counters().dropped);
      if (m->fullscreen) full_end = m->sprite;
    }
  }
  uint32_t full = FullScreenSprite();
  if (full != 0 && full_end == 0) {
    std::shared_ptr<Movie> m = Find(full);
    if (m && !(m->flags & 1) && (VelInputGetKeyPush() & kSkipKeys) != 0) full_end = full;
  }
  if (full_end != 0) EndFullScreen(full_end);
}

// The mixer's block: every playing movie's sound added to out (n stereo frames).
void AudioMix(float* out, int n) {
  float gain_type;
  {
    std::lock_guard<std::mutex> lock(SoundMutex());
    int type = 0;
    {
      std::lock_guard<std::mutex> t(TableMutex());
      type = VolumeType();
    }
    gain_type = (PrimaryVolume() / 10000.0f) * (TypeVolumes()[type] / 10000.0f);
  }
  std::lock_guard<std::mutex> lock(TableMutex());
  if (Table().empty()) return;
  static thread_local std::vector<float> buf, lr;
  const bool strict = Strict();
  const float step = 1.0f / std::max(1.0f, MixRate() * 0.005f);  // 5 ms ramps
  for (auto& e : Table()) {
    Movie& m = *e.second;
    if (!m.dec || !m.dec->HasAudio()) continue;
    if (m.a_restart) {
      m.a_restart = false;
      m.a_pos = 0;
      m.a_frac = 0.0;
      m.a_rate = 1.0;
      std::fill(std::begin(m.a_hist), std::end(m.a_hist), 0.0f);
      m.env = 1.0f;
    }
    const bool on = m.a_active && !m.a_locked;
    if (!on && m.env <= 0.0f) continue;
    lr.resize(static_cast<size_t>(n) * 2);
    if (!on) {
      // Fading out for a lock or a stop: read only what the ramp plays, so after an unlock the
      // sound goes on where it was and stays with the picture, which stood still meanwhile.
      const int k = std::min(n, static_cast<int>(std::ceil(m.env / step)));
      std::fill(lr.begin(), lr.end(), 0.0f);
      m.dec->ReadAudio(m.a_pos, k, lr.data(), false);
      m.a_pos += k;
    } else if (m.a_rate == 1.0 && m.a_frac == 0.0) {
      m.dec->ReadAudio(m.a_pos, n, lr.data(), strict);
      m.a_pos += n;
    } else {
      // The output runs off the clock: read the movie a little faster or slower than it plays,
      // interpolating linearly. The read position P is a_pos + a_frac (a_frac in -2..0); the two
      // samples before a_pos are kept in a_hist.
      const double p = m.a_frac;
      const double last = p + (n - 1) * m.a_rate;
      const int cnt = std::max(0, static_cast<int>(std::floor(last)) + 2);
      buf.assign(static_cast<size_t>(cnt + 2) * 2, 0.0f);
      std::copy(std::begin(m.a_hist), std::end(m.a_hist), buf.begin());
      if (cnt > 0) m.dec->ReadAudio(m.a_pos, cnt, buf.data() + 4, strict);
      for (int i = 0; i < n; ++i) {
        const double x = p + i * m.a_rate + 2.0;  // index into buf
        const int k = std::clamp(static_cast<int>(std::floor(x)), 0, cnt);
        const float f = static_cast<float>(x - k);
        for (int c = 0; c < 2; ++c)
          lr[2 * i + c] = buf[2 * k + c] * (1.0f - f) + buf[2 * (k + 1) + c] * f;
      }
      std::copy(buf.end() - 4, buf.end(), std::begin(m.a_hist));
      m.a_frac = p + n * m.a_rate - cnt;
      m.a_pos += cnt;
      m.env = std::min(1.0f, m.env + step * n);
      const float g = gain_type * (m.volume / 100.0f) * m.env;
      for (int i = 0; i < 2 * n; ++i) out[i] += lr[i] * g;
      continue;
    }
    if (n >= 2) std::copy(lr.begin() + 2 * (n - 2), lr.begin() + 2 * n, std::begin(m.a_hist));
    const float g = gain_type * (m.volume / 100.0f);
    for (int i = 0; i < n; ++i) {
      m.env = on ? std::min(1.0f, m.env + step) : std::max(0.0f, m.env - step);
      out[2 * i] += lr[2 * i] * g * m.env;
      out[2 * i + 1] += lr[2 * i + 1] * g * m.env;
    }
  }
}

}  // namespace vel::video

VEL_API int VelVideoPlay(const char* path, int flags) {
  if (path == nullptr || *path == 0) return 0;
  const VelInitParams& p = vel::Params();
  vel::video::OutputShape shape{p.nScreenWidth, p.nScreenHeight, true};
  uint32_t old = vel::video::FullScreenSprite();
  uint32_t h = vel::video::MovieCreate(path, shape, vel::video::kFullScreenPriority, true);
  if (h == 0) return 0;
  if (old != 0) vel::video::EndFullScreen(old);  // another one starts: the old one ends
  std::shared_ptr<vel::video::Movie> m = vel::video::Find(h);
  m->flags = flags;
  vel::video::FullScreenSprite() = h;
  VelSpriteSetPos(h, 0, 0, 0);
  VelSpriteViewCtrl(h, 1);
  vel::video::Start(*m, 0);
  vel::video::g_is_movie = 1;
  return 1;
}

VEL_API int VelIsMovie() { return vel::video::g_is_movie.load(); }

namespace vel::video {
void Shutdown();
void ShutdownAll() {
  g_is_movie = 0;
  Shutdown();
}
}  // namespace vel::video
