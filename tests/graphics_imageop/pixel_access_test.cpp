// Single pixels, sprite queries and the script's pixel memory: tokens in place of addresses,
// every access checked against the locked sprite.
#include "tests/graphics_imageop/imageop_fixture.h"

namespace imageop_test {
namespace {

using PixelAccess = ImageOpTest;

// Builds the value a lock hands to the script for a layer: the layer number sits from bit 16 up
// over 0x40000000, so layer 3 gives 0x40030000 and layer 4 gives 0x40040000. The low 16 bits are
// free for a byte position, which is why Token(3) + 8 still belongs to layer 3.
constexpr int32_t Token(int layer) { return static_cast<int32_t>(0x40000000u | static_cast<uint32_t>(layer) << 16); }

// Pixels are addressed by x and y and stored row by row, so in a picture 4 wide (3, 3) is index 15
// and (0, 3) is index 12. The return value says whether the command succeeded; the pixel itself
// comes back in register 0.
TEST_F(PixelAccess, GetAndSetPixelAndTheirErrors) {
  Picture(3, 4, 4, Pattern(1));
  EXPECT_EQ(Call(AdvCmdSpGetPixel, {3, 3, 3}), 1);
  EXPECT_EQ(static_cast<uint32_t>(R(0)), Pattern(1)[15]);
  EXPECT_EQ(Call(AdvCmdSpSetPixel, {3, 0, 3, static_cast<int32_t>(0xFF123456)}), 1);
  EXPECT_EQ(Get(3)[12], 0xFF123456u);
  // x = 4 is one past the last column. That is not an error: the command succeeds and reads 0,
  // whereas a layer without a picture makes it return 0.
  EXPECT_EQ(Call(AdvCmdSpGetPixel, {3, 4, 0}), 1);
  EXPECT_EQ(R(0), 0) << "outside the picture";
  EXPECT_TRUE(Logged("sp_set_pixel  3, 0, 3, (hex)FF123456", 10));

  ExpectError("範囲外");
  ExpectError("error, sp_get_pixel  9, 1, 1");
  ExpectError("error, sp_set_pixel  9, 1, 1, (hex)00000005");
  EXPECT_EQ(Call(AdvCmdSpGetPixel, {128, 0, 0}), 0);
  EXPECT_EQ(Call(AdvCmdSpGetPixel, {9, 1, 1}), 0) << "no picture";
  EXPECT_EQ(Call(AdvCmdSpSetPixel, {9, 1, 1, 5}), 0);

  ctx->words.dwHistorySkip = 1;
  // Register 0 is given a value other than 0, so the 0 expected after the skipped read must have
  // been written by the command.
  ctx->script.RegisterFile[0] = 77;
  EXPECT_EQ(Call(AdvCmdSpGetPixel, {3, 3, 3}), 1);
  EXPECT_EQ(R(0), 0) << "a forced skip reads 0";
  EXPECT_EQ(Call(AdvCmdSpSetPixel, {3, 1, 1, 7}), 1);
  ctx->words.dwHistorySkip = 0;
  EXPECT_EQ(Get(3)[5], Pattern(1)[5]) << "and writes nothing";
}

TEST_F(PixelAccess, TextSizeShowStateRectAndInfoWord) {
  // The cell face gives the glyphs fixed widths, 24 for a full-width character and 12 for an ASCII
  // one at size 24, so the expected size can be worked out by hand. It is switched off again once
  // the text is measured.
  VelHeadlessFontCellFace(1);
  VelFontSetFontSize(24);
  // 12 full-width characters and one ASCII: 12 * 24 + 12 = 300 wide, 24 high.
  Run(u8"    call sp_text_get_size(\"あいうえおかきくけこさしA\") -> r3\n");
  // Height and width share one register: 0x0018 in the high half is 24, and 0x012C in the low half
  // is 300.
  EXPECT_EQ(static_cast<uint32_t>(R(3)), 0x0018012Cu);
  VelHeadlessFontCellFace(0);

  Picture(3, 4, 4, Pattern(1));
  EXPECT_EQ(Call(AdvCmdSpGetShow, {3}), 1);
  EXPECT_EQ(R(0), 0) << "sp_create's picture shows at the run";
  AdvDisplayQueueRun(ctx);
  EXPECT_EQ(Call(AdvCmdSpGetShow, {3}), 1);
  EXPECT_EQ(R(0), 1);
  EXPECT_EQ(Call(AdvCmdSpGetShow, {9}), 1);
  EXPECT_EQ(R(0), 0) << "empty layer";

  // The rectangle takes four words, so 4092 is the last index that fits: it fills 4092 to 4095.
  // Index 4093 would need word 4096 and is refused in the cases below.
  EXPECT_EQ(Call(AdvCmdSpGetRect, {3, 4092}), 1);
  EXPECT_EQ((std::vector<int32_t>(ctx->script.TempMemory + 4092, ctx->script.TempMemory + 4096)),
            (std::vector<int32_t>{0, 0, 4, 4}));

  EXPECT_EQ(Call(AdvCmdSpSetInfoWord, {3, 0x5A5A1234}), 1);
  VelSpriteInfo info{};
  VelSpriteGetInfo(Sprite(3), &info);
  EXPECT_EQ(info.dwWord[87], 0x5A5A1234u);
  // The word travels with the description a save keeps.
  VelHandle again = VelSpriteCreate(VelRenderGetActive(), 4, 4, 0);
  VelSpriteSetInfo(again, &info);
  VelSpriteInfo back{};
  VelSpriteGetInfo(again, &back);
  EXPECT_EQ(back.dwWord[87], 0x5A5A1234u);
  VelSpriteRelease(VelRenderGetActive(), again);

  ExpectError("範囲外");
  // One refused call: the command, its arguments and the part of the log line that names the value
  // out of range.
  struct Case {
    int (*fn)(EngineContext*);
    std::initializer_list<int32_t> args;
    const char* line;
  };
  const Case cases[] = {
      {AdvCmdSpGetShow, {128}, "no = 128"},        {AdvCmdSpGetShow, {-1}, "no = -1"},
      {AdvCmdSpSetInfoWord, {128, 1}, "no = 128"}, {AdvCmdSpGetRect, {3, 4093}, "no = 4093"},
      {AdvCmdSpGetRect, {3, -1}, "no = -1"},       {AdvCmdSpLockPixels, {3, 4096, 0}, "no = 4096"},
      {AdvCmdSpLockPixels, {3, 0, -1}, "no = -1"}, {AdvCmdSpPeekByte, {128, 0, 0}, "no = 128"},
  };
  // A marker in the last word. A rectangle written from 4093 without a check would reach it with
  // its third word before leaving the array.
  ctx->script.TempMemory[4095] = 99;
  for (const Case& c : cases) {
    ClearLogs();
    EXPECT_EQ(Call(c.fn, c.args), 0) << c.line;
    EXPECT_TRUE(Logged(c.line, 0)) << c.line;
  }
  EXPECT_EQ(ctx->script.TempMemory[4095], 99) << "no write past TempMemory";
}

// Starts each test with two locked 4 x 4 pictures on layers 3 and 4. Each holds 16 pixels of 4
// bytes, so the valid byte positions are 0 to 63.
class PixelMemory : public ImageOpTest {
 protected:
  // The base set-up comes first because Picture and Lock need the engine context. The pictures
  // come before the locks, since a lock taken earlier would not reach a picture created after it.
  void SetUp() override {
    ImageOpTest::SetUp();
    Picture(3, 4, 4, Pattern(1));
    Picture(4, 4, 4, Pattern(2));
    Lock(3);
    Lock(4);
  }
  // The last two arguments are TempMemory indexes: layer 3 gets its token at 13 and its row size
  // at 23. The row size is in bytes, 4 pixels * 4 = 16. Each layer has its own indexes, so the
  // second lock does not overwrite the first one's results.
  void Lock(int layer) {
    ASSERT_EQ(Call(AdvCmdSpLockPixels, {layer, 10 + layer, 20 + layer}), 1);
    ASSERT_EQ(ctx->script.TempMemory[10 + layer], Token(layer));
    ASSERT_EQ(ctx->script.TempMemory[20 + layer], 16);
  }
  // The command returns 1 even when the access is refused, so callers must tell a refusal by the
  // log line and the 0 in register 0.
  int32_t PeekByte(int layer, int32_t pointer, int32_t offset) {
    EXPECT_EQ(Call(AdvCmdSpPeekByte, {layer, pointer, offset}), 1);
    return R(0);
  }
  int32_t PeekDword(int layer, int32_t pointer, int32_t offset) {
    EXPECT_EQ(Call(AdvCmdSpPeekDword, {layer, pointer, offset}), 1);
    return R(0);
  }
};

TEST_F(PixelMemory, PokesShowAfterTheUnlock) {
  // Without this run the picture would still be waiting in the queue, and the composed frame below
  // would not contain it.
  AdvDisplayQueueRun(ctx);
  EXPECT_EQ(Call(AdvCmdSpPokeDword, {3, Token(3), 0, static_cast<int32_t>(0xFF00FF00)}), 1);
  // Byte 6 is byte 2 of pixel 1. Pixels are little-endian words, so this is bits 16 to 23, the
  // part that the last check masks out and replaces with 0xAB.
  EXPECT_EQ(Call(AdvCmdSpPokeByte, {3, Token(3), 6, 0xAB}), 1);
  EXPECT_EQ(static_cast<uint32_t>(PeekDword(3, Token(3), 0)), 0xFF00FF00u);
  EXPECT_EQ(PeekByte(3, Token(3), 6), 0xAB);
  EXPECT_EQ(Call(AdvCmdSpUnlockPixels, {3}), 1);
  EXPECT_EQ(ctx->pixelLocks.locks[3].hSprite, 0u) << "the record goes with the unlock";
  const Pixels f = Frame();
  EXPECT_EQ(f[0] & 0xFFFFFF, 0x00FF00u) << "the poked pixel is composed";
  EXPECT_EQ(Get(3)[1], (Pattern(1)[1] & 0xFF00FFFFu) | 0xAB0000u);
}

TEST_F(PixelMemory, BoundsTokensAndStaleLocks) {
  ExpectError("pixel access refused");
  struct Case {
    const char* what;
    int layer;
    int32_t pointer, offset;
    int size;
    bool ok;
  };
  // An access passes when the whole of it lies within the 64 bytes: 60 + 4 = 64 does, 61 + 4 = 65
  // does not. The parts are checked as well as the sum: Token(3) - 1 with offset 1, or 8 - 4,
  // would land inside and is still refused. Adding the huge offset to the token would overflow 32
  // signed bits.
  const Case cases[] = {
      {"last byte", 3, Token(3), 63, 1, true},
      {"one past it", 3, Token(3), 64, 1, false},
      {"last word", 3, Token(3), 60, 4, true},
      {"word over the end", 3, Token(3), 61, 4, false},
      {"pointer inside", 3, Token(3) + 8, 4, 4, true},
      {"pointer below the token", 3, Token(3) - 1, 1, 1, false},
      {"another layer's token", 3, Token(4), 0, 1, false},
      {"negative offset", 3, Token(3) + 8, -4, 1, false},
      {"huge offset", 3, Token(3), 0x7FFFFFFF, 1, false},
      {"raw address", 3, 0x12345678, 0, 1, false},
      {"layer without a lock", 9, Token(9), 0, 1, false},
  };
  for (const Case& c : cases) {
    ClearLogs();
    ctx->script.RegisterFile[0] = 77;
    if (c.size == 1) PeekByte(c.layer, c.pointer, c.offset);
    else PeekDword(c.layer, c.pointer, c.offset);
    EXPECT_EQ(Logged("pixel access refused", 0), !c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(R(0), 0) << c.what;
      EXPECT_TRUE(Logged("layer " + std::to_string(c.layer), 0)) << c.what;
    }
  }
  const Pixels before = Get(3);
  // Three of these four bytes, 61 to 63, lie inside the picture. A refused word must not be
  // written in part.
  Call(AdvCmdSpPokeDword, {3, Token(3), 61, -1});
  Call(AdvCmdSpPokeByte, {3, Token(3), 64, -1});
  EXPECT_EQ(Get(3), before) << "refused pokes write nothing";

  // A new picture on the layer, or none: the old lock no longer reaches anything.
  Picture(3, 4, 4, Pattern(5));
  ClearLogs();
  PeekByte(3, Token(3), 0);
  EXPECT_TRUE(Logged("sp_peek_byte : pixel access refused, layer 3, pointer 0x40030000, offset 0", 0));
  Call(AdvCmdSpCls, {4});
  ClearLogs();
  Call(AdvCmdSpPokeByte, {4, Token(4), 0, 1});
  EXPECT_TRUE(Logged("sp_poke_byte : pixel access refused", 0));
}

TEST_F(PixelMemory, CopyMemChecksBothSides) {
  ExpectError("pixel access refused");
  // la and oa are the target layer and offset, lb and ob the source, n the number of bytes.
  struct Case {
    const char* what;
    int32_t la, oa, lb, ob, n;
    bool ok;
  };
  const Case cases[] = {
      {"overlapping forward in one layer", 3, 4, 3, 0, 12, true},
      {"overlapping backward in one layer", 3, 0, 3, 4, 12, true},
      {"across layers", 4, 8, 3, 0, 8, true},
      {"n too large for the target", 3, 60, 4, 0, 8, false},
      {"n too large for the source", 3, 0, 4, 60, 8, false},
      {"n = 0", 3, 0, 4, 0, 0, true},
      {"n < 0", 3, 0, 4, 0, -4, true},
  };
  // Every case gets fresh pictures, and therefore fresh locks: the ones from the previous round
  // belong to sprites that have been replaced.
  for (const Case& c : cases) {
    base_.clear();
    Picture(3, 4, 4, Pattern(1));
    Picture(4, 4, 4, Pattern(2));
    Lock(3);
    Lock(4);
    std::vector<uint8_t> a(64), b(64);
    Pixels pa = Get(c.la), pb = Get(c.lb);
    std::memcpy(a.data(), pa.data(), 64);
    std::memcpy(b.data(), pb.data(), 64);
    // The expected bytes are built from two copies taken before the command. When source and
    // target are the same layer, an overlapping copy must therefore deliver the source as it was,
    // not bytes already overwritten. Refused cases and n <= 0 leave the target as it stood.
    if (c.ok && c.n > 0) std::memmove(a.data() + c.oa, b.data() + c.ob, c.n);
    ClearLogs();
    EXPECT_EQ(Call(AdvCmdSpCopyMem, {c.la, Token(c.la), c.oa, c.lb, Token(c.lb), c.ob, c.n}), 1) << c.what;
    Pixels got = Get(c.la);
    EXPECT_EQ(std::memcmp(got.data(), a.data(), 64), 0) << c.what;
    EXPECT_EQ(Logged("sp_copy_mem : pixel access refused", 0), !c.ok) << c.what;
  }
}

TEST_F(PixelMemory, InfoSpritesLockNothing) {
  // A picture created during a scene skip has a sprite but no pixels to lock.
  ctx->words.dwSceneSkip = 1;
  Run("    call sp_create(5, f\"#FF102030\", 0, 0, 4, 4)\n");
  ctx->words.dwSceneSkip = 0;
  // Both words are filled beforehand, so the zeros show that the command writes them instead of
  // leaving old values that a script could take for a token.
  ctx->script.TempMemory[1] = 5;
  ctx->script.TempMemory[2] = 5;
  EXPECT_EQ(Call(AdvCmdSpLockPixels, {5, 1, 2}), 1);
  EXPECT_EQ(ctx->script.TempMemory[1], 0);
  EXPECT_EQ(ctx->script.TempMemory[2], 0);
  EXPECT_EQ(ctx->pixelLocks.locks[5].hSprite, 0u);
  ExpectError("pixel access refused");
  PeekByte(5, Token(5), 0);
  EXPECT_EQ(R(0), 0);
}

TEST_F(PixelMemory, TheResetForgetsTheLocks) {
  AdvScriptReset(ctx);
  for (const PixelLock& l : ctx->pixelLocks.locks) EXPECT_EQ(l.hSprite, 0u);
}

}  // namespace
}  // namespace imageop_test
