// snow and sakura: particle sprites falling with a sway, stepped every frame, faded out by
// effect_stop. One picture is decoded per start; every particle is a copy of it.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/ease.h"
#include "graphics/screen_effect.h"
#include "graphics/sprite_load.h"
#include <vel/vel.h>

namespace {

// Both start functions subtract 10 * (i % 3) from these, so snow lies at 4990, 4980 and 4970 and
// petals at 5000, 4990 and 4980.
constexpr int32_t kSnowPriority = 4990;
constexpr int32_t kSakuraPriority = 5000;
constexpr int32_t kWindMax = 512;
// Must stay a power of two, because ParticleStep wraps the cell number with a mask.
constexpr int kSakuraCells = 8;

// The cast to unsigned comes before the remainder, so a negative random number cannot give a
// negative result. The range is 0 to mod - 1, and a mod of 0 counts as 1.
int32_t Random(uint32_t mod) { return static_cast<int32_t>(static_cast<uint32_t>(VelRandomEx()) % std::max<uint32_t>(mod, 1)); }

int32_t ClampWind(int32_t wind) { return std::clamp(wind, -kWindMax, kWindMax); }

// Only mode 0 places particles; the others are drawn as mode 0, with a note once.
void ModeNote(const char* what, uint32_t mode) {
  // Snow and petals share this flag, so whichever first asks for a nonzero mode prints the only
  // note.
  static std::atomic<bool> noted{false};
  if (mode != 0 && !noted.exchange(true))
    VelDebugPrintf(16, 0, "%s mode %u: drawn as mode 0", what, static_cast<unsigned>(mode));
}

// Mode 0 placement: end x, then start y (the caller's draw order), and the fall's end.
template <class P>
void Place(P& p, int32_t wind, int32_t h) {
  // On a 1280x720 screen with h = 32, the end x is -320 to 1599, the start y is -1471 to -32 and
  // the end y is 752. The wind is the sideways distance of one whole fall. The spread in start y
  // staggers particles that all start at the same moment.
  const int32_t w = ScreenWidth, sh = ScreenHeight;
  p.nEndX = Random(static_cast<uint32_t>(w + w / 2)) - w / 4;
  p.nStartX = p.nEndX - wind;
  p.nStartY = -(Random(static_cast<uint32_t>(2 * sh)) + h);
  p.nEndY = sh + h;
}

// In 64 bits, at least 1 ms (small screens and strong wind give <= 0).
uint32_t Duration(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 1, 0xFFFFFFFF)); }

VelSpriteInfo InfoOf(VelHandle s) {
  VelSpriteInfo i{};
  VelSpriteGetInfo(s, &i);
  return i;
}

// Steps the first count particles (petals also turn their cells); fading colours them and
// ends with the release.
template <class P>
int ParticleStep(P* parts, int total, uint32_t& state, uint32_t& fade_start, uint32_t& fade_time, ParticleArgs& args) {
  const uint32_t now = VeltimeGetTime();
  const int count = static_cast<int>(std::min<uint32_t>(args.dwCount, static_cast<uint32_t>(total)));
  // With a fade time of 1000 ms, 250 ms in gives alpha 191. A fade time of 0 skips the division
  // and releases at once. Unsigned tick differences stay right when the clock wraps.
  if (state == kEffectFading) {
    const uint32_t f = std::min(now - fade_start, fade_time);
    uint32_t colour = 0xFFFFFFFFu;
    if (fade_time != 0) {
      const int a = static_cast<int>((1.0 - static_cast<double>(f) / fade_time) * 255);
      colour = (static_cast<uint32_t>(a) & 0xFF) << 24 | 0xFFFFFFu;
    }
    for (int i = 0; i < count; ++i) VelSpriteSetColor(parts[i].hSprite, colour);
    if (f >= fade_time) {
      // Releases all slots, not just the first count, because the start functions create a sprite
      // in each one. The handles must be released before the records are zeroed.
      for (int i = 0; i < total; ++i) VelSpriteRelease(VelRenderGetActive(), parts[i].hSprite);
      for (int i = 0; i < total; ++i) parts[i] = {};
      state = 0;
      fade_start = 0;
      fade_time = 0;
      args = {};
      return 1;
    }
  }
  for (int i = 0; i < count; ++i) {
    P& p = parts[i];
    if constexpr (requires { p.wCell; }) {
      if (now - p.dwCellTime >= p.dwCellInterval) {
        // Moves on one cell at most per call, however late the call is; cell 7 wraps to 0.
        p.wCell = static_cast<uint16_t>((p.wCell + 1) & (kSakuraCells - 1));
        VelSpriteRectSetPos(p.hSprite, p.wCell, 0);
        p.dwCellTime = now;
      }
    }
    const uint32_t e = std::min(now - p.dwFallStart, p.dwFallTime);
    const double u = static_cast<double>(e) / p.dwFallTime;
    // The phase advances once per call, so the sway follows the frame rate while the fall follows
    // the clock.
    const uint32_t ph = p.dwPhase & 511;
    ++p.dwPhase;
    // These are offsets from the start position that the start function gave the sprite. A fall
    // from y = -100 to 752 is at dy = 426 halfway.
    const int32_t dx = static_cast<int32_t>((static_cast<int64_t>(p.nEndX) - p.nStartX) * u) -
                       static_cast<int32_t>(SineTable[ph] * -50.0);
    const int32_t dy = static_cast<int32_t>((static_cast<int64_t>(p.nEndY) - p.nStartY) * u);
    VelSpriteSetOffsetPos(p.hSprite, static_cast<float>(dx), static_cast<float>(dy));
    // The next fall repeats the same start and end points; only the sway phase carries on.
    if (e == p.dwFallTime) p.dwFallStart = now;
  }
  return 0;
}

}  // namespace

