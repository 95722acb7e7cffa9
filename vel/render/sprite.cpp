// Sprite table, render target, creation, loading and release, and the attribute setters.
#include "vel/render/sprite.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "vel/core/internal.h"
#include "vel/effect/effect_hooks.h"
#include "vel/effect/raster_fx.h"
#include "vel/render/dirty.h"
#include "vel/image/image.h"

namespace vel::video {
// Keeps render targets and sprites in handle tables and carries out the calls that create, load,
// change and release them. The creation calls here end in SpriteAdd and releases go through
// SpriteDestroy, which takes the draw mutex. The attribute setters resolve the handle, check the
// values and store them in the sprite; they mark nothing dirty, because the compositor finds the
// change by comparing draw keys. The outcome of a load is kept per thread for
// VelSpriteLoadErrorGet.
void SpriteDestroyed(uint32_t h);
}

namespace vel::render {

namespace {

// A target carries no state; the calls that take one mostly check that its handle still resolves.
struct RenderTarget {
  int unused = 0;
};

HandleTable<RenderTarget>& Renders() {
  static HandleTable<RenderTarget> t;
  return t;
}
// Handle of the active target, 0 when there is none.
std::atomic<uint32_t> g_active_render{0};
std::atomic<uint64_t> g_serial{0};

// Why the last load of this thread failed, and for which name (path without extension).
struct LoadError {
  int code = VEL_LOAD_OK;
  std::string base;
  std::string stem;
};
// Per thread, so a load on a work thread does not overwrite the reason another thread is about to
// read.
thread_local LoadError t_load_error;

// A dot counts only after the last separator: "dir/pic.png" gives "dir/pic", while "a.b/pic" comes
// back whole.
std::string StemOf(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t sep = path.find_last_of("\\/");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

// Records one load attempt so that trying several extensions of one name keeps the most useful
// reason. If "pic.png" is bad and "pic.jpg" is then missing, the code stays VEL_LOAD_BAD. A
// success, or a path with another stem, clears what was held.
void NoteLoad(const std::string& path, image::LoadStatus st, const std::string& base) {
  LoadError& e = t_load_error;
  std::string stem = StemOf(path);
  if (stem != e.stem) e = LoadError{VEL_LOAD_OK, {}, stem};
  switch (st) {
    case image::LoadStatus::kOk: e.code = VEL_LOAD_OK; e.base.clear(); break;
    case image::LoadStatus::kMissing:
      if (e.code == VEL_LOAD_OK) e.code = VEL_LOAD_MISSING;  // keeps a reason found earlier
      break;
    case image::LoadStatus::kBad: e.code = VEL_LOAD_BAD; e.base.clear(); break;
    case image::LoadStatus::kBaseMissing: e.code = VEL_LOAD_BASE_MISSING; e.base = base; break;
  }
}

bool SizeOk(int w, int h) { return image::SideOk(w, h); }

void DefaultRect(Sprite& s) { s.rcSource = VelRect{0, 0, s.nImageW, s.nImageH}; }

}  // namespace

HandleTable<Sprite>& Sprites() {
  static HandleTable<Sprite> t;
  return t;
}

std::mutex& DrawMutex() {
  static std::mutex m;
  return m;
}

// Builds a sprite that is not in the table yet; the caller owns it until SpriteAdd. Returns null
// on a bad size or when AllocShouldFail says so.
std::unique_ptr<Sprite> SpriteMake(int kind, int w, int h, bool with_pixels) {
  if (!SizeOk(w, h)) return nullptr;
  if (AllocShouldFail()) return nullptr;
  auto s = std::make_unique<Sprite>();
  s->nKind = kind;
  s->nImageW = w;
  s->nImageH = h;
  // Widening before the product keeps the multiplication out of int. Value 0 is a fully
  // transparent pixel.
  if (with_pixels) s->pixels.assign(static_cast<size_t>(w) * h, 0u);
  DefaultRect(*s);
  return s;
}

// Accepts null and returns 0 for it, so the result of SpriteMake can be passed straight in.
// Serials start at 1 and grow with each sprite added.
uint32_t SpriteAdd(std::unique_ptr<Sprite> s, int priority) {
  if (!s) return 0;
  s->nPriority = priority;
  s->qwSerial = ++g_serial;
  return Sprites().Add(std::move(s));
}

void SpriteDestroy(uint32_t h) {
  video::SpriteDestroyed(h);  // a movie's decoder stops before its pixels go
  std::shared_ptr<Sprite> s = Sprites().Remove(h);
  if (!s) return;
  // Waits for a composition in progress. DirtyMarkBox takes the dirty mutex inside this one, so
  // code holding the dirty mutex must not ask for the draw mutex.
  std::lock_guard<std::mutex> lock(DrawMutex());
  if (s->bHasBox) DirtyMarkBox(s->lastBox);  // what it covered is redrawn without it
  // The lock was declared after s and would be released before s is destroyed. Resetting here
  // drops this reference while the mutex is still held.
  s.reset();
}

}  // namespace vel::render

using vel::render::Sprite;
using vel::render::Sprites;

// ---- render target -----------------------------------------------------------------------

VEL_API VelHandle VelRenderInit() {
  if (vel::AllocShouldFail()) return 0;  // the target is an allocation like any other
  VelHandle h = vel::render::Renders().Add(std::make_unique<vel::render::RenderTarget>());
  uint32_t none = 0;
  // Only takes effect when no target is active, so a second target does not displace the first;
  // that needs VelRenderSetActive.
  vel::render::g_active_render.compare_exchange_strong(none, h);
  return h;
}

VEL_API void VelRenderSetActive(VelHandle render) {
  VEL_RESOLVE(r, vel::render::Renders(), render, );
  (void)r;
  vel::render::g_active_render.store(render);
}

VEL_API VelHandle VelRenderGetActive() {
  uint32_t h = vel::render::g_active_render.load();
  // The stored handle may have gone stale, so it is resolved again and reported as 0 if it has.
  return vel::render::Renders().Get(h) ? h : 0;
}

VEL_API void VelRenderUninit(VelHandle render) {
  VEL_RESOLVE(r, vel::render::Renders(), render, );
  (void)r;
  vel::effect::EffectsReset();
  vel::effect::RasterFxReset();
  // Sprites do not record a target, so this empties the whole sprite table whichever target is
  // given.
  for (uint32_t h : Sprites().Handles()) vel::render::SpriteDestroy(h);
  vel::render::Renders().Remove(render);
  uint32_t expect = render;
  // Clears the active handle only if it is this target; another active one stays.
  vel::render::g_active_render.compare_exchange_strong(expect, 0);
}

// VelUninit: every render target still alive goes, with its sprites.
void vel::RenderShutdown() {
  for (uint32_t h : vel::render::Renders().Handles()) VelRenderUninit(h);
  vel::AnimationsClear();
}

VEL_API int Vel3DIs() { return 1; }

// ---- creation ------------------------------------------------------------------------------

VEL_API VelHandle VelSpriteCreate(VelHandle render, int width, int height, int priority) {
  VEL_RESOLVE(r, vel::render::Renders(), render, 0);
  (void)r;
  // The target only has to exist; the sprite keeps no link to it.
  return vel::render::SpriteAdd(vel::render::SpriteMake(VEL_SPRITE_COLOR, width, height, true), priority);
}

VEL_API VelHandle VelSpriteInfoCreate(const char* path, int width, int height, int priority) {
  // With a path, the file's own size replaces the width and height arguments. The sprite gets a
  // size but no pixels either way.
  if (path != nullptr) {
    int w = 0, h = 0;
    vel::image::LoadStatus st = vel::image::PeekImageFile(path, &w, &h);
    vel::render::NoteLoad(path, st, {});
    if (st != vel::image::LoadStatus::kOk) return 0;
    width = w;
    height = h;
  }
  return vel::render::SpriteAdd(vel::render::SpriteMake(VEL_SPRITE_INFO, width, height, false), priority);
}

VEL_API VelHandle VelSpriteLoad(VelHandle render, const char* path, int priority) {
  VEL_RESOLVE(r, vel::render::Renders(), render, 0);
  (void)r;
  if (path == nullptr || *path == 0) return 0;
  vel::image::Image img;
  vel::image::ImageExtras ex;
  std::string base;
  vel::image::LoadStatus st = vel::image::LoadImageFile(path, &img, &ex, &base);
  // Noted before the status check, so a success also clears an older error for the same name.
  vel::render::NoteLoad(path, st, base);
  if (st != vel::image::LoadStatus::kOk) return 0;
  if (vel::AllocShouldFail()) return 0;
  auto s = std::make_unique<Sprite>();
  s->nKind = VEL_SPRITE_IMAGE;
  s->nImageW = img.width;
  s->nImageH = img.height;
  s->pixels = std::move(img.pixels);
  s->rcSource = VelRect{0, 0, img.width, img.height};
  if (ex.has_krx) {
    // A cell size makes the first cell the visible part and also the stride. A 256x64 image with
    // 64x64 cells shows 0,0,64,64 and gives animations a grid of four columns.
    if (ex.cell_w > 0 && ex.cell_h > 0) {
      s->rcSource = VelRect{0, 0, ex.cell_w, ex.cell_h};
      s->bStrideSet = true;
      s->nStrideW = ex.cell_w;
      s->nStrideH = ex.cell_h;
    }
    s->fX = static_cast<float>(ex.origin_x);
    s->fY = static_cast<float>(ex.origin_y);
    s->dwColor = ex.colour;
    s->nMsPerFrame = ex.ms_per_frame;
    s->nCellCount = ex.cell_count;
  }
  return vel::render::SpriteAdd(std::move(s), priority);
}

VEL_API void VelSpriteRelease(VelHandle render, VelHandle sprite) {
  (void)render;
  VEL_RESOLVE(s, Sprites(), sprite, );
  (void)s;
  vel::render::SpriteDestroy(sprite);
}

VEL_API void VelSpriteReleaseArray(VelHandle render, const VelHandle* sprites, int count) {
  if (sprites == nullptr) return;
  // Zero entries are skipped, so partly filled arrays are fine; a count of 0 or less does nothing.
  for (int i = 0; i < count; ++i)
    if (sprites[i] != 0) VelSpriteRelease(render, sprites[i]);
}

// Returns the code of this thread's last noted load. The name is written only for
// VEL_LOAD_BASE_MISSING; otherwise the buffer is left as it was.
VEL_API int VelSpriteLoadErrorGet(char* base_name, size_t size) {
  const vel::render::LoadError& e = vel::render::t_load_error;
  if (e.code == VEL_LOAD_BASE_MISSING && base_name != nullptr && size > 0) {
    // Leaves room for the terminator: "image" in a buffer of 4 becomes "ima" plus the zero.
    size_t n = e.base.size() < size - 1 ? e.base.size() : size - 1;
    std::memcpy(base_name, e.base.data(), n);
    base_name[n] = 0;
  }
  return e.code;
}

// ---- attributes --------------------------------------------------------------------------

namespace {
// Setters taking floats drop the whole call when one value is NaN or infinite, so the sprite never
// ends up half updated.
bool Finite(float f) { return std::isfinite(f); }
}  // namespace

VEL_API void VelSpriteSetPos(VelHandle sprite, float x, float y, float z) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (!Finite(x) || !Finite(y) || !Finite(z)) return;
  s->fX = x;
  s->fY = y;
  s->fZ = z;
}

