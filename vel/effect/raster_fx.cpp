// Raster fx: horizontal waves on the screen below a depth or on single sprites. The records
// live here; each compose resolves them once (RasterBeginFrame) and the compositor asks for
// the shifted frame or sprite rows as it draws.
#include "vel/effect/raster_fx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <vel/effect.h>

namespace vel::effect {

namespace {

// Keeps a list of wave records, set and stopped through the public calls, and turns them into
// per-row horizontal shifts while a frame is composed. A compose has to call begin, then the
// before-sprite hook in draw order, then end: begin samples the clock once and freezes amplitude
// and phase, and the calls in between read only that snapshot. The records are shared between
// callers and guarded by the mutex, while the snapshot relies on the draw mutex. Ended records
// stay listed until a start, release or reset removes them.
constexpr double kTwoPi = 6.283185307179586;
// Bounds the shift so that the cast to int is defined and negating it cannot overflow.
constexpr double kShiftLimit = 1 << 30;

enum State : int { kRunning = 1, kFading = 2, kEnded = 3 };

struct RasterFx {
  int nKind = 0;
  int nPriority = 0;
  // Address of the caller's handle word, not a copy of the handle: the wave follows whichever
  // sprite the word names at each compose, so the word must outlive the record.
  const VelHandle* lpWord = nullptr;
  int32_t nPeriod = 0;
  double fA = 0, fOmega = 0;
  uint32_t dwStart = 0;
  int nState = kRunning;
  uint32_t dwFadeStart = 0, dwFadeTime = 0;
  double fFadeFrom = 0;
};

// One compose's view of a waving sprite; buf keeps its capacity from frame to frame.
struct FrameSprite {
  const render::Sprite* s = nullptr;
  double fA = 0, fOmega = 0, fPhase = 0;
  int nMargin = 0;
  std::vector<uint32_t> buf;
};

std::mutex g_mutex;
std::vector<RasterFx> g_fx;

// Compose-time state: only touched by the compositor thread with the draw mutex held.
struct FrameScreen {
  bool bOn = false, bApplied = false;
  int nPriority = 0;
  double fA = 0, fOmega = 0, fPhase = 0;
} g_screen;
std::vector<FrameSprite> g_sprites;
// Only the first g_sprite_count slots belong to this compose; later ones are kept for their
// buffers.
size_t g_sprite_count = 0;

// A null target means the screen raster at whatever priority. Sprite fx are matched by the word's
// address, not by the handle in it.
bool Matches(const RasterFx& f, const VelFxTarget* t) {
  if (t == nullptr) return f.nKind == VEL_FX_SCREEN;
  if (f.nKind != t->nKind) return false;
  return t->nKind == VEL_FX_SCREEN ? f.nPriority == t->nPriority : f.lpWord == t->lpSprite;
}

bool TargetOk(const VelFxTarget* t) {
  if (t == nullptr) return false;
  return t->nKind == VEL_FX_SCREEN || (t->nKind == VEL_FX_SPRITE && t->lpSprite != nullptr);
}

// A at now; a finished fade ends the fx.
double AmplitudeAt(RasterFx& f, uint32_t now) {
  if (f.nState == kRunning) return f.fA;
  if (f.nState != kFading) return 0;
  const uint32_t e = now - f.dwFadeStart;
  // The unsigned difference survives a clock wrap; read as signed, a negative value means the fade
  // has not begun.
  if (static_cast<int32_t>(e) < 0) return f.fFadeFrom;
  // Also catches a fade time of 0, which would otherwise divide by zero below.
  if (e >= f.dwFadeTime) {
    f.nState = kEnded;
    return 0;
  }
  // Linear: from 20, 250 ms into a 1000 ms fade, gives 15.
  return f.fFadeFrom * (1.0 - static_cast<double>(e) / f.dwFadeTime);
}

// One turn per period: 250 ms into a period of 1000 gives a quarter turn. Period 0 is a standing
// wave, and a negative one runs backwards.
double PhaseAt(const RasterFx& f, uint32_t now) {
  if (f.nPeriod == 0) return 0;
  return kTwoPi * static_cast<double>(static_cast<uint32_t>(now - f.dwStart)) / f.nPeriod;
}

// AmplitudeAt is called for its side effect: it marks a fade that has run out as ended before the
// state is read.
bool LiveIs(RasterFx& f, uint32_t now) {
  AmplitudeAt(f, now);
  return f.nState == kRunning || f.nState == kFading;
}

int ShiftOf(double a, double omega, double phase, int y) {
  const double v = a * std::sin(omega * y + phase);
  // NaN fails to equal itself; it would pass through clamp and make the cast undefined.
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -kShiftLimit, kShiftLimit));
}

