// Single pixels, sprite queries and the script's pixel memory. Scripts never see an address:
// sp_lock_pixels hands out a token per layer, and every peek, poke and copy is checked against
// the locked sprite's size and reaches the bytes through VEL at the time of access.
#include <cstdio>
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "graphics/graph_object.h"
#include "graphics/image_op_commands.h"
#include "graphics/layer.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"
#include <vel/vel.h>

namespace {

// Base of the tokens scripts receive; the layer number is added from bit 16 up, so layer 5 gets
// 0x40050000. A script may add byte offsets to it.
constexpr uint32_t kPixelToken = 0x40000000u;
constexpr int kTextBytes = 260;

int32_t PopI(EngineContext* ctx) { return AdvStackPop(ctx); }

// Indexes the table without a range check, so callers must test the layer first.
VelHandle LayerSprite(EngineContext* ctx, int32_t layer) {
  const GraphObject* obj = ctx->layers[layer].lpImage;
  return obj != nullptr ? obj->hSprite : 0;
}

// The sprite of an ImageId: layers 0..127 directly, other ids through the pool; 0 for none.
VelHandle ImageSprite(EngineContext* ctx, int32_t id) {
  if (id >= 0 && id < kLayerCount) return LayerSprite(ctx, id);
  // -1 passes the range check of several commands below, but names no sprite.
  if (id == -1) return 0;
  const GraphObject* obj = AdvGraphObjectGet(AdvImageNoToIndex(static_cast<uint32_t>(id)));
  return obj != nullptr ? obj->hSprite : 0;
}

// Info-only and movie sprites lend no pixels.
uint32_t* LockPixels(VelHandle sprite, int* w, int* h) {
  VelSpriteInfo info;
  // The kind word is read only after VelSpriteGetInfo has filled info. On nullptr, w and h are
  // left as the caller set them.
  if (sprite == 0 || !VelSpriteGetInfo(sprite, &info) || info.dwWord[27] == VEL_SPRITE_MOVIE) return nullptr;
  return VelSpriteLock(sprite, w, h);
}

bool TempIndexOk(int32_t index, int32_t last) { return AdvSpriteRangeOk(index, 0, last); }

// The bytes of layer `layer` that `pointer` + `offset` names, `size` of them; nullptr (with
// the command's refusal line) unless the layer still holds the sprite it locked and the bytes
// lie inside its pixels.
uint8_t* PixelBytes(EngineContext* ctx, const char* command, int32_t layer, uint32_t pointer, int32_t offset,
                    int64_t size) {
  // Everything is worked out from the recorded lock. For a 100 by 50 sprite on layer 5, total is
  // 20000; pointer 0x40050010 with offset 4 gives index 20, and a four-byte access ends at 24,
  // inside the pixels.
  const PixelLock& lock = ctx->pixelLocks.locks[layer];
  const VelHandle sprite = LayerSprite(ctx, layer);
  const uint64_t total = uint64_t(lock.dwWidth) * lock.dwHeight * 4;
  // The layer comes from the argument and not from the token, since in a sprite above 65536 bytes
  // pointer arithmetic runs into the layer bits. A pointer one below its base wraps to 4294967295,
  // far beyond that 20000-byte sprite.
  const uint64_t index = uint64_t(pointer - (kPixelToken | uint32_t(layer) << 16)) + uint64_t(int64_t(offset));
  uint8_t* bytes = nullptr;
  // Comparing handles refuses a token whose layer has since received another sprite. The bounds
  // are tested before any lock is taken.
  if (lock.hSprite != 0 && lock.hSprite == sprite && offset >= 0 && size >= 0 && index + uint64_t(size) <= total) {
    int w = 0, h = 0;
    uint32_t* px = LockPixels(sprite, &w, &h);
    // The size VEL reports now must equal the recorded one, because the bounds above were worked
    // out from the record.
    if (px != nullptr && uint32_t(w) == lock.dwWidth && uint32_t(h) == lock.dwHeight)
      bytes = reinterpret_cast<uint8_t*>(px) + index;
  }
  if (bytes == nullptr)
    VelDebugPrintf(0, 0, "%s : pixel access refused, layer %d, pointer 0x%08X, offset %d", command, layer, pointer,
                   offset);
  return bytes;
}

// The result is set to 0 before any test, so a refused read leaves 0. Only a bad layer returns 0;
// a refused access returns 1.
int Peek(EngineContext* ctx, const char* command, int size) {
  const int32_t layer = PopI(ctx);
  const uint32_t pointer = static_cast<uint32_t>(PopI(ctx));
  const int32_t offset = PopI(ctx);
  AdvResultSet(ctx, 0);
  if (!AdvSpriteLayerOk(layer)) return 0;
  const uint8_t* p = PixelBytes(ctx, command, layer, pointer, offset, size);
  if (p == nullptr) return 1;
  // Cleared first because a byte read fills only the lowest byte: 0xFF arrives as 255, not -1.
  // Copying with memcpy also allows an offset that is not a multiple of 4.
  uint32_t v = 0;
  std::memcpy(&v, p, size);
  AdvResultSet(ctx, static_cast<int32_t>(v));
  return 1;
}

// Takes the same three arguments as Peek and then the value, of which the lowest size bytes are
// written: 0x12345678 poked as a byte stores 0x78. No script result is set.
int Poke(EngineContext* ctx, const char* command, int size) {
  const int32_t layer = PopI(ctx);
  const uint32_t pointer = static_cast<uint32_t>(PopI(ctx));
  const int32_t offset = PopI(ctx);
  const uint32_t value = static_cast<uint32_t>(PopI(ctx));
  if (!AdvSpriteLayerOk(layer)) return 0;
  uint8_t* p = PixelBytes(ctx, command, layer, pointer, offset, size);
  // Shown from the next compose after sp_unlock_pixels, as VEL's lock promises.
  if (p != nullptr) std::memcpy(p, &value, size);
  return 1;
}

}  // namespace