VEL_API void VelSpriteMovePos(VelHandle sprite, float dx, float dy, float dz) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (!Finite(dx) || !Finite(dy) || !Finite(dz)) return;
  s->fX += dx;
  s->fY += dy;
  s->fZ += dz;
}

VEL_API void VelSpriteSetOffsetPos(VelHandle sprite, float x, float y) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (!Finite(x) || !Finite(y)) return;
  s->fOffX = x;
  s->fOffY = y;
}

VEL_API void VelSpriteSetScale(VelHandle sprite, float scale) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (!Finite(scale)) return;
  s->fScale = scale;
}

VEL_API void VelSpriteSetRotateEx(VelHandle sprite, int x, int y, int z) {
  VelSpriteSetRotateExFloat(sprite, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

VEL_API void VelSpriteSetRotateExFloat(VelHandle sprite, float x, float y, float z) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (!Finite(x) || !Finite(y) || !Finite(z)) return;
  s->fRotX = x;
  s->fRotY = y;
  s->fRotZ = z;
}

VEL_API void VelSpriteSetColor(VelHandle sprite, uint32_t argb) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  s->dwColor = argb;
}

VEL_API void VelSpriteSetRect(VelHandle sprite, const VelRect* rect) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (rect == nullptr) {
    s->rcSource = VelRect{0, 0, s->nImageW, s->nImageH};
    // A null rect means the whole image, or the first cell when a stride with both sides positive
    // is set.
    if (s->bStrideSet && s->nStrideW > 0 && s->nStrideH > 0) s->rcSource = VelRect{0, 0, s->nStrideW, s->nStrideH};
    return;
  }
  // A reversed rect is empty (draws nothing); sizes stay within what a sprite can show.
  VelRect r = *rect;
  // Left 10 with right 4 becomes right 10, a width of 0.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  constexpr int kLimit = 1 << 24;
  // After the clamping left <= right and top <= bottom, so four tests bound all the edges. A width
  // is then at most 2^25, and DisplayW cannot overflow.
  if (r.left < -kLimit || r.top < -kLimit || r.right > kLimit || r.bottom > kLimit) return;
  s->rcSource = r;
}