// Also clears the active bit, which the fade's end in ParticleStep leaves to AdvEffectUpdate.
void AdvSnowRelease(ScreenEffectState& e) {
  for (SnowParticle& p : e.snow) {
    VelSpriteRelease(VelRenderGetActive(), p.hSprite);
    p = {};
  }
  e.nSnowState = 0;
  e.dwSnowFadeStart = 0;
  e.dwSnowFadeTime = 0;
  e.snowArgs = {};
  e.dwActive &= ~kEffectSnow;
}

void AdvSakuraRelease(ScreenEffectState& e) {
  for (SakuraParticle& p : e.sakura) {
    VelSpriteRelease(VelRenderGetActive(), p.hSprite);
    p = {};
  }
  e.nSakuraState = 0;
  e.dwSakuraFadeStart = 0;
  e.dwSakuraFadeTime = 0;
  e.sakuraArgs = {};
  e.dwActive &= ~kEffectSakura;
}

// ---- snow ----------------------------------------------------------------------------------

int AdvSnowStart(EngineContext* ctx, uint32_t image, uint32_t mode, int32_t wind, uint32_t count) {
  ScreenEffectState& e = ctx->screenEffect;
  AdvSnowRelease(e);  // a running snow would keep its sprites for good
  // 0 becomes 1, and a negative script value, seen as a huge unsigned one, becomes 255. The count
  // limits how many particles move, not how many are created; the rest wait above the screen.
  count = std::clamp<uint32_t>(count, 1, kSnowParticles);
  wind = ClampWind(wind);
  if (wind == 0) wind = 1;
  e.snowArgs = ParticleArgs{image, mode, count, wind};
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, image, 1);
  // q is the fall time in ms per pixel and k shortens it for the nearer steps of d. Wind 1 gives k
  // = 511 and q = 11; wind 512 gives k = 0 and q = 1, so strong wind means a fast fall.
  const int32_t k = kWindMax - std::abs(wind), q = k / 51 + 1;
  const VelHandle first = AdvSpriteLoadUnlocked(name, 0, 0, kSnowPriority, AdvSpriteSkipIs(ctx));
  const VelSpriteInfo info = InfoOf(first);
  const int iw = static_cast<int>(info.dwWord[7]), ih = static_cast<int>(info.dwWord[8]);
  const int32_t h = static_cast<int32_t>(info.dwWord[10]);
  ModeNote("snow", mode);
  const uint32_t now = VeltimeGetTime();
  for (int i = 0; i < kSnowParticles; ++i) {
    const int d = i % 3;
    // The loaded sprite itself becomes particle 0, so a failed load is caught by the check below
    // on the first pass.
    const VelHandle s =
        i == 0 ? first : VelSpriteCopy(VelRenderGetActive(), first, nullptr, iw, ih, kSnowPriority - 10 * d);
    if (s == 0) {
      VelDebugPrintf(0, 0, "[%d]スプライトの読み込みに失敗。[%s]", static_cast<int>(ctx->script.runner.dwPc), name);
      AdvSnowRelease(e);  // nothing half-made stays behind
      return 0;
    }
    SnowParticle& p = e.snow[i];
    p.hSprite = s;
    VelSpriteViewCtrl(s, 1);
    p.dwPhase = static_cast<uint32_t>(VelRandomEx()) & 511;
    Place(p, wind, h);
    // With wind 1 and a fall of 1000 pixels, d = 0 takes 11000 ms and d = 2 takes 11000 - 1022 =
    // 9978 ms.
    p.dwFallTime = Duration(static_cast<int64_t>(p.nEndY - p.nStartY) * q - static_cast<int64_t>(d) * k);
    p.dwFallStart = now;
    VelSpriteSetPos(s, static_cast<float>(p.nStartX), static_cast<float>(p.nStartY), 0);
    VelSpriteRectSetPos(s, d, 0);
  }
  // Set only once every particle exists, so AdvEffectUpdate never steps a partly filled array.
  e.dwActive |= kEffectSnow;
  e.nSnowState = kEffectRunning;
  VelDebugPrintf(10, 0, "snow %s, %d, %d, %d", name, static_cast<int32_t>(mode), wind, static_cast<int32_t>(count));
  return 1;
}

