// Movie sprites: the public calls. A movie sprite is a render sprite of kind VEL_SPRITE_MOVIE
// whose pixels the video step replaces; its decoder lives in the video family's table.
#include <algorithm>
#include <climits>

#include <vel/file.h>
#include <vel/video.h>

#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/render/sprite.h"
#include "vel/sound/sound_internal.h"
#include "vel/video/movie_state.h"
#include "vel/video/video_control.h"

namespace vel::video {

namespace {
// Guards the table, the volume type and the a_ fields the mixer reads. It is not recursive, so
// Find, which takes it, must not be called with it already held.
std::mutex g_mu;
std::unordered_map<uint32_t, std::shared_ptr<Movie>> g_table;
int g_volume_type = 0;
uint32_t g_full = 0;
Counts g_counts;
}  // namespace

std::mutex& TableMutex() { return g_mu; }
std::unordered_map<uint32_t, std::shared_ptr<Movie>>& Table() { return g_table; }
int& VolumeType() { return g_volume_type; }
uint32_t& FullScreenSprite() { return g_full; }
Counts& Counters() { return g_counts; }

// Returns a shared reference, so the Movie outlives the lock and stays valid for the caller even
// if its table entry is erased meanwhile.
std::shared_ptr<Movie> Find(uint32_t sprite) {
  if (sprite == 0) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_table.find(sprite);
  return it == g_table.end() ? nullptr : it->second;
}

// Opens path into a new movie sprite (hidden) of the given shape; 0 when it cannot.
uint32_t MovieCreate(const char* path, const OutputShape& shape, int priority, bool fullscreen) {
  std::unique_ptr<Decoder> dec;
  std::string why;
  OpenResult r = Decoder::Open(path, shape, &dec, &why);
  if (r == OpenResult::kMissing) return 0;
  if (r == OpenResult::kTooMany) {
    VelDebugPrintf(0, 0, "video: %s: %d movies are open already", path, kMaxOpenMovies);
    return 0;
  }
  if (r != OpenResult::kOk) {
    VelDebugPrintf(16, 0, "video: %s: %s", path, why.c_str());
    return 0;
  }
  auto s = render::SpriteMake(VEL_SPRITE_MOVIE, dec->Width(), dec->Height(), true);
  if (!s) return 0;
  // The sprite starts out holding picture 0, so it has something to show before the first play.
  s->pixels = dec->FirstPicture();
  auto m = std::make_shared<Movie>();
  m->path = path;
  m->fullscreen = fullscreen;
  m->dec = std::move(dec);
  uint32_t h = render::SpriteAdd(std::move(s), priority);
  // On failure m goes out of scope here and takes the decoder with it; the table has not been
  // touched yet.
  if (h == 0) return 0;
  m->sprite = h;
  std::lock_guard<std::mutex> lock(g_mu);
  g_table[h] = std::move(m);
  return h;
}

// The sprite goes: its decoder stops (the thread is joined) before the pixels do.
void SpriteDestroyed(uint32_t h) {
  // Sprites without a table entry return early. For a movie, the entry leaves the table under the
  // lock, so the mixer, which walks the table under the same lock, can no longer reach it; the
  // decoder is then torn down with the lock free, and the mixer need not wait for the thread to be
  // joined.
  std::shared_ptr<Movie> m;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_table.find(h);
    if (it == g_table.end()) return;
    m = std::move(it->second);
    g_table.erase(it);
    if (g_full == h) g_full = 0;
  }
  // The count has to be read before the reset. The reset is explicit because FrameStep may still
  // hold this Movie in its live list when a full-screen movie ends; dropping only m would leave
  // the decoder running until that list goes.
  if (m->dec) g_counts.decoded_closed += m->dec->Decoded();
  m->dec.reset();
}

// VelUninit: every movie stops before the sound output and the sprites go.
void Shutdown() {
  std::unordered_map<uint32_t, std::shared_ptr<Movie>> all;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // Once swapped out, the mixer finds an empty table and returns, and the decoders can be
    // stopped without holding the lock.
    all.swap(g_table);
    g_full = 0;
  }
  for (auto& e : all) e.second->dec.reset();
  all.clear();
}