// The result is 0 until a pixel has been read, so a skip, a bad id and a missing sprite all leave
// 0.
int AdvCmdSpGetPixel(EngineContext* ctx) {
  const int32_t id = PopI(ctx), x = PopI(ctx), y = PopI(ctx);
  AdvResultSet(ctx, 0);
  if (!AdvSpriteRangeOk(id, -1, kLayerCount - 1)) return 0;
  if (AdvSpriteSkipIs(ctx)) return 1;
  const VelHandle sprite = ImageSprite(ctx, id);
  if (sprite == 0) {
    VelDebugPrintf(0, 0, "error, sp_get_pixel  %d, %d, %d", id, x, y);
    return 0;
  }
  AdvResultSet(ctx, static_cast<int32_t>(VelGetPixel(sprite, x, y)));
  VelDebugPrintf(10, 0, "sp_get_pixel  %d, %d, %d", id, x, y);
  return 1;
}

// Checks in the same order as sp_get_pixel, and takes the colour before any check so that each
// path pops four values.
int AdvCmdSpSetPixel(EngineContext* ctx) {
  const int32_t id = PopI(ctx), x = PopI(ctx), y = PopI(ctx);
  const uint32_t argb = static_cast<uint32_t>(PopI(ctx));
  AdvResultSet(ctx, 0);
  if (!AdvSpriteRangeOk(id, -1, kLayerCount - 1)) return 0;
  if (AdvSpriteSkipIs(ctx)) return 1;
  const VelHandle sprite = ImageSprite(ctx, id);
  if (sprite == 0) {
    VelDebugPrintf(0, 0, "error, sp_set_pixel  %d, %d, %d, (hex)%08X", id, x, y, argb);
    return 0;
  }
  VelSetPixel(sprite, x, y, argb);
  VelDebugPrintf(10, 0, "sp_set_pixel  %d, %d, %d, (hex)%08X", id, x, y, argb);
  return 1;
}

int AdvCmdSpTextGetSize(EngineContext* ctx) {
  const uint32_t text = static_cast<uint32_t>(PopI(ctx));
  // The read mark first, then at most 260 text bytes and the terminator.
  char mark_and_text[4 + kTextBytes + 1] = {};
  AdvTextGet(ctx, mark_and_text, text, sizeof mark_and_text - 1);
  const char* buf = mark_and_text + 4;
  int w = 0, h = 0;
  VelFontGetSize(buf, &w, &h);
  // Packs height above width in one word: w = 120 and h = 24 give 0x00180078. The mask keeps a
  // width beyond 16 bits out of the height.
  const uint32_t ret = static_cast<uint32_t>(h) << 16 ^ (static_cast<uint32_t>(w) & 0xFFFF);
  AdvResultSet(ctx, static_cast<int32_t>(ret));
  VelDebugPrintf(10, 0, "sp_text_get_size  %s, (w=%d [%08X], h=%d [%08X]) / ret=&H%08X", buf, w, w, h, h, ret);
  return 1;
}

// A bad layer leaves the previous result alone, while an empty layer gives 0.
int AdvCmdSpGetShow(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  AdvResultSet(ctx, 0);
  const VelHandle sprite = LayerSprite(ctx, layer);
  if (ctx->layers[layer].lpImage == nullptr) return 1;
  VelSpriteInfo info{};
  const int32_t shown = VelSpriteGetInfo(sprite, &info) ? static_cast<int32_t>(info.dwWord[0]) : 0;
  AdvResultSet(ctx, shown);
  VelDebugPrintf(10, 0, "sp_get_show %d => %d", layer, shown);
  return 1;
}

