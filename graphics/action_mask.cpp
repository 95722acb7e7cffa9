// The mask transitions: the source image is copied into the target sprite, whose alpha then
// follows a grey mask (dark mask pixels last to appear, first to stay). Every walk covers only
// the part all locked images share, each with its own pitch, and does nothing on a handle of 0
// or an image without pixels (info sprites, a sprite released meanwhile).
#include <algorithm>

#include "graphics/action_mask.h"
#include "graphics/action_sections.h"
#include "graphics/graph_object.h"
#include "text/current_line.h"
#include <vel/vel.h>

namespace {

// Drives a mask transition between a source, a mask and a target sprite. MaskCreate resolves the
// image numbers and copies the source into the target once; MaskRun then rewrites the target's
// alpha from the elapsed time, and MaskFinish writes either the final picture or the current step.
// The sprites are looked up again by index on each step. Locked holds a pixel lock for its scope,
// so an early return still unlocks.
struct Locked {
  VelHandle h = 0;
  uint32_t* px = nullptr;
  int w = 0, h_px = 0;
  explicit Locked(VelHandle sprite) : h(sprite) {
    if (h != 0) px = VelSpriteLock(h, &w, &h_px);
    if (px == nullptr) w = h_px = 0;
  }
  ~Locked() {
    if (px != nullptr) VelSpriteUnlock(h);
  }
  // A copy would unlock the same sprite a second time when destroyed.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

VelHandle HandleOf(int32_t index) {
  const GraphObject* o = AdvGraphObjectGet(index);
  return o != nullptr ? o->hSprite : 0;
}

// Source into target over the shared size; alpha cleared unless `whole`.
void CopyInto(VelHandle from, VelHandle to, bool whole) {
  Locked src(from), dst(to);
  if (src.px == nullptr || dst.px == nullptr) return;
  const int w = std::min(src.w, dst.w), h = std::min(src.h_px, dst.h_px);
  const uint32_t keep = whole ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = src.px + static_cast<size_t>(y) * src.w;
    uint32_t* d = dst.px + static_cast<size_t>(y) * dst.w;
    for (int x = 0; x < w; ++x) d[x] = s[x] & keep;
  }
}

void MaskStep(const ActionMaskState& s) {
  const VelHandle from = HandleOf(s.nFrom), mask = HandleOf(s.nMask), to = HandleOf(s.nTo);
  if (from == 0 || mask == 0 || to == 0) return;
  // The factor stays within 0..1, so the threshold fits a byte.
  const float u = action_section::LinearFactor(action_section::Elapsed(s.dwStart), s.dwTime);
  const uint8_t thr = static_cast<uint8_t>(ActionFloatToInt(u * 255.0f));
  uint8_t weights[256];
  ActionMaskWeights(thr, weights);
  Locked src(from), msk(mask), dst(to);
  if (src.px == nullptr || msk.px == nullptr || dst.px == nullptr) return;
  ActionMaskApply(src.px, src.w, msk.px, msk.w, dst.px, dst.w, std::min({src.w, msk.w, dst.w}),
                  std::min({src.h_px, msk.h_px, dst.h_px}), weights, s.bOut != 0);
}

bool Present(EngineContext* ctx, int32_t index, const char* which) {
  const GraphObject* o = AdvGraphObjectGet(index);
  if (o != nullptr && o->hSprite != 0) return true;
  VelDebugPrintf(0, 0, "action_set_mask not [%s] Image", which);
  AdvCurrentLinePrint(ctx);
  return false;
}

}  // namespace

void ActionMaskWeights(uint8_t thr, uint8_t weights[256]) {
  // For thr = 100 the edge is 131: m = 99 weighs 32, 100 weighs 31, 130 weighs 1 and 131 weighs 0.
  // At thr = 255, m = 255 still weighs 0, so fully black mask pixels only change with the copy in
  // MaskFinish.
  const int edge = std::min(255, thr + 31);
  for (int m = 0; m < 256; ++m) weights[m] = m < thr ? 32 : (m < edge ? static_cast<uint8_t>(edge - m) : 0);
}

void ActionMaskApply(const uint32_t* src, int src_pitch, const uint32_t* mask, int mask_pitch, uint32_t* dst,
                     int dst_pitch, int w, int h, const uint8_t weights[256], bool out) {
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = src + static_cast<size_t>(y) * src_pitch;
    const uint32_t* m = mask + static_cast<size_t>(y) * mask_pitch;
    uint32_t* d = dst + static_cast<size_t>(y) * dst_pitch;
    for (int x = 0; x < w; ++x) {
      const uint32_t sa = s[x] >> 24;
      // The weight is at most 32, so the result cannot exceed the source alpha and the subtraction
      // below cannot wrap. Alpha 255 with weight 16 gives 4080 >> 5 = 127, or 128 when out.
      uint32_t a = (weights[255 - (m[x] & 0xFF)] * sa) >> 5;
      if (out) a = sa - a;
      d[x] = (d[x] & 0x00FFFFFFu) | (a << 24);
    }
  }
}

namespace action_section {

int MaskCreate(EngineContext* ctx, ActionSection section, ActionSectionState* state) {
  const int from = AdvImageNoToIndex(section.dwParam[0]);
  const int mask = AdvImageNoToIndex(section.dwParam[1]);
  const int to = AdvImageNoToIndex(section.dwParam[2]);
  // Returning 0 makes the runner try the create again next frame, so the line waits until all
  // three images exist.
  if (!Present(ctx, from, "from") || !Present(ctx, mask, "msak") || !Present(ctx, to, "to")) return 0;
  VelSpriteInfo mi{}, ti{};
  VelSpriteGetInfo(HandleOf(mask), &mi);
  VelSpriteGetInfo(HandleOf(to), &ti);
  // A size mismatch is only reported; the transition goes on over the part the images share.
  if (mi.dwWord[7] != ti.dwWord[7] || mi.dwWord[8] != ti.dwWord[8]) {
    VelDebugPrintf(0, 0, "action_set_mask size error w=[%d]!=[%d] h=[%d]!=[%d]", static_cast<int>(mi.dwWord[7]),
                   static_cast<int>(ti.dwWord[7]), static_cast<int>(mi.dwWord[8]), static_cast<int>(ti.dwWord[8]));
    AdvCurrentLinePrint(ctx);
  }
  ActionMaskState& s = state->mask;
  s = {};
  s.nFrom = from;
  s.nMask = mask;
  s.nTo = to;
  s.dwStart = VeltimeGetTime();
  s.dwTime = section.dwTime;
  s.bOut = section.nType == kActionSetMaskOut;
  // Going in, the target starts with the source colours and alpha 0; going out, it starts as a
  // full copy. MaskStep writes no colour, so this copy has to come first.
  CopyInto(HandleOf(from), HandleOf(to), s.bOut != 0);
  return 1;
}

void MaskRun(EngineContext*, ActionSectionState* state) { MaskStep(state->mask); }

void MaskFinish(EngineContext*, ActionSectionState* state, uint32_t stop) {
  const ActionMaskState& s = state->mask;
  // A stop freezes the alpha at the current time; a normal end writes the full copy going in, or
  // alpha 0 going out.
  if (stop != 0) {
    MaskStep(s);
    return;
  }
  CopyInto(HandleOf(s.nFrom), HandleOf(s.nTo), s.bOut == 0);
}

}  // namespace action_section