VEL_API int VelSpriteGetRect(VelHandle sprite, VelRect* out) {
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  if (out) *out = s->rcSource;
  return 1;
}

// Moves the source rect to a cell and keeps its size: cell 2,1 with a 64x32 stride starts at
// 128,32.
VEL_API void VelSpriteRectSetPos(VelHandle sprite, int cx, int cy) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  int64_t w = s->DisplayW(), h = s->DisplayH();
  // The products are taken in 64 bits because cell times stride can pass the int range before the
  // limit check refuses it.
  int64_t l = static_cast<int64_t>(cx) * s->StrideW(), t = static_cast<int64_t>(cy) * s->StrideH();
  constexpr int64_t kLimit = 1 << 24;
  if (l < -kLimit || t < -kLimit || l + w > kLimit || t + h > kLimit) return;
  s->rcSource = VelRect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(l + w), static_cast<int>(t + h)};
}

VEL_API void VelSpriteSetOffsetRect(VelHandle sprite, int stride_w, int stride_h) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  // From now on the stride no longer follows the source rect, even if the values given are 0.
  s->bStrideSet = true;
  s->nStrideW = stride_w;
  s->nStrideH = stride_h;
}

VEL_API void VelSpriteSetCenterOffset(VelHandle sprite, int x, int y) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  s->nCenterX = x;
  s->nCenterY = y;
}

