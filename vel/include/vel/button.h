// VEL button sets and hit tests.
//
// A button set is a group of sprites that act as buttons: once per frame, right after the
// input sample, every set finds the topmost visible registered sprite under the mouse (the
// compositor's order: lower priority, then the later-created sprite, in front) and turns the
// left mouse button's edges into a click. Each button shows cell row base + 0 (normal), + 1
// (hovered) or + 2 (pressed) of its image through VelSpriteRectSetPos(0, row); the row is set
// only when it changes. Sets are used from the main thread or under the render lock.
#pragma once

#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// What a set saw in this frame's update.
struct VelButtonReaction {
  uint32_t dwUnused;  // always 0
  VelHandle hHover;   // the enabled button under the mouse; 0 = none
  // 1 when this frame's edge (the press in press mode, the release in release mode) landed on
  // a disabled button, or in release mode on a button other than the one pressed; never set
  // together with a click.
  uint32_t dwMissed;
};

// A new set owning the two sounds (0 = none): snd_enter plays when the mouse enters an
// enabled button, snd_click on a click. flags: 0. 0 when memory is short. Main thread or
// under the render lock.
VEL_API VelHandle VelButtonCreateEx(VelHandle snd_enter, VelHandle snd_click, int flags);
// Releases the set and its two sounds; its sprites stay (they belong to the caller). 0/stale:
// no-op. Main thread or under the render lock.
VEL_API void VelButtonRelease(VelHandle set);
// For every set: 0 clicks on the press, 1 on a release over the button that was pressed.
// Any thread.
VEL_API void VelButtonMode(int release);
// Registers a sprite (enabled, base row 0). A sprite hits by its rect whatever its pixels
// and colour alpha. mode is kept for the caller and changes nothing. Registering it again
// keeps its state. 1, or 0 for a 0/stale set or sprite. Main thread or under the render lock.
VEL_API int VelButtonEntryEx(VelHandle set, VelHandle sprite, int mode);
VEL_API int VelButtonEntry(VelHandle set, VelHandle sprite);
// Unregisters the sprite (a released sprite leaves every set by itself). Main thread or
// under the render lock.
VEL_API void VelButtonDelete(VelHandle set, VelHandle sprite);
// Enable 0: the button is never hovered or clicked and shows base + 0, but still hides the
// buttons behind it. Main thread or under the render lock.
VEL_API void VelButtonCtrl(VelHandle set, VelHandle sprite, int enable);
// Base row = max(state, 0); shown at once with the current hover/press offset. Main thread
// or under the render lock.
VEL_API void VelButtonSetPos(VelHandle set, VelHandle sprite, int state);
// Clears the button's hover and press (base + 0); its enable state stays. Main thread or
// under the render lock.
VEL_API void VelButtonReset(VelHandle set, VelHandle sprite);
// The next update reports a click of this registered sprite whatever the input. Main thread
// or under the render lock.
VEL_API void VelButtonSetReaction(VelHandle set, VelHandle sprite);
// This frame's click (the sprite handle; 0 = none), the same on every call within a frame;
// fills *out when it is not null. 0/stale set: 0 and *out zeroed. Main thread or under the
// render lock.
VEL_API VelHandle VelButtonGetReaction(VelHandle set, VelButtonReaction* out);

// 1 when base-screen point (x, y) maps back into the shown sprite's rect (position, offsets,
// centre, scale, rotations and perspective as the compositor draws it); 0 for a hidden,
// 0 or stale sprite. flags: 0. Main thread or under the render lock.
VEL_API int VelSpriteHit(VelHandle sprite, int x, int y, int flags);
// The nearest drawn sprite whose rect holds (x, y), skipping sprites the compositor does not
// draw (hidden, colour alpha 0, without pixels); 0 = none. flags: 0. Main thread or under the
// render lock.
VEL_API VelHandle VelSpriteGetForeground(int x, int y, int flags);
// Copies a w x h box of src's pixels (all four channels) from (sx, sy) to (dx, dy) of dst,
// clipped to both images; src may be dst. Follows the pixel-operation rules of <vel/filter.h>:
// 1, or 0 doing nothing for 0/stale handles and sprites without pixels. Main thread or under
// the render lock.
VEL_API int VelCopySpriteToSpriteRGB(VelHandle dst, int dx, int dy, VelHandle src, int sx, int sy, int w, int h);

// Push, Pull, Wheel and KeyEx read 0 for the rest of this frame (Up/On stay). Any thread.
VEL_API void VelInputClear();
// Moves the mouse pointer to base-screen (x, y); the next frame's sample reports it. In a
// window only while it has the focus. Main thread.
VEL_API void VelCursorSetPos(int x, int y);
