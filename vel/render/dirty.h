// Dirty regions: what must be recomposed at the next composition.
//
// The compositor finds most changes itself: it keeps each sprite's DrawKey from the last
// composition and redraws the old and new box of every sprite whose key differs (any setter,
// a pixel change through Touch(), a transition's progress, a release). Code that changes the
// picture some other way marks it here:
//   - pixels written behind the sprite's back (no Touch()): DirtyMarkSprite;
//   - a pass over the composed frame (screen effects and the like): DirtyMarkScreen every frame
//     it runs and the frame after it ends. Not sure: mark the screen; it is always right.
// VelSpriteLock marks its sprite too, so pixels changed through a lock show even without an
// unlock. All of these may be called from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "vel/render/sprite.h"

namespace vel::render {

// The whole frame is recomposed (and presented) at the next composition.
void DirtyMarkScreen();
// A frame box is recomposed at the next composition.
void DirtyMarkBox(const ComposeBox& box);
// Both the old and the new box of the sprite are redrawn at the next composition; 0/stale: nothing.
void DirtyMarkSprite(uint32_t sprite);

// The compositor's side: takes what was marked since the last call (*full: the whole screen).
void DirtyTake(std::vector<ComposeBox>* boxes, bool* full);
// Merges the boxes into at most `max` rectangles covering them all, joining neighbours where
// the union costs little more than the parts. Boxes must be non-empty.
void DirtyMerge(std::vector<ComposeBox>* boxes, int max);

}  // namespace vel::render
