// The default reveal sweep and its apply step. Both loops are clipped to the locked sprite:
// the planes are up to 11 pixels wider than it.
#include "text/text_reveal.h"

#include <algorithm>

#include "engine/engine_context.h"

void TextRevealPrepare(EngineContext* ctx, VelHandle sprite, TextRevealMask* mask) {
  if (ctx->words.dwSceneSkip || ctx->words.dwHistorySkip) return;
  if (mask->lpAlpha == nullptr || mask->lpIndex == nullptr) return;
  int lw = 0, lh = 0;
  uint32_t* px = VelSpriteLock(sprite, &lw, &lh);
  if (px == nullptr) return;
  const int32_t stride = mask->nStride;
  const int32_t cols = std::min<int32_t>(stride, lw);
  const int32_t rows = std::min<int32_t>(mask->nRows, lh);
  const int32_t lineHeight = std::max<int32_t>(1, mask->nLineHeight);
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t base = static_cast<uint32_t>(y / lineHeight) * static_cast<uint32_t>(stride);
    uint32_t* row = px + static_cast<size_t>(y) * lw;
    uint8_t* alpha = mask->lpAlpha + static_cast<size_t>(y) * stride;
    uint32_t* index = mask->lpIndex + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < cols; ++x) {
      alpha[x] = static_cast<uint8_t>(row[x] >> 24);
      row[x] &= 0x00FFFFFFu;
      index[x] = base + static_cast<uint32_t>(x);
    }
  }
  VelSpriteUnlock(sprite);
  mask->bReady = 1;
}

void TextRevealApply(VelHandle sprite, const TextRevealMask* mask, int32_t t) {
  if (!mask->bReady || mask->lpAlpha == nullptr || mask->lpIndex == nullptr) return;
  int lw = 0, lh = 0;
  uint32_t* px = VelSpriteLock(sprite, &lw, &lh);
  if (px == nullptr) return;
  if (t > 0) {
    const uint32_t hi = static_cast<uint32_t>(t);
    const uint32_t lo = t > kRevealEdge ? hi - kRevealEdge : 0;
    // The edge's ramp: (lo - i + 64) runs 64..1 over lo <= i < t; fade off gives the saved alpha.
    const uint32_t rampBase = lo + kRevealEdge;
    const bool fade = TextRevealMode.bRevealFade != 0;
    const int32_t stride = mask->nStride;
    const int32_t cols = std::min<int32_t>(stride, lw);
    const int32_t rows = std::min<int32_t>(mask->nRows, lh);
    for (int32_t y = 0; y < rows; ++y) {
      uint32_t* row = px + static_cast<size_t>(y) * lw;
      const uint8_t* alpha = mask->lpAlpha + static_cast<size_t>(y) * stride;
      const uint32_t* index = mask->lpIndex + static_cast<size_t>(y) * stride;
      // Branch-free so the loop vectorises: every pixel picks its alpha from three choices.
      if (fade) {
        for (int32_t x = 0; x < cols; ++x) {
          const uint32_t i = index[x];
          const uint32_t saved = alpha[x];
          const uint32_t ramp = i >= lo ? (((rampBase - i) * saved * 4) >> 8) : saved;
          const uint32_t p = row[x];
          row[x] = i < hi ? (p & 0x00FFFFFFu) | (ramp << 24) : p;
        }
      } else {
        for (int32_t x = 0; x < cols; ++x) {
          const uint32_t p = row[x];
          row[x] = index[x] < hi ? (p & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha[x]) << 24) : p;
        }
      }
    }
  }
  VelSpriteUnlock(sprite);
}