void ShiftRows(uint32_t* px, int w, int y0, int y1, double a, double omega, double phase) {
  for (int y = y0; y < y1; ++y) {
    const int s = ShiftOf(a, omega, phase, y);
    if (s == 0) continue;
    uint32_t* row = px + static_cast<size_t>(y) * w;
    if (s >= w || s <= -w) {
      std::fill(row, row + w, 0xFF000000u);
    } else if (s > 0) {
      // Source and target overlap, hence memmove. With w 8 and s 3, pixels 0..4 land on 3..7 and
      // 0..2 turn black.
      std::memmove(row + s, row, static_cast<size_t>(w - s) * 4);
      std::fill(row, row + s, 0xFF000000u);
    } else {
      std::memmove(row, row - s, static_cast<size_t>(w + s) * 4);
      std::fill(row + w + s, row + w, 0xFF000000u);
    }
  }
}

FrameSprite* FrameSpriteOf(const render::Sprite& s) {
  for (size_t i = 0; i < g_sprite_count; ++i)
    if (g_sprites[i].s == &s) return &g_sprites[i];
  return nullptr;
}

void ApplyScreen(FrameBuffer& frame) {
  g_screen.bApplied = true;
  ShiftRows(frame.pixels.data(), frame.width, 0, frame.height, g_screen.fA, g_screen.fOmega, g_screen.fPhase);
}

}  // namespace

void RasterBeginFrame() {
  // Cleared before the early return, so a compose without fx never sees the previous one's data.
  g_screen = FrameScreen{};
  g_sprite_count = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_fx.empty()) return;
  const uint32_t now = VeltimeGetTime();
  for (RasterFx& f : g_fx) {
    const double a = AmplitudeAt(f, now);
    // Shifts truncate toward zero, so an amplitude below 1 moves no row. Such a fx is skipped here
    // but still counts as live in the state queries.
    if (f.nState == kEnded || std::fabs(a) < 1.0) continue;
    const double phase = PhaseAt(f, now);
    if (f.nKind == VEL_FX_SCREEN) {
      g_screen = FrameScreen{true, false, f.nPriority, a, f.fOmega, phase};
      continue;
    }
    // The word is the engine's; it is read under the render lock the compose holds.
    const render::Sprite* s = render::Sprites().Get(*f.lpWord).get();
    // The record stays, so the wave resumes once the word names a sprite again.
    if (s == nullptr) continue;
    if (g_sprite_count == g_sprites.size()) g_sprites.emplace_back();
    FrameSprite& fs = g_sprites[g_sprite_count++];
    fs.s = s;
    fs.fA = a;
    fs.fOmega = f.fOmega;
    fs.fPhase = phase;
    // Rounded up so that every shift fits: 12.3 gives 13. Above the cap, RasterSpriteBits limits
    // the shift to the margin.
    fs.nMargin = static_cast<int>(std::min<double>(std::ceil(std::fabs(a)), kVelFxMarginMax));
  }
}

// Relies on sprites arriving farthest first, with smaller priorities nearer. For a wave at 10,
// sprites at 20 and 10 are shifted and one at 5 stays still.
void RasterBeforeSprite(const render::Sprite& s, FrameBuffer& frame) {
  if (g_screen.bOn && !g_screen.bApplied && s.nPriority < g_screen.nPriority) ApplyScreen(frame);
}

void RasterEndFrame(FrameBuffer& frame) {
  if (g_screen.bOn && !g_screen.bApplied) ApplyScreen(frame);
  g_screen = FrameScreen{};
  // Drops the raw sprite pointers, which are good only while the draw mutex is held; the buffers
  // remain for reuse.
  for (size_t i = 0; i < g_sprite_count; ++i) g_sprites[i].s = nullptr;
  g_sprite_count = 0;
}

int RasterSpriteMargin(const render::Sprite& s) {
  const FrameSprite* fs = g_sprite_count ? FrameSpriteOf(s) : nullptr;
  return fs ? fs->nMargin : 0;
}

// A waving sprite's result has a row length of ew + 2 * margin and starts margin pixels further
// left; without a wave, `bits` comes back with its own pitch.
const uint32_t* RasterSpriteBits(const render::Sprite& s, const uint32_t* bits, int pitch, int ew, int eh, int row0) {
  FrameSprite* fs = FrameSpriteOf(s);
  if (fs == nullptr) return bits;
  const int m = fs->nMargin, bw = ew + 2 * m;
  fs->buf.assign(static_cast<size_t>(bw) * eh, 0u);
  for (int y = 0; y < eh; ++y) {
    // Counting from row0 keeps the wave in place when the sprite's top is clipped. The clamp keeps
    // the copy inside its row: with ew 100 and m 13, a shift of -5 fills columns 8..107 of 126.
    const int shift = std::clamp(ShiftOf(fs->fA, fs->fOmega, fs->fPhase, row0 + y), -m, m);
    std::memcpy(fs->buf.data() + static_cast<size_t>(y) * bw + m + shift, bits + static_cast<size_t>(y) * pitch,
                static_cast<size_t>(ew) * 4);
  }
  return fs->buf.data();
}

