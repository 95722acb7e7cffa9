// The sprite quad (shared with the compositor), hit tests, the foreground query and the
// sprite-to-sprite copy.
#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <vel/button.h>
#include "vel/core/internal.h"
#include "vel/render/sprite.h"
#include "vel/filter/filter_internal.h"
#include "vel/render/sprite_quad.h"

namespace vel::render {

namespace {
constexpr double kPi = 3.14159265358979323846;
bool IsWhole(float deg) { return std::fmod(deg, 360.0f) == 0.0f; }
}  // namespace

void SpriteQuadOf(const Sprite& s, int frame_w, int frame_h, int ex, int ey, SpriteQuad* q) {
  const VelRect& r = s.rcSource;
  double X0 = static_cast<double>(s.fX) + s.fOffX, Y0 = static_cast<double>(s.fY) + s.fOffY;
  q->simple = s.fScale == 1.0f && IsWhole(s.fRotX) && IsWhole(s.fRotY) && IsWhole(s.fRotZ);
  q->ox = std::floor(X0);
  q->oy = std::floor(Y0);
  if (q->simple) return;
  // Source point (u, v) of the rect -> a = s (u - pivot), b likewise; rotated by
  // Rx Ry Rz; seen in perspective from a camera at distance D in front of the pivot.
  double px = (r.right - r.left) / 2.0 + s.nCenterX, py = (r.bottom - r.top) / 2.0 + s.nCenterY;
  double sc = s.fScale;
  double ax = s.fRotX * kPi / 180, ay = s.fRotY * kPi / 180, az = s.fRotZ * kPi / 180;
  double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  double cz = std::cos(az), sz = std::sin(az);
  // Columns 0 and 1 of R = Rx * Ry * Rz (the plane's z is 0).
  double R00 = cy * cz, R01 = -cy * sz;
  double R10 = sx * sy * cz + cx * sz, R11 = -sx * sy * sz + cx * cz;
  double R20 = -cx * sy * cz + sx * sz, R21 = cx * sy * sz + sx * cz;
  double D = std::max(frame_w, frame_h);
  double Psx = X0 + px, Psy = Y0 + py;
  // M maps (a, b, 1) to the screen (homogeneous).
  double M[3][3] = {{R00 + Psx * R20 / D, R01 + Psx * R21 / D, Psx},
                    {R10 + Psy * R20 / D, R11 + Psy * R21 / D, Psy},
                    {R20 / D, R21 / D, 1}};
  // (a, b, 1) = S (p + ex, q + ey, 1).
  double S[3][3] = {{sc, 0, sc * (ex - px)}, {0, sc, sc * (ey - py)}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q->m[i][j] = M[i][0] * S[0][j] + M[i][1] * S[1][j] + M[i][2] * S[2][j];
}

bool SpriteQuadHit(const Sprite& s, int frame_w, int frame_h, double x, double y) {
  int w = s.DisplayW(), h = s.DisplayH();
  if (w <= 0 || h <= 0) return false;
  SpriteQuad q;
  SpriteQuadOf(s, frame_w, frame_h, 0, 0, &q);
  double u, v;
  if (q.simple) {
    u = x - q.ox;
    v = y - q.oy;
  } else {
    const double(*m)[3] = q.m;
    // The compositor does not draw a quad with a corner behind the camera: nor does it hit.
    const double corners[4][2] = {{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}};
    for (const auto& c : corners)
      if (m[2][0] * c[0] + m[2][1] * c[1] + m[2][2] < 0.05) return false;
    // Solve m (u, v, 1) ~ (x, y, 1): two linear equations in u and v.
    double a00 = m[0][0] - x * m[2][0], a01 = m[0][1] - x * m[2][1], b0 = x * m[2][2] - m[0][2];
    double a10 = m[1][0] - y * m[2][0], a11 = m[1][1] - y * m[2][1], b1 = y * m[2][2] - m[1][2];
    double det = a00 * a11 - a01 * a10;
    if (std::fabs(det) < 1e-12) return false;  // seen edge-on
    u = (b0 * a11 - a01 * b1) / det;
    v = (a00 * b1 - b0 * a10) / det;
  }
  return u >= 0 && v >= 0 && u < w && v < h;
}

// Nearer the viewer first: lower priority, then the later-created sprite (the reverse of the
// compositor's drawing order).
bool NearerThan(const Sprite& a, const Sprite& b) {
  if (a.nPriority != b.nPriority) return a.nPriority < b.nPriority;
  return a.qwSerial > b.qwSerial;
}

}  // namespace vel::render

using vel::render::Sprite;
using vel::render::Sprites;

VEL_API int VelSpriteHit(VelHandle sprite, int x, int y, int flags) {
  (void)flags;
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  if (!s->bVisible) return 0;
  const vel::FrameBuffer& f = vel::Frame();
  // The pixel's centre, where the compositor samples it.
  return vel::render::SpriteQuadHit(*s, f.width, f.height, x + 0.5, y + 0.5) ? 1 : 0;
}

VEL_API VelHandle VelSpriteGetForeground(int x, int y, int flags) {
  (void)flags;
  const vel::FrameBuffer& f = vel::Frame();
  VelHandle best = 0;
  std::shared_ptr<Sprite> best_s;
  for (uint32_t h : Sprites().Handles()) {
    std::shared_ptr<Sprite> s = Sprites().Get(h);
    // Only what the compositor draws can be in front.
    if (s == nullptr || !s->bVisible || s->pixels.empty() || s->nKind == VEL_SPRITE_INFO) continue;
    if ((s->dwColor >> 24) == 0) continue;
    if (best_s && !vel::render::NearerThan(*s, *best_s)) continue;
    if (!vel::render::SpriteQuadHit(*s, f.width, f.height, x + 0.5, y + 0.5)) continue;
    best = h;
    best_s = std::move(s);
  }
  return best;
}

VEL_API int VelCopySpriteToSpriteRGB(VelHandle dst, int dx, int dy, VelHandle src, int sx, int sy, int w, int h) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  const vel::filter::Clip c = vel::filter::ClipBoxes(dx, dy, w, h, sx, sy, s->nImageW, s->nImageH, d->nImageW, d->nImageH);
  if (c.Empty()) return 1;
  const int64_t row = c.x1 - c.x0;
  // memmove row by row, in the order that reads each source row before it is overwritten.
  const bool up = d == s && c.oy > 0;
  for (int64_t i = 0; i < c.y1 - c.y0; ++i) {
    const int64_t y = up ? c.y1 - 1 - i : c.y0 + i;
    std::memmove(d->pixels.data() + (y + c.oy) * d->nImageW + c.x0 + c.ox,
                 s->pixels.data() + y * s->nImageW + c.x0, size_t(row) * 4);
  }
  d->Touch();
  return 1;
}
