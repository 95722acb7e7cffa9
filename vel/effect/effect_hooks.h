// What the compositor asks of the effect family: how sprites of running transitions are drawn,
// and the whole-screen effect laid over each composed frame. VEL internal.
#pragma once

#include <vector>

#include "vel/core/internal.h"
#include "vel/render/sprite.h"

namespace vel::effect {

// Called once per composition, with the compositor's draw list (farthest first) while it holds
// the draw mutex: resolves the transitions' sprites for this frame.
void TransitionsBeginFrame(const std::vector<render::Sprite*>& list);
// Called for each sprite of the list in turn: true when the sprite belongs to a transition, which
// has then drawn the pair at this place (or will draw it at its partner's).
bool TransitionDrawAt(render::Sprite* s, FrameBuffer& frame, const render::ComposeBox& clip);
// After TransitionsBeginFrame: what the sprite's part in a transition looks like this frame
// (0: none), for the compositor's change tracking.
uint64_t TransitionKeyOf(const render::Sprite* s);

// Lays the running whole-screen effect over the composed live scene.
void ScreenEffectApply(FrameBuffer& frame);
// True while a whole-screen effect is set (the compositor then composes every frame whole).
bool ScreenEffectActive();

// The render target is going away: the screen effect ends (transition handles stay valid; their
// sprites go with the target).
void EffectsReset();

// p in 1/256 steps of an interval: 0 at start, 256 once `time` ms have passed (time 0: 256).
// A start ahead of now counts as not yet begun.
uint32_t Progress256(uint32_t start, uint32_t time, uint32_t now);

// out = round-half-up lerp of two opaque XRGB pixels, w in 0..256 (0 = a, 256 = b).
inline uint32_t Lerp256(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t iw = 256 - w;
  uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
  uint32_t g = (((a & 0x00FF00u) * iw + (b & 0x00FF00u) * w + 0x008000u) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace vel::effect
