// Whole-screen effects: the last presented picture turns into the live scene over a time.
// The effect keeps a copy of that picture; every composed frame is mixed with it according to
// the effect's progress on the VEL clock. The numbers are the catalogue in docs/effects.md.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <vel/effect.h>
#include "vel/core/internal.h"
#include "vel/effect/effect_hooks.h"
#include "vel/image/image.h"

namespace vel::effect {

namespace {

enum Kind : int {
  kCut = 0,
  kCrossfade = 1,
  kWipeLeft = 2,     // the scene comes in from the left edge
  kWipeRight = 3,
  kWipeTop = 4,
  kWipeBottom = 5,
  kBlindsLeft = 6,   // vertical strips, each opening from its left side
  kBlindsRight = 7,
  kBlindsTop = 8,    // horizontal slats, each opening from its top
  kBlindsBottom = 9,
  kThroughBlack = 10,
  kThroughWhite = 11,
  kMosaic = 12,
  kRuleFirst = 50,
  kRuleLast = 100,
};

constexpr int kBlindSize = 32;   // pixels per strip
constexpr int kMosaicMax = 32;   // block side at the middle of a mosaic
constexpr int kRuleEdgeBase = 8;  // soft edge of rule 50, in grey levels; +4 per number

struct ScreenEffect {
  bool bActive = false;
  int nKind = 0;
  uint32_t dwStart = 0, dwTime = 0;
  int nWidth = 0, nHeight = 0;
  std::vector<uint32_t> from;  // the picture the effect starts from
  std::vector<uint8_t> mask;   // rule dissolves: grey level per frame pixel
  int nEdge = 0;
};

std::mutex g_mutex;
ScreenEffect g_fx;

void End() {
  g_fx.bActive = false;
  std::vector<uint32_t>().swap(g_fx.from);
  std::vector<uint8_t>().swap(g_fx.mask);
}

// Grey level of a pixel (an exact identity for grey pixels).
uint8_t Grey(uint32_t p) {
  uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

// Loads rule image n scaled (nearest) to w x h grey levels; false when none can be read.
bool LoadRule(uint32_t n, int w, int h, std::vector<uint8_t>* out, std::string* name) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "rule%03u", n);
  *name = stem;
  static const char* const kExt[] = {".png", ".tga", ".bmp", ".krx", ".jpg"};
  for (const char* ext : kExt) {
    image::Image img;
    image::ImageExtras ex;
    std::string base;
    image::LoadStatus st = image::LoadImageFile(std::string(stem) + ext, &img, &ex, &base);
    if (st == image::LoadStatus::kMissing) continue;
    *name = std::string(stem) + ext;
    if (st != image::LoadStatus::kOk || img.width <= 0 || img.height <= 0) return false;
    out->resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const uint32_t* src = img.pixels.data() + static_cast<size_t>(static_cast<int64_t>(y) * img.height / h) * img.width;
      uint8_t* dst = out->data() + static_cast<size_t>(y) * w;
      for (int x = 0; x < w; ++x) dst[x] = Grey(src[static_cast<int64_t>(x) * img.width / w]);
    }
    return true;
  }
  return false;
}

// Block averages of src (w x h) written to dst; k = block side.
void Pixelate(const uint32_t* src, uint32_t* dst, int w, int h, int k) {
  for (int by = 0; by < h; by += k) {
    int ey = std::min(by + k, h);
    for (int bx = 0; bx < w; bx += k) {
      int ex = std::min(bx + k, w);
      uint32_t r = 0, g = 0, b = 0, n = static_cast<uint32_t>((ey - by) * (ex - bx));
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x) {
          uint32_t p = src[static_cast<size_t>(y) * w + x];
          r += (p >> 16) & 255;
          g += (p >> 8) & 255;
          b += p & 255;
        }
      uint32_t avg = 0xFF000000u | ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
      for (int y = by; y < ey; ++y) std::fill(dst + static_cast<size_t>(y) * w + bx, dst + static_cast<size_t>(y) * w + ex, avg);
    }
  }
}

