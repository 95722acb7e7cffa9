// VEL sprites, rendering and images.
//
// A sprite holds straight (non-premultiplied) ARGB pixels (B,G,R,A bytes in memory, pitch =
// width) and the attributes the compositor draws it with. Every frame the compositor draws all
// shown sprites into the base-screen frame: a lower priority number is nearer the viewer (drawn
// later); equal priorities draw the later-created sprite in front.
//
// Unless a line says otherwise a sprite or render handle of 0 or a stale one makes the call a
// no-op returning 0 / nullptr (out-parameters untouched). Each line says which thread may call
// it: creation, loading and release from any thread (background loads need no render lock);
// whatever reads or changes a sprite's attributes or pixels from the main thread or under the
// render lock, since the compositor reads them while it draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// ---------------------------------------------------------------------------------------------
// Render target. There is one; its handle is the first argument of the sprite creators.
// A new target; it becomes the active one when none is. Main thread.
VEL_API VelHandle VelRenderInit();
// Makes the target the active one. 0/stale: no-op. Main thread.
VEL_API void VelRenderSetActive(VelHandle render);
// The active target; 0 when none was made (or after VelRenderUninit). Any thread.
VEL_API VelHandle VelRenderGetActive();
// Releases every sprite that is still alive, then the target. 0/stale: no-op. Main thread.
VEL_API void VelRenderUninit(VelHandle render);
// 1: rotations take the float path and x/y rotations are drawn in perspective. Any thread.
VEL_API int Vel3DIs();

// ---------------------------------------------------------------------------------------------
// Creation. Sprites start hidden (VelSpriteViewCtrl shows them), colour 0xFFFFFFFF, scale 1,
// render mode normal, source rect = the whole image (or its first cell), position 0.
//
// A transparent w x h sprite; 0 when w or h is <= 0 or > 8192, or memory is short. Any thread.
VEL_API VelHandle VelSpriteCreate(VelHandle render, int width, int height, int priority);
// A sprite with a size and no pixels (used while skipping). path 0: w x h; otherwise the size
// comes from the image file's header (w, h unused) and 0 is returned when it is missing or bad.
// Every call is safe on such a sprite; it is never drawn and cannot be locked. Any thread.
VEL_API VelHandle VelSpriteInfoCreate(const char* path, int width, int height, int priority);
// Loads .png, .jpg, .tga, .bmp or .krx (by content). 0 when the file is missing or bad (nothing
// is logged: callers probe several extensions); VelSpriteLoadErrorGet says why. Any thread.
VEL_API VelHandle VelSpriteLoad(VelHandle render, const char* path, int priority);
// The render handle is not checked (sprites outlive nothing but themselves). 0/stale: no-op;
// the array form skips 0 entries. A frame being composed finishes before the sprite goes, and a
// call still working on it on another thread finishes on it. Any thread.
VEL_API void VelSpriteRelease(VelHandle render, VelHandle sprite);
VEL_API void VelSpriteReleaseArray(VelHandle render, const VelHandle* sprites, int count);

// Why the last failed load on this thread failed. Loads whose file was not found do not replace
// an earlier reason of the same name (the engine probes extensions in turn); a load of another
// name, or a successful one, clears it.
enum : int {
  VEL_LOAD_OK = 0,
  VEL_LOAD_MISSING = 1,       // no such file
  VEL_LOAD_BAD = 2,           // the file could not be decoded
  VEL_LOAD_BASE_MISSING = 3,  // a .krx difference image whose base image is missing or bad
};
// Returns the reason; for VEL_LOAD_BASE_MISSING copies the base name (NUL-terminated, cut to
// size - 1) into base_name when it is not null. Any thread (per-thread state).
VEL_API int VelSpriteLoadErrorGet(char* base_name, size_t size);

