// VEL transitions between two sprites and whole-screen effects.
//
// Both run on the VEL clock (VeltimeGetTime, cached per frame), so under the headless manual
// clock every frame of a transition is reproducible. Each line says which thread may call it.
//
// Sprite transitions. A transition handle holds at most one transition between an old and a new
// sprite; the compositor draws the pair together, at the new sprite's place in the drawing order
// (at the old one's when there is no new sprite to draw):
//   mode 0: an exact crossfade over the union of the two: out = lerp(old over D, new over D, p),
//           D being what is already drawn beneath, p = elapsed / time. The background never shows
//           through two half-transparent pictures.
//   mode 1: the new sprite fades in over the (opaque) old one, which goes at the end.
//   new 0 (either mode): the old sprite fades out, out = lerp(old over D, D, p).
// Other modes are drawn as mode 0. A hidden sprite of the pair counts as not there (its part is D).
// Once the time has passed the transition is done: the new sprite is drawn alone and the old one
// no more, until VelSpriteCancelTransition releases the old sprite.
//
// Whole-screen effects: VelEffectEx turns the last presented picture into the live scene over a
// time; the effect numbers are listed in docs/effects.md.
#pragma once

#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// ---------------------------------------------------------------------------------------------
// Sprite transitions.
enum : int {
  VEL_TRANSITION_NONE = 0,     // no transition set (or cancelled)
  VEL_TRANSITION_RUNNING = 1,
  VEL_TRANSITION_DONE = 2,     // the time has passed; the new sprite alone is drawn
};

// A new, empty transition handle; 0 when memory is short. Any thread.
VEL_API VelHandle VelSpriteCreateTransitionHandle();

// Starts a transition from old_sprite to new_sprite (0: old fades out) on handle th, beginning at
// `start` (a VeltimeGetTime value) and lasting `time` ms; time 0 is done at once. A transition
// still set on th is cancelled first (its old sprite released). From this call VEL owns
// old_sprite and releases it when the transition is cancelled or th is released; new_sprite
// stays the caller's (VEL never releases it, and tolerates its release at any time). The
// render handle is not checked. Returns 1; for 0/stale th returns 0 and releases old_sprite at
// once, so that a picture handed over is never left on screen for good (new stays as it is).
// old_sprite equal to new_sprite counts as no old sprite. Main thread or under the render lock.
VEL_API int VelSpriteSetTransition(VelHandle render, VelHandle new_sprite, VelHandle old_sprite, int mode,
                                   uint32_t start, uint32_t time, VelHandle th);

// VEL_TRANSITION_NONE, _RUNNING or _DONE at the current VEL time. 0 for 0/stale. Main thread
// or under the render lock.
VEL_API int VelSpriteGetTransitionState(VelHandle th);

// Stops the transition (running or done): the old sprite is released and the new one is left
// fully shown as an ordinary sprite; the handle stays usable. 1 on success (also when nothing
// was set), 0 for 0/stale. Main thread or under the render lock.
VEL_API int VelSpriteCancelTransition(VelHandle th);

// Releases the handle and the old sprite it still owns; its new sprite may already be gone (it
// is not touched). 0/stale: no-op. Main thread or under the render lock.
VEL_API void VelSpriteReleaseTransitionHandle(VelHandle th);

// ---------------------------------------------------------------------------------------------
// Whole-screen effects.
//
// Starts effect `effect` (docs/effects.md) from the last presented picture to the live scene
// over `time` ms from now. `param` is read by the rule-image dissolves (50..100) only: it is the
// number n of the grey mask image "rule%03u" (n in decimal, at least three digits, e.g. param 7
// -> "rule007"), looked for as .png, .tga, .bmp, .krx, .jpg in the file search locations; a
// mask that cannot be loaded is logged (level 0) and the effect crossfades instead. A number is
// used because the script hands its value through unchanged: a 32-bit value can name neither a
// pointer nor a sprite the script could know. reserved must be 0.
// A running effect is replaced (its current picture becomes the start). Effect 0, time 0 and
// effects switched off (VelEffectEnableIs 0) end at once. Returns 1 when an effect now runs,
// else 0. Any thread: it takes the render lock itself (the frame waits while a rule image loads).
VEL_API int VelEffectEx(int effect, uint32_t time, uint32_t param, int reserved);

// Nonzero while a whole-screen effect runs (its time has not passed at the current VEL time);
// switching effects off (VelEffectEnable 0) ends a running one at once. Any thread.
VEL_API int VelEffectIs();

// ---------------------------------------------------------------------------------------------
// Raster fx: a horizontal wave, row y moved right by trunc(A * sin(w * y + 2 pi t / c)) pixels
// (t: ms since the start on the VEL clock; c = 0 keeps the wave still).
//   Screen target {VEL_FX_SCREEN, P}: y is the screen row; what is drawn of the sprites with
//   priority >= P is shifted before the first nearer sprite is drawn (or at the end of the
//   frame). Vacated pixels are opaque black. There is one screen raster at a time.
//   Sprite target {VEL_FX_SPRITE, 0, word}: the wave moves whatever sprite *word holds at each
//   compose (the word is read under the render lock, so it may change hands), wherever the
//   sprite is drawn (a transition member too); y is the row of its source rect and the shift
//   comes before its transform. Vacated pixels are transparent; the drawn box widens by at
//   most kVelFxMarginMax pixels each side. The word must outlive the fx: release the fx first.
// Targets are copied: VEL keeps no pointer to the VelFxTarget itself.
enum : int { VEL_FX_SCREEN = 1, VEL_FX_SPRITE = 2 };
enum : int { VEL_FX_START = 1, VEL_FX_STOP = 2 };
// Kind masks: raster is kind bit 1; both of these select every kind.
enum : uint32_t { VEL_FX_KIND_RASTER = 1, VEL_FX_MASK_ALL = 0x0FFFFFFF, VEL_FX_MASK_ANY = 0x1FFFFFFF };
constexpr int kVelFxMarginMax = 4096;

struct VelFxTarget {
  int nKind;
  int nPriority;              // screen: the depth P
  const VelHandle* lpSprite;  // sprite: the word that holds the sprite
};
struct VelRasterParams {
  int32_t nPeriod;   // c, ms per wave cycle in time (0: still)
  float fAmplitude;  // A, pixels (negative mirrors)
  float fOmega;      // w, radians per row
};

// op VEL_FX_START starts (replaces) the target's raster from *params (time_or_period unused);
// op VEL_FX_STOP fades A linearly to 0 over time_or_period ms (0: at once; a second stop fades
// from the current A), after which the fx has ended (it stays, drawing nothing, until
// released or replaced). 1, or 0 for a bad target, op or params, or a stop with no fx. Main
// thread or under the render lock.
VEL_API int VelSetFxEffect(const VelFxTarget* target, int op, uint32_t time_or_period, const VelRasterParams* params);
// 1 while the target's fx of a kind in mask runs or fades, else 0. A null target is the screen
// raster (whatever its depth). Main thread or under the render lock.
VEL_API int VelGetFxEffectState(const VelFxTarget* target, uint32_t mask);
// The same, for the fx whose word holds this sprite now; 0 for 0/stale. Main thread or under
// the render lock.
VEL_API int VelSpriteGetFxEffectState(VelHandle sprite);
// Drops the target's fx of a kind in mask (a null target: the screen raster). Nothing there:
// no-op. Main thread or under the render lock.
VEL_API void VelReleaseFxEffect(const VelFxTarget* target, uint32_t mask);