// Time since Play less the time spent locked, including a lock still running, so it stands still
// during a lock. With start 1000, locked_ms 200 and lock_at 1500, both now 1500 and now 1800 give
// 300. Unsigned subtraction keeps this right when the clock wraps past zero.
uint32_t MovieTime(const Movie& m, uint32_t now) {
  uint32_t locked = m.locked_ms + (m.locked ? now - m.lock_at : 0u);
  return now - m.start - locked;
}

void Start(Movie& m, int loop) {
  uint32_t now = VeltimeGetTime();
  m.played = m.playing = true;
  m.ended = false;
  m.locked = false;
  m.loop = loop != 0;
  m.start = now;
  m.locked_ms = 0;
  // The loop points are handed over only here, so changing them during play has no effect until
  // the next Start.
  if (m.dec) m.dec->Start(m.loop, m.loop_start, m.loop_end);
  std::lock_guard<std::mutex> lock(g_mu);
  // Raised after the decoder has restarted: on seeing it the mixer goes back to sample 0 and
  // resets its rate correction.
  m.a_restart = true;
  m.a_active = true;
  m.a_locked = false;
  m.drift_known = false;
}

// The mixer sees the flag in its next block and ramps the sound out over 5 ms instead of cutting
// it, 240 frames at 48000 Hz.
void StopSound(Movie& m) {
  std::lock_guard<std::mutex> lock(g_mu);
  m.a_active = false;
}

// Save-record words of the movie mark and the loop points (0 = none).
void InfoWordsFill(uint32_t h, uint32_t* w) {
  std::shared_ptr<Movie> m = Find(h);
  if (!m || m->fullscreen) return;
  // The mark tells a size-only sprite (2) from a playable one (1); full-screen movies leave the
  // words untouched.
  w[29] = m->info ? 2 : 1;
  w[30] = m->loop_start;
  w[31] = m->loop_end;
}

// Restores only the loop points, so the sprite must already be in the table under h.
void InfoWordsApply(uint32_t h, const uint32_t* w) {
  if (w[29] == 0) return;
  std::shared_ptr<Movie> m = Find(h);
  if (!m) return;
  m->loop_start = w[30];
  m->loop_end = w[31];
}

}  // namespace vel::video

using vel::video::Find;
using vel::video::Movie;

VEL_API VelHandle VelMSpriteLoad(VelHandle render, const char* path, int priority) {
  if (render == 0 || path == nullptr || *path == 0) return 0;
  // The empty shape has width and height 0, which gives the sprite the stream's own size.
  return vel::video::MovieCreate(path, {}, priority, false);
}

VEL_API VelHandle VelMSpriteInfoCreate(const char* path, int width, int height, int priority) {
  (void)width;
  (void)height;
  if (path == nullptr || *path == 0) return 0;
  int w = 0, h = 0;
  std::string why;
  vel::video::OpenResult r = vel::video::Decoder::ProbeSize(path, &w, &h, &why);
  if (r == vel::video::OpenResult::kMissing) return 0;
  if (r != vel::video::OpenResult::kOk) {
    VelDebugPrintf(16, 0, "video: %s: %s", path, why.c_str());
    return 0;
  }
  uint32_t sh = vel::render::SpriteAdd(vel::render::SpriteMake(VEL_SPRITE_INFO, w, h, false), priority);
  if (sh == 0) return 0;
  auto m = std::make_shared<Movie>();
  m->sprite = sh;
  m->info = true;
  m->path = path;
  // No decoder is ever attached, so the video step and the mixer pass this entry by.
  m->ended = true;
  std::lock_guard<std::mutex> lock(vel::video::TableMutex());
  vel::video::Table()[sh] = std::move(m);
  return sh;
}

VEL_API int VelMSpriteCheck(VelHandle sprite) { return Find(sprite) && !Find(sprite)->fullscreen ? 1 : 0; }

VEL_API int VelMSpritePlay(VelHandle sprite, int loop) {
  std::shared_ptr<Movie> m = Find(sprite);
  if (!m || m->fullscreen) return 0;
  if (m->info) return 1;
  vel::video::Start(*m, loop);
  return 1;
}

VEL_API void VelMSpriteSetLoopPoint(VelHandle sprite, uint32_t start, uint32_t end) {
  std::shared_ptr<Movie> m = Find(sprite);
  if (!m || m->fullscreen) return;
  m->loop_start = start;
  m->loop_end = end;
}