// frame (the live scene) becomes the effect's picture at progress w (0 < w < 256).
void Mix(uint32_t* f, int W, int H, uint32_t w) {
  const uint32_t* s = g_fx.from.data();
  size_t n = static_cast<size_t>(W) * H;
  switch (g_fx.nKind) {
    case kWipeLeft:
    case kWipeRight:
    case kWipeTop:
    case kWipeBottom: {
      bool across = g_fx.nKind <= kWipeRight;
      int side = across ? W : H;
      int edge = static_cast<int>(static_cast<int64_t>(side) * w / 256);  // lines of the live scene
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          int at = across ? x : y;
          bool live = (g_fx.nKind == kWipeLeft || g_fx.nKind == kWipeTop) ? at < edge : at >= side - edge;
          if (!live) f[static_cast<size_t>(y) * W + x] = s[static_cast<size_t>(y) * W + x];
        }
      return;
    }
    case kBlindsLeft:
    case kBlindsRight:
    case kBlindsTop:
    case kBlindsBottom: {
      bool across = g_fx.nKind <= kBlindsRight;
      int cut = static_cast<int>(kBlindSize * w / 256);
      bool forward = g_fx.nKind == kBlindsLeft || g_fx.nKind == kBlindsTop;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          int in = (across ? x : y) % kBlindSize;
          if (!forward) in = kBlindSize - 1 - in;
          if (in >= cut) f[static_cast<size_t>(y) * W + x] = s[static_cast<size_t>(y) * W + x];
        }
      return;
    }
    case kThroughBlack:
    case kThroughWhite: {
      uint32_t c = g_fx.nKind == kThroughBlack ? 0xFF000000u : 0xFFFFFFFFu;
      if (w < 128) {
        for (size_t i = 0; i < n; ++i) f[i] = Lerp256(s[i], c, w * 2);
      } else {
        for (size_t i = 0; i < n; ++i) f[i] = Lerp256(c, f[i], (w - 128) * 2);
      }
      return;
    }
    case kMosaic: {
      // Blocks grow over the old picture, then shrink over the new one.
      if (w < 128) {
        Pixelate(s, f, W, H, 1 + static_cast<int>(w * (kMosaicMax - 1) / 128));
      } else {
        std::vector<uint32_t> live(f, f + n);
        Pixelate(live.data(), f, W, H, 1 + static_cast<int>((256 - w) * (kMosaicMax - 1) / 128));
      }
      return;
    }
    default:
      break;
  }
  if (g_fx.nKind >= kRuleFirst && g_fx.nKind <= kRuleLast && !g_fx.mask.empty()) {
    // The threshold sweeps the grey levels (dark first) and a little beyond, so that the soft
    // edge has left the brightest pixels by the end.
    int e = g_fx.nEdge;
    int t = static_cast<int>(w * static_cast<uint32_t>(255 + e) / 256);
    uint32_t weight[256];
    for (int m = 0; m < 256; ++m) weight[m] = static_cast<uint32_t>(std::clamp((t - m) * 256 / e, 0, 256));
    const uint8_t* mask = g_fx.mask.data();
    for (size_t i = 0; i < n; ++i) f[i] = Lerp256(s[i], f[i], weight[mask[i]]);
    return;
  }
  for (size_t i = 0; i < n; ++i) f[i] = Lerp256(s[i], f[i], w);  // crossfade
}

}  // namespace

void ScreenEffectApply(FrameBuffer& frame) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_fx.bActive) return;
  if (!VelEffectEnableIs() || frame.width != g_fx.nWidth || frame.height != g_fx.nHeight ||
      frame.pixels.size() != g_fx.from.size()) {
    End();
    return;
  }
  uint32_t w = Progress256(g_fx.dwStart, g_fx.dwTime, VeltimeGetTime());
  if (w >= 256) {
    End();
    return;
  }
  Mix(frame.pixels.data(), frame.width, frame.height, w);
}

bool ScreenEffectActive() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_fx.bActive;
}

void EffectsReset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  End();
}

}  // namespace vel::effect

VEL_API int VelEffectEx(int effect, uint32_t time, uint32_t param, int reserved) {
  (void)reserved;
  using namespace vel::effect;
  // The presented picture changes hands under the render lock (taken before the effect's own
  // lock, in the compositor's order).
  std::lock_guard<std::recursive_mutex> render_lock(vel::RenderLock());
  std::lock_guard<std::mutex> lock(g_mutex);
  const vel::FrameBuffer& last = vel::LastPresented();
  const vel::FrameBuffer& live = vel::Frame();
  bool sized = last.width > 0 && last.height > 0 && last.width == live.width && last.height == live.height &&
               last.pixels.size() == static_cast<size_t>(last.width) * last.height;
  if (effect == kCut || time == 0 || !VelEffectEnableIs() || !sized) {
    End();
    return 0;
  }
  int kind = effect;
  bool known = (effect >= kCrossfade && effect <= kMosaic) || (effect >= kRuleFirst && effect <= kRuleLast);
  if (!known) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) VelDebugPrintf(16, 0, "VelEffectEx: effect %d drawn as a crossfade", effect);
    kind = kCrossfade;
  }
  g_fx.mask.clear();
  if (kind >= kRuleFirst && kind <= kRuleLast) {
    std::string name;
    if (LoadRule(param, last.width, last.height, &g_fx.mask, &name)) {
      g_fx.nEdge = kRuleEdgeBase + (kind - kRuleFirst) * 4;
    } else {
      VelDebugPrintf(0, 0, "VelEffectEx: rule image %s could not be loaded; crossfading", name.c_str());
      g_fx.mask.clear();
      kind = kCrossfade;
    }
  }
  g_fx.bActive = true;
  g_fx.nKind = kind;
  g_fx.dwStart = VeltimeGetTime();
  g_fx.dwTime = time;
  g_fx.nWidth = last.width;
  g_fx.nHeight = last.height;
  g_fx.from = last.pixels;
  return 1;
}

VEL_API int VelEffectIs() {
  using namespace vel::effect;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_fx.bActive) return 0;
  if (!VelEffectEnableIs() || Progress256(g_fx.dwStart, g_fx.dwTime, VeltimeGetTime()) >= 256) {
    End();
    return 0;
  }
  return 1;
}