VEL_API void VelSpriteSetRenderMode(VelHandle sprite, int mode) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (mode < 0 || mode > 5) {
    static std::atomic<bool> logged{false};
    // The exchange lets one call through per process, so a bad mode set every frame does not flood
    // the log.
    if (!logged.exchange(true)) VelDebugPrintf(16, 0, "VelSpriteSetRenderMode: mode %d drawn as normal", mode);
    mode = 0;
  }
  s->nMode = mode;
}

// Options add up over calls and only 0 clears them. Option 2 sets filter bit 2 (value 4); 0x305
// has low byte 5 and level 3, so it sets mosaic bit 3 (value 8). Other values are ignored.
VEL_API void VelSpriteSetOption(VelHandle sprite, int option) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (option == 0) {
    s->dwFilters = 0;
    s->dwMosaic = 0;
  } else if (option >= 1 && option <= 4) {
    s->dwFilters |= 1u << option;
  } else if ((option & 0xFF) == 0x05 && (option >> 8) >= 1 && (option >> 8) <= 8) {
    s->dwMosaic |= 1u << (option >> 8);
  }
}

VEL_API void VelSpriteChangePriority(VelHandle sprite, int priority) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  s->nPriority = priority;
}

VEL_API void VelSpriteViewCtrl(VelHandle sprite, int show) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  // Sprites start hidden, so a new one needs this call before it shows.
  s->bVisible = show != 0;
}

VEL_API int VelSpriteGetWidth(VelHandle sprite) {
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  // This is the width of the source rect, not of the image: a sprite showing one 64-pixel cell
  // reports 64.
  return s->DisplayW();
}

VEL_API int VelSpriteGetHeight(VelHandle sprite) {
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  return s->DisplayH();
}

VEL_API void VelSpriteConvertAspectPosition(VelHandle sprite, int type) {
  (void)sprite;
  (void)type;
}
