// VelSpriteInfo: the 352-byte description saved with layers and buttons. Word layout in
// <vel/sprite.h>. SetInfo checks every field, since the record comes from save files.
#include <cmath>
#include <cstring>

#include "vel/render/sprite.h"

namespace vel::video {
void InfoWordsFill(uint32_t h, uint32_t* w);
void InfoWordsApply(uint32_t h, const uint32_t* w);
}  // namespace vel::video

using vel::render::Sprite;
using vel::render::Sprites;

namespace {

// These are positions in the saved record, so renumbering one would misread existing saves. Word
// 87 is the last of the 88 that fill 352 bytes.
enum : int {
  kShown = 0, kColor = 1, kX = 2, kY = 3, kZ = 4, kOffX = 5, kOffY = 6, kImageW = 7, kImageH = 8,
  kDisplayW = 9, kDisplayH = 10, kCenterX = 11, kCenterY = 12, kPriority = 13, kScale = 14,
  kRotX = 15, kRotY = 16, kRotZ = 17, kMode = 18, kRectL = 19, kRectT = 20, kRectR = 21, kRectB = 22,
  kStrideW = 23, kStrideH = 24, kFilters = 25, kMosaic = 26, kKind = 27, kStrideSet = 28, kVersion = 86,
  kUser = 87,
};

// Two values at this limit add up to 33554432, so sums such as left + width stay far inside an
// int.
constexpr int kCoordLimit = 1 << 24;
constexpr float kPosLimit = 1e7f;

// Floats travel as their raw bits, 1.0 as 0x3F800000; a numeric cast would lose the fraction.
uint32_t FloatWord(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float WordFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
int32_t Int(uint32_t u) { return static_cast<int32_t>(u); }

// A float field from a file: finite and not absurd, else refused with a log line.
bool GoodFloat(const VelSpriteInfo& in, int word, float limit, float* out) {
  float f = WordFloat(in.dwWord[word]);
  // The finite test is needed besides the limit: every comparison with NaN is false, so NaN would
  // pass the second check. On refusal *out is left alone and the caller keeps the sprite's old
  // value.
  if (!std::isfinite(f) || std::fabs(f) > limit) {
    VelDebugPrintf(0, 0, "sprite info: word %d out of range, ignored", word);
    return false;
  }
  *out = f;
  return true;
}

// Both bounds are inclusive. A refused field is logged and skipped, and the rest of the record
// still applies.
bool GoodInt(const VelSpriteInfo& in, int word, int lo, int hi, int* out) {
  int v = Int(in.dwWord[word]);
  if (v < lo || v > hi) {
    VelDebugPrintf(0, 0, "sprite info: word %d = %d out of range, ignored", word, v);
    return false;
  }
  *out = v;
  return true;
}

}  // namespace

VEL_API int VelSpriteGetInfo(VelHandle sprite, VelSpriteInfo* out) {
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  if (out == nullptr) return 0;
  // Built in a zeroed local and handed over in one assignment, so words that nothing sets read as
  // 0.
  VelSpriteInfo in{};
  uint32_t* w = in.dwWord;
  w[kShown] = s->bVisible ? 1 : 0;
  w[kColor] = s->dwColor;
  w[kX] = FloatWord(s->fX);
  w[kY] = FloatWord(s->fY);
  w[kZ] = FloatWord(s->fZ);
  w[kOffX] = FloatWord(s->fOffX);
  w[kOffY] = FloatWord(s->fOffY);
  // The image size here and the kind in word 27 describe the sprite; SetInfo does not take them
  // back from the record.
  w[kImageW] = static_cast<uint32_t>(s->nImageW);
  w[kImageH] = static_cast<uint32_t>(s->nImageH);
  w[kDisplayW] = static_cast<uint32_t>(s->DisplayW());
  w[kDisplayH] = static_cast<uint32_t>(s->DisplayH());
  w[kCenterX] = static_cast<uint32_t>(s->nCenterX);
  w[kCenterY] = static_cast<uint32_t>(s->nCenterY);
  w[kPriority] = static_cast<uint32_t>(s->nPriority);
  w[kScale] = FloatWord(s->fScale);
  w[kRotX] = FloatWord(s->fRotX);
  w[kRotY] = FloatWord(s->fRotY);
  w[kRotZ] = FloatWord(s->fRotZ);
  w[kMode] = static_cast<uint32_t>(s->nMode);
  w[kRectL] = static_cast<uint32_t>(s->rcSource.left);
  w[kRectT] = static_cast<uint32_t>(s->rcSource.top);
  w[kRectR] = static_cast<uint32_t>(s->rcSource.right);
  w[kRectB] = static_cast<uint32_t>(s->rcSource.bottom);
  w[kStrideW] = s->bStrideSet ? static_cast<uint32_t>(s->nStrideW) : 0;
  w[kStrideH] = s->bStrideSet ? static_cast<uint32_t>(s->nStrideH) : 0;
  w[kStrideSet] = s->bStrideSet ? 1 : 0;  // a stride of 0 x 0 is a stride too
  w[kFilters] = s->dwFilters;
  w[kMosaic] = s->dwMosaic;
  w[kKind] = static_cast<uint32_t>(s->nKind);
  w[kVersion] = VEL_SPRITE_INFO_VERSION;
  w[kUser] = s->dwUser;
  vel::video::InfoWordsFill(sprite, w);  // a movie's mark and loop points
  *out = in;
  return 1;
}

// Returns 1 once the sprite and record exist, even when single fields were refused, so success
// does not mean every word was applied.
VEL_API int VelSpriteSetInfo(VelHandle sprite, const VelSpriteInfo* info) {
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  if (info == nullptr) return 0;
  const VelSpriteInfo& in = *info;
  const uint32_t* w = in.dwWord;
  // Version 0 marks a record holding only the shared words: shown, colour, x, y, priority, scale,
  // rotation, mode, user word and display size. The other fields then keep their present values.
  bool full = w[kVersion] != 0;
  if (full && w[kVersion] != VEL_SPRITE_INFO_VERSION) {
    // A newer layout: take only the words every layout shares.
    VelDebugPrintf(16, 0, "sprite info: layout %u read as the program's words only", w[kVersion]);
    full = false;
  }

  s->bVisible = w[kShown] != 0;
  s->dwColor = w[kColor];
  float f;
  if (GoodFloat(in, kX, kPosLimit, &f)) s->fX = f;
  if (GoodFloat(in, kY, kPosLimit, &f)) s->fY = f;
  // Taken unchecked, as are the colour and the user word: no bit pattern is refused for them.
  s->nPriority = Int(w[kPriority]);
  if (GoodFloat(in, kScale, 1000.0f, &f)) s->fScale = f;
  if (GoodFloat(in, kRotX, 1e6f, &f)) s->fRotX = f;
  if (GoodFloat(in, kRotY, 1e6f, &f)) s->fRotY = f;
  if (GoodFloat(in, kRotZ, 1e6f, &f)) s->fRotZ = f;
  int v;
  if (GoodInt(in, kMode, 0, 5, &v)) s->nMode = v;
  s->dwUser = w[kUser];

  if (full) {
    if (GoodFloat(in, kZ, kPosLimit, &f)) s->fZ = f;
    if (GoodFloat(in, kOffX, kPosLimit, &f)) s->fOffX = f;
    if (GoodFloat(in, kOffY, kPosLimit, &f)) s->fOffY = f;
    int cx, cy;
    // The centre changes as a pair or not at all, so a bad y never leaves a new x beside an old y.
    if (GoodInt(in, kCenterX, -kCoordLimit, kCoordLimit, &cx) && GoodInt(in, kCenterY, -kCoordLimit, kCoordLimit, &cy)) {
      s->nCenterX = cx;
      s->nCenterY = cy;
    }
    VelRect r{Int(w[kRectL]), Int(w[kRectT]), Int(w[kRectR]), Int(w[kRectB])};
    // Testing the low sides against the lower limit and the high sides against the upper one is
    // enough, because the order test then holds all four in range. An empty rect passes.
    if (r.left < -kCoordLimit || r.top < -kCoordLimit || r.right > kCoordLimit || r.bottom > kCoordLimit ||
        r.right < r.left || r.bottom < r.top) {
      VelDebugPrintf(0, 0, "sprite info: rect %d,%d,%d,%d out of range, ignored", r.left, r.top, r.right, r.bottom);
    } else {
      s->rcSource = r;
    }
    int sw, sh, set;
    // Negative strides are accepted. The three words stand or fall together, so the flag never
    // changes without its sizes.
    if (GoodInt(in, kStrideW, -kCoordLimit, kCoordLimit, &sw) && GoodInt(in, kStrideH, -kCoordLimit, kCoordLimit, &sh) &&
        GoodInt(in, kStrideSet, 0, 1, &set)) {
      // Records written before word 28 carried the flag hold a stride when either word is set.
      s->bStrideSet = set == 1 || sw != 0 || sh != 0;
      s->nStrideW = sw;
      s->nStrideH = sh;
    }
    // Only bits 1 to 4 of the filters and 1 to 8 of the mosaic are kept. Filters 0x23 become 0x02
    // with a log line; the known bits still apply.
    uint32_t filters = w[kFilters] & 0x1Eu, mosaic = w[kMosaic] & 0x1FEu;
    if (filters != w[kFilters] || mosaic != w[kMosaic])
      VelDebugPrintf(0, 0, "sprite info: unknown options %08X/%08X dropped", w[kFilters], w[kMosaic]);
    s->dwFilters = filters;
    s->dwMosaic = mosaic;
  }

  // Display size: callers resize the sprite by writing words 9 and 10.
  int dw = Int(w[kDisplayW]), dh = Int(w[kDisplayH]);
  // Runs after the rect was applied, so the comparison is with the new rect and an unedited record
  // changes nothing. Where the words disagree, the display size wins over the rect's right and
  // bottom.
  if (dw != s->DisplayW() || dh != s->DisplayH()) {
    if (dw < 0 || dh < 0 || dw > kCoordLimit || dh > kCoordLimit) {
      VelDebugPrintf(0, 0, "sprite info: display size %d x %d out of range, ignored", dw, dh);
    } else {
      // Left and top stay put: left 10 with a width of 50 gives right 60.
      s->rcSource.right = s->rcSource.left + dw;
      s->rcSource.bottom = s->rcSource.top + dh;
    }
  }
  // Passed on only for a full record, since words of an unknown or zero layout cannot be read as
  // movie settings.
  if (full) vel::video::InfoWordsApply(sprite, w);
  return 1;
}
