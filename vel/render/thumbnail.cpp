// Screen thumbnails: the last presented frame box-filtered down (or up) to the thumbnail size,
// optionally as a mosaic. A skip takes a save point per line, many per frame, so the result is
// kept per presented frame, size and block.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <vel/sprite.h>

#include "vel/core/internal.h"

namespace {

struct ThumbnailCache {
  bool bValid = false;
  uint32_t nSerial = 0;  // the presented frame `filtered` shows
  int nWidth = 0, nHeight = 0;
  std::vector<uint32_t> filtered;  // box-filtered, before any mosaic
  // Frames presented since, and the frame area they changed: only the cells over it are
  // filtered again (a skip takes a save point per line, and a line changes the window only).
  uint32_t nSeen = 0;
  bool bPending = false;
  vel::FrameRect pending{};
  // What was handed out last: `filtered` at that serial, with that mosaic block.
  bool bOutValid = false;
  uint32_t nOutSerial = 0;
  int nBlock = 0;
  std::vector<uint32_t> pixels;
};
ThumbnailCache g_cache;

inline uint32_t Rounded(uint64_t sum, uint64_t count) { return static_cast<uint32_t>((sum + count / 2) / count); }

inline uint32_t Pack(uint64_t r, uint64_t g, uint64_t b, uint64_t count) {
  return 0xFF000000u | Rounded(r, count) << 16 | Rounded(g, count) << 8 | Rounded(b, count);
}

// Cell i of n over a source extent: [i * extent / n, max(that + 1, (i + 1) * extent / n)).
inline void Cell(int i, int n, int extent, int* from, int* to) {
  *from = static_cast<int>(static_cast<int64_t>(i) * extent / n);
  *to = std::max(*from + 1, static_cast<int>(static_cast<int64_t>(i + 1) * extent / n));
}

// Sums of rows [from, to) per column of [cx0, cx1) (at most 256 rows): red and blue packed in
// one word, indexed by column.
void ColumnSums(const uint32_t* src, int sw, int from, int to, int cx0, int cx1, uint32_t* __restrict rb,
                uint32_t* __restrict g) {
  const uint32_t* __restrict row = src + static_cast<size_t>(from) * sw;
  for (int x = cx0; x < cx1; ++x) {
    rb[x] = row[x] & 0x00FF00FFu;
    g[x] = (row[x] >> 8) & 0xFFu;
  }
  for (int sy = from + 1; sy < to; ++sy) {
    row = src + static_cast<size_t>(sy) * sw;
    for (int x = cx0; x < cx1; ++x) {
      rb[x] += row[x] & 0x00FF00FFu;
      g[x] += (row[x] >> 8) & 0xFFu;
    }
  }
}

// Output cells [o0, o1) of n whose source cells reach into [a, b) of the extent.
void CellsOver(int n, int extent, int a, int b, int* o0, int* o1) {
  *o0 = n;
  *o1 = 0;
  for (int i = 0; i < n; ++i) {
    int from, to;
    Cell(i, n, extent, &from, &to);
    if (to > a && from < b) {
      *o0 = std::min(*o0, i);
      *o1 = i + 1;
    }
  }
}

// Output pixels [ox0, ox1) x [oy0, oy1) of the box filter. Column sums first (a straight pass
// over each source row, which vectorises), then each output pixel adds up its columns. Red and
// blue share a 32-bit word while each sum fits 16 bits, so the rows go in runs of at most 256
// before the sums move to 64-bit totals.
void BoxFilter(const uint32_t* src, int sw, int sh, uint32_t* dst, int w, int h, int ox0, int ox1, int oy0, int oy1) {
  std::vector<int> x0(w), x1(w);
  for (int x = 0; x < w; ++x) Cell(x, w, sw, &x0[x], &x1[x]);
  int widest = 1;
  for (int x = 0; x < w; ++x) widest = std::max(widest, x1[x] - x0[x]);
  if (ox0 >= ox1 || oy0 >= oy1) return;
  const int cx0 = x0[ox0], cx1 = x1[ox1 - 1];
  std::vector<uint32_t> rb(sw), g(sw);
  std::vector<uint64_t> tr, tg, tb;
  for (int y = oy0; y < oy1; ++y) {
    int y0, y1;
    Cell(y, h, sh, &y0, &y1);
    uint32_t* out = dst + static_cast<size_t>(y) * w;
    const uint64_t rows = static_cast<uint64_t>(y1 - y0);
    if (rows * static_cast<uint64_t>(widest) <= 256) {
      // The usual case: a whole cell's red and blue sums still fit 16 bits each.
      ColumnSums(src, sw, y0, y1, cx0, cx1, rb.data(), g.data());
      for (int x = ox0; x < ox1; ++x) {
        uint32_t srb = 0, sg = 0;
        for (int c = x0[x]; c < x1[x]; ++c) {
          srb += rb[c];
          sg += g[c];
        }
        out[x] = Pack(srb >> 16, sg, srb & 0xFFFFu, rows * static_cast<uint64_t>(x1[x] - x0[x]));
      }
      continue;
    }
    tr.assign(sw, 0);
    tg.assign(sw, 0);
    tb.assign(sw, 0);
    for (int from = y0; from < y1; from += 256) {
      const int to = std::min(y1, from + 256);
      ColumnSums(src, sw, from, to, cx0, cx1, rb.data(), g.data());
      for (int x = cx0; x < cx1; ++x) {
        tr[x] += rb[x] >> 16;
        tb[x] += rb[x] & 0xFFFFu;
        tg[x] += g[x];
      }
    }
    for (int x = ox0; x < ox1; ++x) {
      uint64_t r = 0, gg = 0, b = 0;
      for (int c = x0[x]; c < x1[x]; ++c) {
        r += tr[c];
        gg += tg[c];
        b += tb[c];
      }
      out[x] = Pack(r, gg, b, rows * static_cast<uint64_t>(x1[x] - x0[x]));
    }
  }
}

void Mosaic(uint32_t* px, int w, int h, int block) {
  for (int by = 0; by < h; by += block) {
    const int ey = std::min(h, by + block);
    for (int bx = 0; bx < w; bx += block) {
      const int ex = std::min(w, bx + block);
      uint64_t r = 0, g = 0, b = 0;
      for (int y = by; y < ey; ++y)
        for (int x = bx; x < ex; ++x) {
          const uint32_t p = px[static_cast<size_t>(y) * w + x];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
        }
      const uint32_t v = Pack(r, g, b, static_cast<uint64_t>(ey - by) * (ex - bx));
      for (int y = by; y < ey; ++y) std::fill(px + static_cast<size_t>(y) * w + bx, px + static_cast<size_t>(y) * w + ex, v);
    }
  }
}

int Thumbnail(void* dst, size_t bytes, int w, int h, int block) {
  if (dst == nullptr || w <= 0 || h <= 0) return 0;
  const uint64_t need = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u;
  if (bytes < need) return 0;
  if (block < 2) block = 0;
  std::lock_guard<std::recursive_mutex> lock(vel::RenderLock());
  const vel::FrameBuffer& f = vel::LastPresented();
  const bool empty = f.pixels.empty() || f.width <= 0 || f.height <= 0;
  ThumbnailCache& c = g_cache;
  if (empty) {
    uint32_t* out = static_cast<uint32_t*>(dst);
    std::fill(out, out + need / 4, 0xFF000000u);
    return 1;
  }
  const uint32_t serial = vel::PresentedSerial();
  if (!(c.bValid && c.nWidth == w && c.nHeight == h && c.nSeen == serial)) {
    c.bValid = false;
    c.filtered.resize(need / 4);
    BoxFilter(f.pixels.data(), f.width, f.height, c.filtered.data(), w, h, 0, w, 0, h);
    c.bValid = true;
    c.nSerial = c.nSeen = serial;
    c.bPending = false;
    c.nWidth = w;
    c.nHeight = h;
    c.bOutValid = false;
  } else if (c.bPending) {
    int ox0, ox1, oy0, oy1;
    CellsOver(w, f.width, c.pending.x0, c.pending.x1, &ox0, &ox1);
    CellsOver(h, f.height, c.pending.y0, c.pending.y1, &oy0, &oy1);
    BoxFilter(f.pixels.data(), f.width, f.height, c.filtered.data(), w, h, ox0, ox1, oy0, oy1);
    c.nSerial = serial;
    c.bPending = false;
  }
  if (block == 0) {
    // Unchanged by a mosaic: straight from the filtered copy.
    std::memcpy(dst, c.filtered.data(), need);
    return 1;
  }
  if (!(c.bOutValid && c.nOutSerial == c.nSerial && c.nBlock == block)) {
    c.pixels = c.filtered;
    if (block) Mosaic(c.pixels.data(), w, h, block);
    c.bOutValid = true;
    c.nOutSerial = c.nSerial;
    c.nBlock = block;
  }
  std::memcpy(dst, c.pixels.data(), need);
  return 1;
}

// A thumbnail of a straight-alpha picture: each pixel over opaque black first, then the same
// filter (and mosaic) as the screen's. Pure: any thread.
int ThumbnailOfPicture(void* dst, size_t bytes, int w, int h, const uint32_t* src, int sw, int sh, int block) {
  if (dst == nullptr || src == nullptr || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return 0;
  const uint64_t need = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u;
  if (bytes < need) return 0;
  std::vector<uint32_t> opaque(static_cast<size_t>(sw) * static_cast<size_t>(sh));
  for (size_t i = 0; i < opaque.size(); ++i) {
    const uint32_t p = src[i], a = p >> 24;
    auto over_black = [a](uint32_t c) { return (c * a + 127) / 255; };
    opaque[i] = 0xFF000000u | over_black((p >> 16) & 0xFF) << 16 | over_black((p >> 8) & 0xFF) << 8 | over_black(p & 0xFF);
  }
  uint32_t* out = static_cast<uint32_t*>(dst);
  BoxFilter(opaque.data(), sw, sh, out, w, h, 0, w, 0, h);
  if (block >= 2) Mosaic(out, w, h, block);
  return 1;
}

}  // namespace

VEL_API int VelThumbnailCreateEx(void* dst, size_t bytes, int width, int height, const void* src, int src_width,
                                 int src_height) {
  return ThumbnailOfPicture(dst, bytes, width, height, static_cast<const uint32_t*>(src), src_width, src_height, 0);
}

VEL_API int VelThumbnailCreateMosaicEx(void* dst, size_t bytes, int width, int height, const void* src, int src_width,
                                       int src_height, int block) {
  return ThumbnailOfPicture(dst, bytes, width, height, static_cast<const uint32_t*>(src), src_width, src_height, block);
}
namespace vel {
// A frame was presented with these boxes changed (under the render lock).
void ThumbnailNoteChanged(const std::vector<FrameRect>& rects, uint32_t serial) {
  ThumbnailCache& c = g_cache;
  if (!c.bValid) return;
  if (serial != c.nSeen + 1) {  // a frame went by unseen
    c.bValid = false;
    return;
  }
  c.nSeen = serial;
  for (const FrameRect& r : rects) {
    if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
    c.pending = c.bPending ? FrameRect{std::min(c.pending.x0, r.x0), std::min(c.pending.y0, r.y0), std::max(c.pending.x1, r.x1),
                                       std::max(c.pending.y1, r.y1)}
                           : r;
    c.bPending = true;
  }
}
}  // namespace vel

VEL_API int VelThumbnailCreate(void* dst, size_t bytes, int width, int height) {
  return Thumbnail(dst, bytes, width, height, 0);
}

VEL_API int VelThumbnailCreateMosaic(void* dst, size_t bytes, int width, int height, int block) {
  return Thumbnail(dst, bytes, width, height, block);
}
