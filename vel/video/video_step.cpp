// The video step (main thread, after the input sample, before the tasks), the movie sound fed
// to the mixer, and the full-screen movie.
#include <algorithm>
#include <climits>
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

}  // namespace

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
  static thread_local std::vector<float> buf;
  const bool strict = Strict();
  for (auto& e : Table()) {
    Movie& m = *e.second;
    if (!m.dec || !m.dec->HasAudio()) continue;
    if (m.a_restart) {
      m.a_restart = false;
      m.a_pos = 0;
      m.env = 1.0f;
    }
    const bool on = m.a_active && !m.a_locked;
    if (!on && m.env <= 0.0f) continue;
    buf.resize(static_cast<size_t>(n) * 2);
    m.dec->ReadAudio(m.a_pos, n, buf.data(), strict && on);
    m.a_pos += n;
    const float g = gain_type * (m.volume / 100.0f);
    const float step = 1.0f / std::max(1.0f, MixRate() * 0.005f);  // 5 ms ramps
    for (int i = 0; i < n; ++i) {
      m.env = on ? std::min(1.0f, m.env + step) : std::max(0.0f, m.env - step);
      out[2 * i] += buf[2 * i] * g * m.env;
      out[2 * i + 1] += buf[2 * i + 1] * g * m.env;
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