void RasterDirtyAreas(const FrameBuffer& frame, std::vector<render::ComposeBox>* out) {
  if (g_screen.bOn) out->push_back(render::ComposeBox{0, 0, frame.width, frame.height});
  for (size_t i = 0; i < g_sprite_count; ++i) {
    render::ComposeBox b;
    if (render::ComposeBoxOf(*const_cast<render::Sprite*>(g_sprites[i].s), frame, &b)) out->push_back(b);
  }
}

void RasterFxReset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fx.clear();
}

}  // namespace vel::effect

using vel::effect::RasterFx;
using vel::effect::g_fx;
using vel::effect::g_mutex;

// time_or_period is used by a stop alone, as the fade time in ms; a start takes its period from
// params.
VEL_API int VelSetFxEffect(const VelFxTarget* target, int op, uint32_t time_or_period, const VelRasterParams* params) {
  if (!vel::effect::TargetOk(target) || (op != VEL_FX_START && op != VEL_FX_STOP)) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  const uint32_t now = VeltimeGetTime();
  if (op == VEL_FX_START) {
    // Checked before the erase, so a refused start leaves the current fx running.
    if (params == nullptr || !std::isfinite(params->fAmplitude) || !std::isfinite(params->fOmega)) return 0;
    // One screen raster at a time; one fx per sprite word.
    std::erase_if(g_fx, [&](const RasterFx& f) {
      // A screen start replaces the old raster at any priority, whereas a stop must name the exact
      // one: after starts at 10 and 20, stopping 10 returns 0.
      return target->nKind == VEL_FX_SCREEN ? f.nKind == VEL_FX_SCREEN : vel::effect::Matches(f, target);
    });
    RasterFx f;
    f.nKind = target->nKind;
    f.nPriority = target->nKind == VEL_FX_SCREEN ? target->nPriority : 0;
    f.lpWord = target->nKind == VEL_FX_SPRITE ? target->lpSprite : nullptr;
    f.nPeriod = params->nPeriod;
    f.fA = params->fAmplitude;
    f.fOmega = params->fOmega;
    f.dwStart = now;
    g_fx.push_back(f);
    return 1;
  }
  for (RasterFx& f : g_fx) {
    if (!vel::effect::Matches(f, target)) continue;
    const double a = vel::effect::AmplitudeAt(f, now);
    if (f.nState == vel::effect::kEnded) return 1;
    // A second stop fades on from the current level, so the wave does not jump back to full
    // amplitude.
    f.fFadeFrom = a;
    f.dwFadeStart = now;
    f.dwFadeTime = time_or_period;
    f.nState = time_or_period == 0 ? vel::effect::kEnded : vel::effect::kFading;
    return 1;
  }
  return 0;
}

VEL_API int VelGetFxEffectState(const VelFxTarget* target, uint32_t mask) {
  if ((mask & VEL_FX_KIND_RASTER) == 0) return 0;
  if (target != nullptr && !vel::effect::TargetOk(target)) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  const uint32_t now = VeltimeGetTime();
  for (RasterFx& f : g_fx)
    if (vel::effect::Matches(f, target)) return vel::effect::LiveIs(f, now) ? 1 : 0;
  return 0;
}

VEL_API int VelSpriteGetFxEffectState(VelHandle sprite) {
  // A word holding 0 would otherwise match.
  if (sprite == 0) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  const uint32_t now = VeltimeGetTime();
  for (RasterFx& f : g_fx)
    if (f.nKind == VEL_FX_SPRITE && *f.lpWord == sprite) return vel::effect::LiveIs(f, now) ? 1 : 0;
  return 0;
}

VEL_API void VelReleaseFxEffect(const VelFxTarget* target, uint32_t mask) {
  if ((mask & VEL_FX_KIND_RASTER) == 0) return;
  if (target != nullptr && !vel::effect::TargetOk(target)) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Removes the records at once, without a fade; a null target leaves sprite fx alone.
  std::erase_if(g_fx, [&](const RasterFx& f) { return vel::effect::Matches(f, target); });
}

// Rows must be packed, w pixels apart.
VEL_API void VelRasterTestShiftRows(uint32_t* px, int w, int h, float a, float omega, double phase) {
  if (px == nullptr || w <= 0 || h <= 0) return;
  vel::effect::ShiftRows(px, w, 0, h, a, omega, phase);
}