int AdvCmdSnow(EngineContext* ctx) {
  // Separate statements fix the pop order; as function arguments the pops could run in any order.
  const uint32_t image = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t mode = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t wind = AdvStackPop(ctx);
  const uint32_t count = static_cast<uint32_t>(AdvStackPop(ctx));
  return AdvSnowStart(ctx, image, mode, wind, count);
}

int AdvSnowUpdate(EngineContext* ctx) {
  ScreenEffectState& e = ctx->screenEffect;
  return ParticleStep(e.snow, kSnowParticles, e.nSnowState, e.dwSnowFadeStart, e.dwSnowFadeTime, e.snowArgs);
}

// ---- sakura --------------------------------------------------------------------------------

int AdvSakuraStart(EngineContext* ctx, uint32_t image, uint32_t mode, int32_t wind, uint32_t count) {
  ScreenEffectState& e = ctx->screenEffect;
  AdvSakuraRelease(e);
  count = std::clamp<uint32_t>(count, 1, kSakuraParticles);
  wind = ClampWind(wind);
  e.sakuraArgs = ParticleArgs{image, mode, count, wind};
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, image, 1);
  // Unlike the snow picture, the sheet is only a source for copies and never enters the record, so
  // each exit after a successful load has to release it here.
  const VelHandle sheet = AdvSpriteLoadUnlocked(name, 0, 0, kSakuraPriority, AdvSpriteSkipIs(ctx));
  if (sheet == 0) {
    VelDebugPrintf(0, 0, "sakura graphic load error [%s]", name);
    e.sakuraArgs = {};
    return 0;
  }
  const VelSpriteInfo info = InfoOf(sheet);
  const int w = static_cast<int>(info.dwWord[7]), height = static_cast<int>(info.dwWord[8]);
  // At least 1, because the next line divides by it. A sheet 256 high with cells 64 high has 4
  // rows.
  const int h = std::max(1, static_cast<int>(info.dwWord[10]));
  const int rows = std::max(1, height / h);
  ModeNote("sakura", mode);
  const uint32_t now = VeltimeGetTime();
  for (int i = 0; i < kSakuraParticles; ++i) {
    const int d = i % 3;
    // d = 0, 1, 2 gives scale 0.5, 0.75 and 1.0 at depths 5000, 4990 and 4980. Each petal gets one
    // whole row of the sheet, and its cells are picked along that row.
    const double s = 1.0 - (2 - d) * 0.25;
    const int row = Random(static_cast<uint32_t>(rows));
    const VelRect rect{0, row * h, w, row * h + h};
    const VelHandle c = VelSpriteCopy(VelRenderGetActive(), sheet, &rect, static_cast<int>(w * s),
                                      static_cast<int>(h * s), kSakuraPriority - 10 * d);
    if (c == 0) {
      VelDebugPrintf(0, 0, "sakura graphic load error [%s]", name);
      VelSpriteRelease(VelRenderGetActive(), sheet);
      AdvSakuraRelease(e);
      return 0;
    }
    SakuraParticle& p = e.sakura[i];
    p.hSprite = c;
    VelSpriteViewCtrl(c, 1);
    p.dwPhase = static_cast<uint32_t>(VelRandomEx()) & 511;
    Place(p, wind, h);
    // Wind does not change the time here: 1000 pixels take 10000, 8976 or 7952 ms for d = 0, 1, 2.
    p.dwFallTime = Duration(static_cast<int64_t>(p.nEndY - p.nStartY) * 10 - 1024 * d);
    p.wCell = 0;
    // 50 to 99 ms per cell, drawn for each petal so that they do not all turn together.
    p.dwCellInterval = static_cast<uint32_t>(Random(50)) + 50;
    p.dwCellTime = now;
    p.dwFallStart = now;
    VelSpriteSetPos(c, static_cast<float>(p.nStartX), static_cast<float>(p.nStartY), 0);
  }
  VelSpriteRelease(VelRenderGetActive(), sheet);
  e.dwActive |= kEffectSakura;
  e.nSakuraState = kEffectRunning;
  VelDebugPrintf(10, 0, "sakura %s, %d, %d, %d", name, static_cast<int32_t>(mode), wind,
                 static_cast<int32_t>(count));
  return 1;
}

int AdvCmdSakura(EngineContext* ctx) {
  const uint32_t image = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t mode = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t wind = AdvStackPop(ctx);
  const uint32_t count = static_cast<uint32_t>(AdvStackPop(ctx));
  return AdvSakuraStart(ctx, image, mode, wind, count);
}

int AdvSakuraUpdate(EngineContext* ctx) {
  ScreenEffectState& e = ctx->screenEffect;
  return ParticleStep(e.sakura, kSakuraParticles, e.nSakuraState, e.dwSakuraFadeStart, e.dwSakuraFadeTime,
                      e.sakuraArgs);
}
