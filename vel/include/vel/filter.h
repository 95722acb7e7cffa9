// VEL pixel operations: blending, copies, masks, blurs and single pixels on sprite images.
//
// Rules shared by every function here:
// - Pixels are straight ARGB words as sprites store them (B,G,R,A bytes, pitch = width).
// - Rectangles are clipped against both images (64-bit arithmetic: the numbers come from
//   scripts and save files). A width or height <= 0 is empty: nothing happens.
// - src may be the same sprite as dst: overlapping areas read the old pixels.
// - A 0 or stale handle, an info-only sprite or a sprite without pixels (a null lock) makes
//   the call do nothing and return 0; otherwise it returns 1, also when the clip left nothing.
// - A change bumps the sprite's pixel version, as VelSpriteUnlock does, so the compositor's
//   cache and dirty boxes see it.
// - div255(x) = (x + 127) / 255.
// - Main thread, or another thread under the render lock; a release on another thread while a
//   call runs lets the call finish on the sprite it found.
#pragma once

#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// Source-over of src's (sx, sy) box onto dst's w x h box at (dx, dy). With A = sa * 255 and
// B = da * (255 - sa): A + B = 0 gives 0; otherwise colour = (sc*A + dc*B + (A+B)/2) / (A+B)
// and alpha = div255(A + B).
VEL_API int VelMixSpriteToSprite(VelHandle dst, int dx, int dy, int w, int h, VelHandle src, int sx, int sy);

// (VelCopySpriteToSpriteRGB, the whole-pixel copy, is declared in <vel/button.h>; it follows
// the rules above.)

// Copies one byte of each pixel: byte sch of src's (sx, sy) box into byte dch of dst's box at
// (dx, dy). Channel n is byte n of the stored pixel: 0 blue, 1 green, 2 red, 3 alpha. A
// channel outside 0..3 does nothing and returns 0.
VEL_API int VelCopySpriteToSpriteChannel(VelHandle dst, int dx, int dy, int dch, VelHandle src, int sx, int sy, int w, int h, int sch);

// Cuts dst's alpha with a grey mask image: for dst's w x h box at (dx, dy) and the mask's box
// at (sx, sy), dst.a = div255(dst.a * mask.blue). mask holds mask_w x mask_h ARGB words (top
// row first, pitch = mask_w); a null mask or a size <= 0 returns 0.
VEL_API int VelSpriteMaskAlpha(VelHandle dst, int dx, int dy, int w, int h, const uint32_t* mask, int mask_w, int mask_h, int sx, int sy);

// Box blur of src into dst from (0, 0), clipped to dst. a: x radius, b: y radius (negative ->
// 0, capped at the image's width / height); c: passes (0 -> 1, at most 16). Each pass blurs
// horizontally then vertically with running sums over premultiplied colour (pm =
// div255(colour * alpha)), edges clamped, out = (sum + n/2) / n, then turns back to straight
// colour = alpha ? min(255, (pm*255 + alpha/2) / alpha) : 0. A pass of c passes gives the
// same pixels as c calls of one pass.
VEL_API int VelBoxBlurFilter(VelHandle dst, VelHandle src, int a, int b, int c);

// Gaussian blur of src into dst from (0, 0), clipped to dst: separable, half-width r,
// sigma = r / 2, over premultiplied pixels with 16-bit weights summing to 65536 (the rounding
// remainder goes to the centre); a pass is (sum(w * p) + 32768) >> 16 with edges clamped,
// then back to straight colour as for the box blur. r <= 0 copies; r is capped at 128 (logged
// once at level 16).
VEL_API int VelGaussianBlurFilter(VelHandle dst, VelHandle src, int r);

// src's pixels into dst from (0, 0), clipped, with alpha div255(src.a * alpha); alpha outside
// 0..255 is clamped.
VEL_API int VelAlphaCopyFilter(VelHandle dst, VelHandle src, int alpha);

// Resamples src's whole picture to dst's size and writes it over all of dst. param 1: nearest
// (destination pixel centre (x + 0.5) mapped onto the source, so a 2x stretch doubles each
// pixel exactly); param 0: bilinear, centres aligned, edges clamped, 8-bit weights per axis:
// alpha = the weighted mean of the four alphas, each colour = the alpha-weighted mean of the
// four colours (0 where all four are transparent), both rounded. Any other param acts as 0
// (logged once at level 16). No clipping box: the sizes are the two pictures'.
VEL_API int StretchImage(VelHandle dst, VelHandle src, int param);

// In dst's w x h box at (dx, dy): pixels with alpha 0 (NoAlpha) or alpha other than 255
// (NoAlpha255) become 0.
VEL_API int VelSpriteDeleteNoAlpha(VelHandle dst, int dx, int dy, int w, int h);
VEL_API int VelSpriteDeleteNoAlpha255(VelHandle dst, int dx, int dy, int w, int h);

// The stored ARGB word at (x, y); 0 outside the image (and for 0/stale/info sprites).
VEL_API uint32_t VelGetPixel(VelHandle sprite, int x, int y);
// Writes the word at (x, y); outside the image nothing happens (returns 1 all the same).
VEL_API int VelSetPixel(VelHandle sprite, int x, int y, uint32_t argb);
