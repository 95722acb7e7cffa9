// Sprite transitions: the handle table, the public entries, and how the compositor draws a pair.
//
// A crossfade is the exact mix of the two finished pictures, lerp(old over D, new over D, p):
// the compositor draws old over what lies beneath, keeps that, draws new over the same
// background instead, and mixes the two. Drawing the pair as two half-transparent sprites
// would let the background show through in the middle of the fade.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <vel/effect.h>
#include "vel/core/handle_table.h"
#include "vel/effect/effect_hooks.h"
#include "vel/render/compose.h"
#include "vel/render/sprite.h"

namespace vel::effect {

namespace {

struct Transition {
  bool bSet = false;
  uint32_t hNew = 0;  // the caller's
  uint32_t hOld = 0;  // ours: released by cancel and release
  int nMode = 0;
  uint32_t dwStart = 0;
  uint32_t dwTime = 0;
};

HandleTable<Transition>& Transitions() {
  static HandleTable<Transition> t;
  return t;
}

// Ends whatever is set on t; the old sprite is released unless it is `keep` (a sprite the caller
// hands over again).
void Clear(Transition& t, uint32_t keep_a = 0, uint32_t keep_b = 0) {
  if (t.bSet && t.hOld != 0 && t.hOld != keep_a && t.hOld != keep_b) render::SpriteDestroy(t.hOld);
  t = Transition{};
}

// ---- per-frame plan ------------------------------------------------------------------------

struct Pair {
  render::Sprite* old;  // null when it is gone, hidden or has nothing to draw
  render::Sprite* neu;
  int mode;
  uint32_t w;  // progress 0..256
};

struct Member {
  size_t pair;
  bool anchor;  // the pair is drawn when the compositor reaches this sprite
};

std::vector<Pair> g_pairs;
std::unordered_map<render::Sprite*, Member> g_members;
std::vector<uint32_t> g_saved, g_old_over;  // rows of the union box (compositor thread only)

void CopyBox(std::vector<uint32_t>* to, const FrameBuffer& frame, const render::ComposeBox& b) {
  int bw = b.x1 - b.x0;
  to->resize(static_cast<size_t>(bw) * (b.y1 - b.y0));
  for (int y = b.y0; y < b.y1; ++y)
    std::memcpy(to->data() + static_cast<size_t>(y - b.y0) * bw, frame.pixels.data() + static_cast<size_t>(y) * frame.width + b.x0,
                static_cast<size_t>(bw) * 4);
}

void PasteBox(const std::vector<uint32_t>& from, FrameBuffer& frame, const render::ComposeBox& b) {
  int bw = b.x1 - b.x0;
  for (int y = b.y0; y < b.y1; ++y)
    std::memcpy(frame.pixels.data() + static_cast<size_t>(y) * frame.width + b.x0, from.data() + static_cast<size_t>(y - b.y0) * bw,
                static_cast<size_t>(bw) * 4);
}

void DrawPair(const Pair& p, FrameBuffer& frame, const render::ComposeBox& clip) {
  if (p.w >= 256) {  // done: the new picture alone
    if (p.neu) render::ComposeOne(*p.neu, frame, 256, clip);
    return;
  }
  if (p.w == 0) {
    if (p.old) render::ComposeOne(*p.old, frame, 256, clip);
    return;
  }
  if (p.mode == 1 && p.neu) {  // new fades in over the old picture
    if (p.old) render::ComposeOne(*p.old, frame, 256, clip);
    render::ComposeOne(*p.neu, frame, p.w, clip);
    return;
  }
  // Crossfade (or a fade-out when there is no new picture) over the union of the two boxes.
  render::ComposeBox bo{}, bn{};
  bool has_old = p.old && render::ComposeBoxOf(*p.old, frame, &bo);
  bool has_new = p.neu && render::ComposeBoxOf(*p.neu, frame, &bn);
  if (!has_old && !has_new) return;
  render::ComposeBox u = has_old ? bo : bn;
  if (has_old && has_new)
    u = render::ComposeBox{std::min(bo.x0, bn.x0), std::min(bo.y0, bn.y0), std::max(bo.x1, bn.x1), std::max(bo.y1, bn.y1)};
  if (!render::BoxClip(u, clip, &u)) return;
  CopyBox(&g_saved, frame, u);  // D
  const std::vector<uint32_t>* a = &g_saved;
  if (has_old) {
    render::ComposeOne(*p.old, frame, 256, u);
    CopyBox(&g_old_over, frame, u);  // old over D
    a = &g_old_over;
    PasteBox(g_saved, frame, u);
  }
  if (has_new) render::ComposeOne(*p.neu, frame, 256, u);  // the frame holds new over D (or D)
  int bw = u.x1 - u.x0;
  for (int y = u.y0; y < u.y1; ++y) {
    uint32_t* row = frame.pixels.data() + static_cast<size_t>(y) * frame.width + u.x0;
    const uint32_t* arow = a->data() + static_cast<size_t>(y - u.y0) * bw;
    for (int x = 0; x < bw; ++x) row[x] = Lerp256(arow[x], row[x], p.w);
  }
}

}  // namespace

uint32_t Progress256(uint32_t start, uint32_t time, uint32_t now) {
  uint32_t e = now - start;
  if (static_cast<int32_t>(e) < 0) return 0;  // starts later
  if (time == 0 || e >= time) return 256;
  return static_cast<uint32_t>(static_cast<uint64_t>(e) * 256 / time);
}

void TransitionsBeginFrame(const std::vector<render::Sprite*>& list) {
  g_pairs.clear();
  g_members.clear();
  if (Transitions().Count() == 0) return;
  std::vector<Transition> set;
  for (uint32_t th : Transitions().Handles()) {
    std::shared_ptr<Transition> t = Transitions().Get(th);
    if (t != nullptr && t->bSet) set.push_back(*t);
  }
  if (set.empty()) return;
  // Only sprites the compositor draws this frame take part (a hidden one counts as not there).
  std::unordered_map<render::Sprite*, bool> drawn;
  drawn.reserve(list.size());
  for (render::Sprite* s : list) drawn.emplace(s, true);
  auto listed = [&](uint32_t h) -> render::Sprite* {
    render::Sprite* s = render::Sprites().Get(h).get();  // the draw mutex is held
    return s != nullptr && drawn.count(s) ? s : nullptr;
  };
  uint32_t now = VeltimeGetTime();
  for (const Transition* t = set.data(); t != set.data() + set.size(); ++t) {
    Pair p{listed(t->hOld), listed(t->hNew), t->nMode, Progress256(t->dwStart, t->dwTime, now)};
    if (!p.old && !p.neu) continue;
    size_t i = g_pairs.size();
    g_pairs.push_back(p);
    // A sprite in two transitions belongs to the first.
    if (p.neu) g_members.emplace(p.neu, Member{i, true});
    if (p.old) g_members.emplace(p.old, Member{i, p.neu == nullptr});
  }
}

bool TransitionDrawAt(render::Sprite* s, FrameBuffer& frame, const render::ComposeBox& clip) {
  if (g_members.empty()) return false;
  auto it = g_members.find(s);
  if (it == g_members.end()) return false;
  if (it->second.anchor) DrawPair(g_pairs[it->second.pair], frame, clip);
  return true;
}

uint64_t TransitionKeyOf(const render::Sprite* s) {
  if (g_members.empty()) return 0;
  auto it = g_members.find(const_cast<render::Sprite*>(s));
  if (it == g_members.end()) return 0;
  // What the pair draws here changes with the progress, and the pair is drawn at its anchor's
  // depth: both go into the key, so both members are redrawn when either changes.
  const Pair& p = g_pairs[it->second.pair];
  const render::Sprite* partner = p.neu == s ? p.old : p.neu;
  uint64_t k = 1 + p.w;
  k = k * 3 + static_cast<uint64_t>(p.mode);
  k = k * 2 + (it->second.anchor ? 1 : 0);
  k = k * 0x9E3779B97F4A7C15ull + (partner ? partner->qwSerial : 0);
  k = k * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(partner ? partner->nPriority : 0);
  k = k * 0x9E3779B97F4A7C15ull + (p.neu == s ? 1 : 2);
  return k | 1;  // never 0 (none)
}

}  // namespace vel::effect

