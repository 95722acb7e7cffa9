// Layer snapshot tests: the sprite tests' headless engine with a save context, real pictures
// in a data folder, the cell font face (exact text pixels), and helpers to take, reset, check
// and restore a save point.
#pragma once

#include <vector>

#include "graphics/layer_snapshot.h"
#include "save/save_context_state.h"
#include "save/save_point.h"
#include "tests/graphics_sprites/sprites_fixture.h"

namespace snapshot_test {

class SnapshotTest : public sprites_test::SpritesTest {
 protected:
  void SetUp() override {
    SpritesTest::SetUp();
    VelHeadlessFontCellFace(1);
    FontReset();
    ASSERT_EQ(AdvSaveContextInit(ctx), 1);
  }
  void TearDown() override {
    AdvScriptReset(ctx);
    AdvSaveContextUninit(ctx);
    VelHeadlessFontCellFace(0);
    FontReset();
    SpritesTest::TearDown();
  }
  static void FontReset() {
    VelFontSetType(0);
    VelFontSetFontSize(20);
    VelFontSetEffect(0);
    VelFontSetColor(0xFFFFFFFF, 0xFF000000);
  }
  // A w x h PNG whose pixels vary (so a shifted or scaled picture shows), alpha as given.
  void WritePattern(const std::string& name, int w, int hh, uint8_t alpha) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * hh);
    for (int y = 0; y < hh; ++y)
      for (int x = 0; x < w; ++x)
        px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(alpha) << 24 | (x * 3 & 0xFF) << 16 |
                                             (y * 5 & 0xFF) << 8 | ((x ^ y) & 0xFF);
    std::vector<uint8_t> out(VelImageTestEncodePng(px.data(), w, hh, nullptr, 0));
    VelImageTestEncodePng(px.data(), w, hh, out.data(), out.size());
    Write(name + ".png", out);
  }
  // File.dat id 0 reads as "no picture" in the block, so every script gives it a name that
  // sorts first and is never placed.
  void Run(const std::string& src) { SpritesTest::Run(".file reserved_id0 \"!\"\n" + src); }
  // Block 12 as the writer makes it now.
  std::vector<uint8_t> Block() {
    platform::ByteWriter w;
    AdvGraphicSave(ctx, w);
    return w.Take();
  }
  // The composed frame.
  static std::vector<uint32_t> Screen() {
    int w = 0, hh = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &hh);
    return std::vector<uint32_t>(f, f + static_cast<size_t>(w) * hh);
  }
  // Take at the script's pc, reset, check, restore: the load's steps in the open.
  void TakeResetRestore() {
    ASSERT_EQ(AdvSavePointTake(ctx, ctx->script.runner.dwPc), 1);
    const SaveContext& s = ctx->saveContext;
    held_.assign(s.lpSnapshot, s.lpSnapshot + s.dwCursor);
    AdvScriptReset(ctx);
    Frame();
    reset_screen_ = Screen();
    SnapshotError why{};
    ASSERT_EQ(AdvSnapshotCheck(ctx, held_.data(), held_.size(), &why), 1)
        << why.nBlock << " at " << why.nOffset << ": " << why.szWhat;
    ctx->saveContext.dwLoadedSize = static_cast<uint32_t>(held_.size());
    AdvSavePointRestore(ctx);
  }
  std::vector<uint8_t> held_;
  std::vector<uint32_t> reset_screen_;  // the frame composed between the reset and the restore
};

inline uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Byte offsets inside one saved layer, from its reference word.
constexpr size_t kInfoAt = 4, kBlockAAt = 4 + 352, kGraphicAt = kBlockAAt + 140, kMarkerAt = kGraphicAt + 132;
constexpr size_t kFlagsAt = kMarkerAt + 4, kShakeAt = kFlagsAt + 8, kSlotsAt = kShakeAt + 20;
constexpr size_t kTextsAt = kSlotsAt + 640;
constexpr size_t kLayersAt = 128;  // after the face slots

}  // namespace snapshot_test