// ---------------------------------------------------------------------------------------------
// Placement and appearance. Non-finite numbers are ignored.
// Position of the rect's top-left (x, y) and depth z. Main thread or under the render lock.
VEL_API void VelSpriteSetPos(VelHandle sprite, float x, float y, float z);
// Adds to the position. Main thread or under the render lock.
VEL_API void VelSpriteMovePos(VelHandle sprite, float dx, float dy, float dz);
// An offset added to the position (effects move sprites through it). Main thread or under the
// render lock.
VEL_API void VelSpriteSetOffsetPos(VelHandle sprite, float x, float y);
// Uniform scale about the pivot (the rect centre plus the centre offset). Main thread or under
// the render lock.
VEL_API void VelSpriteSetScale(VelHandle sprite, float scale);
// Rotation in degrees about the pivot; z turns in the screen plane (clockwise on screen), x and
// y tilt the sprite in perspective. Main thread or under the render lock.
VEL_API void VelSpriteSetRotateEx(VelHandle sprite, int x, int y, int z);
VEL_API void VelSpriteSetRotateExFloat(VelHandle sprite, float x, float y, float z);
// ARGB modulator: A is the opacity, RGB multiply the pixels. Default 0xFFFFFFFF. Main thread or
// under the render lock.
VEL_API void VelSpriteSetColor(VelHandle sprite, uint32_t argb);
// Source rect in image pixels {left, top, right, bottom}; the display size is its size and its
// top-left is drawn at the position. nullptr restores the default (whole image or cell 0).
// Parts outside the image are transparent; an empty rect draws nothing. Get fills *out (1).
// Main thread or under the render lock.
VEL_API void VelSpriteSetRect(VelHandle sprite, const VelRect* rect);
VEL_API int VelSpriteGetRect(VelHandle sprite, VelRect* out);
// Moves the rect to cell (cx, cy): left = cx * stride w, top = cy * stride h, size kept. Main
// thread or under the render lock.
VEL_API void VelSpriteRectSetPos(VelHandle sprite, int cx, int cy);
// The cell stride, taken as given (0 keeps the rect on cell 0 in that direction); by default it
// follows the display size. Main thread or under the render lock.
VEL_API void VelSpriteSetOffsetRect(VelHandle sprite, int stride_w, int stride_h);
// Moves the pivot away from the rect centre (pixels). Main thread or under the render lock.
VEL_API void VelSpriteSetCenterOffset(VelHandle sprite, int x, int y);
// 0/1 normal, 2 add, 3 subtract, 4 multiply, 5 screen; others draw as normal. Main thread or
// under the render lock.
VEL_API void VelSpriteSetRenderMode(VelHandle sprite, int mode);
// Options accumulate: 1 grey, 2 sepia, 3 negative, 4 night tint; 0x105..0x805 mosaic of level
// 1..8 (blocks of 4 x level pixels); 0 clears them all. The set is applied in a fixed order
// (mosaic, grey, sepia, negative, night; the largest mosaic level wins) whatever the order it
// was built in. Unknown options are ignored. Main thread or under the render lock.
VEL_API void VelSpriteSetOption(VelHandle sprite, int option);
// The drawing order (lower is nearer). Main thread or under the render lock.
VEL_API void VelSpriteChangePriority(VelHandle sprite, int priority);
// 1 shows, 0 hides. Main thread or under the render lock.
VEL_API void VelSpriteViewCtrl(VelHandle sprite, int show);
// Display size (the rect's), 0 for 0/stale. Main thread or under the render lock.
VEL_API int VelSpriteGetWidth(VelHandle sprite);
VEL_API int VelSpriteGetHeight(VelHandle sprite);
// Positions are composed at the base screen size and letterboxed: nothing to convert. Any
// thread.
VEL_API void VelSpriteConvertAspectPosition(VelHandle sprite, int type);