using vel::effect::Transitions;

VEL_API VelHandle VelSpriteCreateTransitionHandle() {
  if (vel::AllocShouldFail()) return 0;
  return Transitions().Add(std::make_unique<vel::effect::Transition>());
}

VEL_API int VelSpriteSetTransition(VelHandle render, VelHandle new_sprite, VelHandle old_sprite, int mode,
                                   uint32_t start, uint32_t time, VelHandle th) {
  (void)render;
  if (old_sprite == new_sprite) old_sprite = 0;
  std::shared_ptr<vel::effect::Transition> t = Transitions().Get(th);
  if (t == nullptr) {
    static std::atomic<bool> logged{false};
    vel::NoteBadHandle(__func__, th, &logged);
    // The caller has handed the old picture over: it must not stay on screen for good.
    vel::render::SpriteDestroy(old_sprite);
    return 0;
  }
  vel::effect::Clear(*t, new_sprite, old_sprite);
  if (mode != 0 && mode != 1) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) VelDebugPrintf(16, 0, "VelSpriteSetTransition: mode %d drawn as a crossfade", mode);
    mode = 0;
  }
  t->bSet = true;
  t->hNew = new_sprite;
  t->hOld = old_sprite;
  t->nMode = mode;
  t->dwStart = start;
  t->dwTime = time;
  return 1;
}

VEL_API int VelSpriteGetTransitionState(VelHandle th) {
  VEL_RESOLVE(t, Transitions(), th, 0);
  if (!t->bSet) return VEL_TRANSITION_NONE;
  return vel::effect::Progress256(t->dwStart, t->dwTime, VeltimeGetTime()) >= 256 ? VEL_TRANSITION_DONE
                                                                                  : VEL_TRANSITION_RUNNING;
}

VEL_API int VelSpriteCancelTransition(VelHandle th) {
  VEL_RESOLVE(t, Transitions(), th, 0);
  vel::effect::Clear(*t);
  return 1;
}

VEL_API void VelSpriteReleaseTransitionHandle(VelHandle th) {
  VEL_RESOLVE(t, Transitions(), th, );
  vel::effect::Clear(*t);
  Transitions().Remove(th);
}
