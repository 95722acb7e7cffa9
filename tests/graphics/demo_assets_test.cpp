// The demo game's generated data in build/data: graphic.dat names the character, and every
// picture loads through the engine's loader (the difference image finds its base).
#include "graphics/graphic_data.h"
#include "graphics/sprite_load.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Runs the demo game's generated pictures through the engine's own loader. The fixture points the
// file layer at the build folder's data directory, so tests name pictures without a path, and
// undoes this afterwards. One test goes from a graphic record to its file name and then to a
// loaded sprite's size, place and pixels; the other checks that icon strips show one cell at a
// time.
class DemoAssetsTest : public graphics_test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
  }
  void TearDown() override {
    // The base teardown comes last because ctx belongs to the base fixture. This call also runs
    // after the icon test, which loads no graphic data.
    AdvGraphicDataFree(ctx);
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    GraphicsTest::TearDown();
  }
};

TEST_F(DemoAssetsTest, PresetsAndPicturesLoad) {
  AdvGraphicDataLoad(ctx);
  GraphicRecord r;
  ASSERT_EQ(AdvGraphicFind("HEROINE", &r), 1);
  EXPECT_EQ(r.nPriorityStep, 1);
  EXPECT_EQ(r.dwFlags, static_cast<uint32_t>(kGraphicColor));
  char file[33];
  AdvGraphicFileName(&r, "HEROINE", file);
  EXPECT_STREQ(file, "CHARA_A");

  VelHandle bg = AdvSpriteLoad("bg_title", 1280, 720, 0, 0);
  EXPECT_EQ(VelSpriteGetWidth(bg), 1280);
  EXPECT_EQ(VelSpriteGetHeight(bg), 720);
  // The cast gives both list elements one type; a char array and a string literal would not deduce
  // together.
  for (const char* name : {static_cast<const char*>(file), "CHARA_A_SMILE"}) {
    VelHandle s = AdvSpriteLoad(name, 1280, 720, 0, 0);
    ASSERT_NE(s, 0u) << name;
    VelSpriteInfo i = Info(s);
    EXPECT_EQ(i.dwWord[7], 400u);
    EXPECT_EQ(i.dwWord[8], 600u);
    // (1280 - 400) / 2 = 440, the left edge that centres the figure.
    EXPECT_EQ(F(i, 2), 440.0f) << "placed by its origin";
    int w = 0, h = 0;
    const uint32_t* px = VelSpriteLock(s, &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0] >> 24, 0u) << "transparent around the figure";
    EXPECT_EQ(px[300 * 400 + 200] >> 24, 0xFFu);
    VelSpriteUnlock(s);
    VelSpriteRelease(ctx->hRenderTarget, s);
  }
  VelSpriteRelease(ctx->hRenderTarget, bg);
}

TEST_F(DemoAssetsTest, ModeIconsAreCellSheets) {
  for (const char* name : {"icon_wait", "icon_skip", "icon_auto"}) {
    VelHandle s = AdvSpriteLoad(name, 0, 0, 0, 0);
    ASSERT_NE(s, 0u) << name;
    EXPECT_EQ(VelSpriteGetWidth(s), 24) << name << ": one cell shown";
    EXPECT_EQ(Info(s).dwWord[7], 192u) << name << ": eight cells in the strip";
    VelSpriteRectSetPos(s, 7, 0);
    VelRect r{};
    VelSpriteGetRect(s, &r);
    // Cell 7 starts at 7 * 24 = 168.
    EXPECT_EQ(r.left, 168) << name << ": the cell stride is the cell";
    VelSpriteRelease(ctx->hRenderTarget, s);
  }
}

}  // namespace