// ---------------------------------------------------------------------------------------------
// The sprite description kept in save files: 88 little-endian 32-bit words (352 bytes), no
// pointers or handles. Words: 0 shown, 1 colour, 2-4 x, y, z (float), 5-6 offset x, y (float),
// 7-8 image width, height, 9-10 display width, height, 11-12 centre offset x, y, 13 priority,
// 14 scale (float), 15-17 rotation x, y, z (float), 18 render mode, 19-22 rect left, top,
// right, bottom, 23-24 cell stride w, h, 25 colour options (bit n = option n), 26 mosaic
// levels (bit n = level n), 27 kind, 28 stride given (1: words 23-24 hold a stride set by
// VelSpriteSetOffsetRect, zero included; 0: the stride follows the display size, except in
// records written before this word, where non-zero stride words count as given), 29 movie mark
// (1 movie sprite, 2 movie-info sprite), 30-31 its loop start and end in ms, 86 layout version,
// 87 the program's own word. Other words are 0.
struct VelSpriteInfo {
  uint32_t dwWord[88];
};
static_assert(sizeof(VelSpriteInfo) == 352, "VelSpriteInfo is a save-file record");
enum : uint32_t { VEL_SPRITE_INFO_VERSION = 1 };
enum : int { VEL_SPRITE_IMAGE = 0, VEL_SPRITE_COLOR = 1, VEL_SPRITE_TEXT = 2, VEL_SPRITE_INFO = 3, VEL_SPRITE_MOVIE = 4 };
// Fills *out (1), or leaves it and returns 0 for 0/stale. Main thread or under the render lock.
VEL_API int VelSpriteGetInfo(VelHandle sprite, VelSpriteInfo* out);
// Applies everything but the image size and the kind. Values are checked (they come from save
// files): a bad field is logged at level 0 and left as it was. A record without a layout
// version (word 86 = 0) carries only the words the program reads. Display width and height
// (9, 10) resize the rect when they differ from it. 1 on success. Main thread or under the
// render lock.
VEL_API int VelSpriteSetInfo(VelHandle sprite, const VelSpriteInfo* info);

// ---------------------------------------------------------------------------------------------
// Pixels. Lock returns the sprite's own straight ARGB pixels (no copy) and fills *width and
// *height (either may be null); the pitch is always the width in pixels. nullptr for info-only
// sprites. Unlock tells the compositor the pixels changed. The pointer belongs to the sprite
// and is valid until the sprite is released; read and write through it from the main thread
// or under the render lock, as for the calls. Main thread or under the render lock.
VEL_API uint32_t* VelSpriteLock(VelHandle sprite, int* width, int* height);
VEL_API void VelSpriteUnlock(VelHandle sprite);
// Unlock for a caller whose writes since its lock stayed inside *written (image pixels; null =
// none): a later whole-image paint in the colour the sprite was last painted with then refills
// only what was written since. Otherwise as VelSpriteUnlock.
VEL_API void VelSpriteUnlockRect(VelHandle sprite, const VelRect* written);
// Replaces the pixels of a box (clipped to the image) with argb; box nullptr = the whole image.
// Main thread or under the render lock.
struct VelPaintRect { int x, y, w, h; };
VEL_API void VelSpritePaint(VelHandle sprite, const VelPaintRect* box, uint32_t argb);
// Copies the last presented frame into the sprite from its top-left (clipped to both), opaque.
// Any thread: it takes the render lock itself.
VEL_API void VelSpriteBackBafferCopy(VelHandle sprite);
// A new hidden sprite made from a rect of src's image (nullptr: all of it), scaled to dst_w x
// dst_h bilinearly over premultiplied pixels (an exact copy at equal sizes), at `priority`.
// The cell grid scales with it: display size and cell stride times dst / rect, floored, at
// least 1, so cell i of a copied row is still cell i. An info-only src gives an info copy.
// 0 for 0/stale handles, a size <= 0 or > 8192, a rect not inside the image, or short memory.
// Main thread or under the render lock.
VEL_API VelHandle VelSpriteCopy(VelHandle render, VelHandle src, const VelRect* rect, int dst_w, int dst_h,
                                int priority);

// ---------------------------------------------------------------------------------------------
// Thumbnails of the screen for save points. dst receives w x h ARGB words (alpha 0xFF, rows
// top-down, pitch w) made from the last presented frame: each pixel is the rounded average of
// its source cell (cells by integer division, at least one pixel each); opaque black before
// any frame was presented. 1, or 0 writing nothing when w or h is <= 0 or bytes < w * h * 4.
// Results are cached per presented frame, size and block. Main thread (it reads the presented
// frame under the render lock).
VEL_API int VelThumbnailCreate(void* dst, size_t bytes, int width, int height);
// The same thumbnail, then every block x block cell from (0, 0) (edge cells partial) becomes
// its rounded average. A block below 2 gives the plain thumbnail.
VEL_API int VelThumbnailCreateMosaic(void* dst, size_t bytes, int width, int height, int block);
// The same filter over a picture instead of the screen: src is src_width x src_height straight
// ARGB words (pitch src_width), each taken over opaque black first (c x a / 255, rounded); the
// result is opaque. 1, or 0 writing nothing for a size <= 0, a null pointer or bytes < w * h * 4.
// Pure: any thread.
VEL_API int VelThumbnailCreateEx(void* dst, size_t bytes, int width, int height, const void* src, int src_width,
                                 int src_height);