// Ids above 127 reach ImageSprite too, so pool pictures can be measured. TempMemory is written
// only once the rectangle is known.
int AdvCmdSpGetRect(EngineContext* ctx) {
  const int32_t id = PopI(ctx), out = PopI(ctx);
  // Four words from out must stay inside TempMemory.
  if (!TempIndexOk(out, kTempMemoryWords - 4)) return 0;
  const VelHandle sprite = ImageSprite(ctx, id);
  VelRect r{};
  if (sprite == 0 || !VelSpriteGetRect(sprite, &r)) return 0;
  int32_t* t = ctx->script.TempMemory + out;
  t[0] = r.left;
  t[1] = r.top;
  t[2] = r.right;
  t[3] = r.bottom;
  VelDebugPrintf(10, 0, "sp_get_rect  %d, %d => %d, %d, %d, %d", id, out, r.left, r.top, r.right, r.bottom);
  return 1;
}

// Reads the whole info block, changes one word and writes it back, so the other words return as
// they were read.
int AdvCmdSpSetInfoWord(EngineContext* ctx) {
  const int32_t id = PopI(ctx);
  const uint32_t value = static_cast<uint32_t>(PopI(ctx));
  if (!AdvSpriteRangeOk(id, -1, kLayerCount - 1)) return 0;
  const VelHandle sprite = ImageSprite(ctx, id);
  VelSpriteInfo info;
  if (sprite == 0 || !VelSpriteGetInfo(sprite, &info)) return 0;
  info.dwWord[87] = value;
  VelSpriteSetInfo(sprite, &info);
  return 1;
}

int AdvCmdSpPeekByte(EngineContext* ctx) { return Peek(ctx, "sp_peek_byte", 1); }
int AdvCmdSpPeekDword(EngineContext* ctx) { return Peek(ctx, "sp_peek_dword", 4); }
int AdvCmdSpPokeByte(EngineContext* ctx) { return Poke(ctx, "sp_poke_byte", 1); }
int AdvCmdSpPokeDword(EngineContext* ctx) { return Poke(ctx, "sp_poke_dword", 4); }

// The destination's layer, pointer and offset come first, then the source's, then the byte count.
// A count of 0 or less copies nothing and logs nothing.
int AdvCmdSpCopyMem(EngineContext* ctx) {
  const int32_t la = PopI(ctx);
  const uint32_t pa = static_cast<uint32_t>(PopI(ctx));
  const int32_t oa = PopI(ctx), lb = PopI(ctx);
  const uint32_t pb = static_cast<uint32_t>(PopI(ctx));
  const int32_t ob = PopI(ctx), n = PopI(ctx);
  if (!AdvSpriteLayerOk(la) || !AdvSpriteLayerOk(lb)) return 0;
  if (n <= 0) return 1;
  // Both ranges must pass before a byte moves. The destination goes first, so when both are bad
  // only its refusal is logged.
  uint8_t* to = PixelBytes(ctx, "sp_copy_mem", la, pa, oa, n);
  if (to == nullptr) return 1;
  const uint8_t* from = PixelBytes(ctx, "sp_copy_mem", lb, pb, ob, n);
  if (from == nullptr) return 1;
  // The two ranges may overlap when both lie on one layer, which memcpy would not allow.
  std::memmove(to, from, static_cast<size_t>(n));
  return 1;
}

int AdvCmdSpLockPixels(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), pointer_out = PopI(ctx), pitch_out = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  // Both output indexes are tested before the lock, so a bad one leaves the sprite unlocked and
  // the table unchanged.
  if (!TempIndexOk(pointer_out, kTempMemoryWords - 1) || !TempIndexOk(pitch_out, kTempMemoryWords - 1)) return 0;
  const VelHandle sprite = LayerSprite(ctx, layer);
  if (ctx->layers[layer].lpImage == nullptr) return 1;
  int32_t* t = ctx->script.TempMemory;
  int w = 0, h = 0;
  if (LockPixels(sprite, &w, &h) == nullptr) {
    // A sprite without pixels writes zeros for the script to test; an empty layer has already
    // returned and left both words as they were.
    t[pointer_out] = 0;
    t[pitch_out] = 0;
    VelDebugPrintf(10, 0, "sp_lock_pixels %d => no pixels", layer);
    return 1;
  }
  t[pointer_out] = static_cast<int32_t>(kPixelToken | static_cast<uint32_t>(layer) << 16);
  // Bytes per row at four per pixel: a width of 100 gives 400.
  t[pitch_out] = w * 4;
  // PixelBytes measures each later access against this record, so it must hold the size this lock
  // returned.
  ctx->pixelLocks.locks[layer] = {sprite, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  VelDebugPrintf(10, 0, "sp_lock_pixels %d => %08X, %d", layer, static_cast<uint32_t>(t[pointer_out]), w * 4);
  return 1;
}

int AdvCmdSpUnlockPixels(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  const VelHandle sprite = LayerSprite(ctx, layer);
  if (sprite != 0) VelSpriteUnlock(sprite);
  // Cleared even if the layer has lost its sprite; from here on, old tokens for the layer are
  // refused.
  ctx->pixelLocks.locks[layer] = {};
  return 1;
}