VEL_API void VelMSpriteSetLoop(VelHandle sprite, int loop) {
  std::shared_ptr<Movie> m = Find(sprite);
  if (!m || m->fullscreen || m->info) return;
  if (loop != 0) {
    m->loop = true;  // from the next VelMSpritePlay
    return;
  }
  if (!m->loop) return;
  m->loop = false;
  // The decoder needs the current movie time to tell what is queued for the next round from what
  // still belongs to this one.
  if (m->playing && m->dec) m->dec->LoopOff(vel::video::MovieTime(*m, VeltimeGetTime()));
}

VEL_API void VelMSpriteStop(VelHandle sprite) {
  std::shared_ptr<Movie> m = Find(sprite);
  if (!m || m->fullscreen || m->info) return;
  m->playing = false;
  m->ended = true;
  m->locked = false;
  if (m->dec) m->dec->Halt();
  vel::video::StopSound(*m);
}

VEL_API void VelMSpriteLock(VelHandle sprite) {
  std::shared_ptr<Movie> m = Find(sprite);
  // Locks do not nest: a second call keeps the first lock_at, and one unlock resumes the movie.
  if (!m || m->fullscreen || m->info || m->locked) return;
  m->locked = true;
  m->lock_at = VeltimeGetTime();
  std::lock_guard<std::mutex> lock(vel::video::TableMutex());
  m->a_locked = true;
}

VEL_API void VelMSpriteUnlock(VelHandle sprite) {
  std::shared_ptr<Movie> m = Find(sprite);
  if (!m || m->fullscreen || m->info || !m->locked) return;
  m->locked = false;
  // Folds the finished lock into the total, so MovieTime goes on from the value it froze at.
  m->locked_ms += VeltimeGetTime() - m->lock_at;
  std::lock_guard<std::mutex> lock(vel::video::TableMutex());
  m->a_locked = false;
}

VEL_API int VelMSpriteGetState(VelHandle sprite) {
  std::shared_ptr<Movie> m = Find(sprite);
  if (!m || m->fullscreen || m->info) return VEL_MOVIE_ENDED;
  // Before the first play the state is 0, not ended; after a stop played remains set and the state
  // is ended.
  if (!m->played) return 0;
  if (m->ended) return VEL_MOVIE_ENDED;
  int st = VEL_MOVIE_PLAYING;
  if (m->locked) st |= VEL_MOVIE_LOCKED;
  if (m->loop) st |= VEL_MOVIE_LOOPING;
  return st;
}

VEL_API void VelMSpriteSetVolumeEx(VelHandle sprite, int volume) {
  std::shared_ptr<Movie> m = Find(sprite);
  if (!m || m->fullscreen) return;
  std::lock_guard<std::mutex> lock(vel::video::TableMutex());
  m->volume = std::clamp(volume, 0, 100);
}

VEL_API void VelSetVideoVolumeType(int type) {
  // AudioMix uses the type as an index into the type volumes, so a value out of range must never
  // be stored.
  if (type < 0 || type > 6) {
    VelDebugPrintf(16, 0, "video: sound type %d is none (0..6); kept %d", type, vel::video::VolumeType());
    return;
  }
  std::lock_guard<std::mutex> lock(vel::video::TableMutex());
  vel::video::VolumeType() = type;
}

VEL_API void VelHeadlessVideoStrict(int on) { vel::video::StrictSet(on != 0); }
VEL_API void VelHeadlessVideoDecodeDelay(int ms) { vel::video::DecodeDelaySet(ms); }
VEL_API int VelHeadlessVideoOpenCount() { return vel::video::Decoder::OpenCount(); }
VEL_API void VelHeadlessVideoCountsReset() { vel::video::Counters() = {}; }
VEL_API void VelHeadlessVideoCounts(uint32_t* decoded, uint32_t* shown, uint32_t* dropped) {
  // Closed movies left their totals in decoded_closed; the open ones are added from their
  // decoders.
  uint32_t d = vel::video::Counters().decoded_closed;
  {
    std::lock_guard<std::mutex> lock(vel::video::TableMutex());
    for (auto& e : vel::video::Table())
      if (e.second->dec) d += e.second->dec->Decoded();
  }
  if (decoded) *decoded = d;
  if (shown) *shown = vel::video::Counters().shown;
  if (dropped) *dropped = vel::video::Counters().dropped;
}