VEL_API int VelThumbnailCreateMosaicEx(void* dst, size_t bytes, int width, int height, const void* src, int src_width,
                                       int src_height, int block);
// Cell animation: steps a sprite through the cells of its .krx grid (row-major, the cell count
// of the file or the whole grid; a sprite without a grid has one cell) every `ms` of the VEL
// clock, looping. VEL steps every animation once per frame before composing; an animation
// whose sprite was released ends (its handle goes stale). Main thread or under the render lock.
//
// A new animation from cell 0, timed from now; mode 1 loops (every mode loops). 0 for 0/stale
// sprites or ms <= 0.
VEL_API VelHandle VelAnimation(VelHandle sprite, int mode, int ms);
// The frame time; setting it keeps the current cell. Get returns 0 for 0/stale; Set ignores
// ms <= 0.
VEL_API void VelAnimationSetTime(VelHandle animation, int ms);
VEL_API int VelAnimationGetTime(VelHandle animation);
// Back to cell 0, timed from now.
VEL_API void VelAnimationReset(VelHandle animation);
// Ends the animation; the sprite keeps the cell it shows. 0/stale: no-op.
VEL_API void VelAnimationRelease(VelHandle animation);
// The cell shown now (0-based), -1 for 0/stale.
VEL_API int VelAnimationGetCell(VelHandle animation);

// ---------------------------------------------------------------------------------------------
// Random numbers from one seedable generator shared by every thread.
// Restarts the sequence from seed. Any thread.
VEL_API void VelRandomSeed(uint32_t seed);
// 32 random bits. Any thread.
VEL_API uint32_t VelRandom();
// A non-negative number (31 random bits). Any thread.
VEL_API int VelRandomEx();

// ---------------------------------------------------------------------------------------------
// Image files of a sprite's pixels, on native (UTF-8) paths the caller has checked. The writers
// are atomic: a temporary file in the same folder, renamed over the target; a failure leaves
// the old file as it was. Main thread or under the render lock.
// JPEG, quality 90 (alpha dropped). 1 on success, 0 for 0/stale, an info-only sprite or a
// write failure.
VEL_API int VelSpriteSaveTextureToFile(VelHandle sprite, const char* native_path);
// PNG, RGBA with straight alpha. 1 on success, 0 as above.
VEL_API int VelSpriteSaveTextureToPngFile(VelHandle sprite, const char* native_path);
// Fills the sprite's pixels from a PNG, JPEG, TGA, BMP or .krx (no difference image) file: an
// image of the sprite's size replaces them, another size is drawn at (0, 0), clipped, the rest
// transparent (a level-16 line says so). Position, rect and the rest are kept. 1 on success; 0
// for 0/stale, an info-only sprite, or a file that is missing, too large or cannot be decoded.
VEL_API int VelSpriteLoadTextureToFile(VelHandle sprite, const char* native_path);

// ---------------------------------------------------------------------------------------------
// Image decoding for the program's own pixel work (masks), with the same readers sprites use.
enum : int { VEL_IMAGE_ANY = 0, VEL_IMAGE_BMP = 1, VEL_IMAGE_TGA = 2 };
// Decodes a file image in memory: kind VEL_IMAGE_BMP or VEL_IMAGE_TGA reads it as that format
// only, VEL_IMAGE_ANY by content (PNG, JPEG, BMP, .krx without a base; TGA has no signature).
// 1: *width, *height and *pixels (straight 0xAARRGGBB words, top row first, width x height,
// from malloc: the caller frees it with free()). 0 when it is not that format or damaged;
// the outputs are then untouched. Any thread.
VEL_API int VelImageDecode(const void* bytes, size_t size, int kind, int* width, int* height, uint32_t** pixels);
