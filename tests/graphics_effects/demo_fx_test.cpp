// The demo's screen-effect scene, played through the whole demo with the demo's own input and
// a click whenever a line waits: every effect is reached in order, the snow comes back with
// the load, the flash covers the screen, the window frame shakes with the layers, the
// flashback waves the background and not the heroine, petals fall at the end; no error line.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/input_script.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graphic_data.h"
#include "save/save_context_state.h"
#include "tests/graphics_effects/effects_fixture.h"
#include "tools/sasm/sasm.h"

namespace effects_test {
namespace {

class DemoFxTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    bMovieSkip = 1;  // extras.txt counts its frames from the title, not the intro
    VelSystemPathClear();
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
    VelHeadlessFontCellFace(1);
    AdvGraphicDataLoad(ctx);
    ASSERT_EQ(AdvSaveContextInit(ctx), 1);
    // The extras save into slots: a save folder of the test's own, never the root folder an
    // empty path would name.
    save_dir_ = sorvane_test::MakeTempDir("fx_save");
    std::string save = save_dir_;
    for (char& c : save)
      if (c == '/') c = '\\';
    AdvStrCopy(SaveFolderPath, kAdvPathMax, save.c_str());
  }
  void TearDown() override {
    bMovieSkip = 0;
    SaveFolderPath[0] = 0;
    std::error_code ec;
    std::filesystem::remove_all(save_dir_, ec);
    AdvGraphicDataFree(ctx);
    AdvSaveContextUninit(ctx);
    VelHeadlessFontCellFace(0);
    EffectTest::TearDown();
  }
  void ClickAt(int x, int y) {
    VelHeadlessMouseMove(x, y);
    VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
    VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  }
  std::string save_dir_;
  int CountLogged(const std::string& s) {
    int n = 0;
    for (const sorvane_test::LogLine& l : Logs()) n += l.text.find(s) != std::string::npos;
    return n;
  }
  uint32_t Pixel(int x, int y) {
    VelHeadlessCompose();
    int w = 0, hh = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &hh);
    return f[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
  }
};

TEST_F(DemoFxTest, TheSceneReachesEveryEffect) {
  ExpectError("load error");  // the extra before may save and load without a save point held
  std::string source, error;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm", &source, &lines, &error))
      << error;
  h->Assemble(source);
  // The read file's clicks, then a click whenever a line may wait (never during a flash, a
  // shake or an fx wait, where a click would cut them short).
  sorvane_test::InputScript input(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/extras.txt");
  ASSERT_FALSE(input.empty());
  bool flash_seen = false, frame_shook = false, waved = false, petals = false, snow_back = false;
  int quiet = 0;
  for (int frame = 1; frame <= 6000 && !petals; ++frame) {
    for (const sorvane_test::InputEvent& e : input.Due(frame, [&](const std::string& t) { return Logged(t); }))
      if (e.what == "click") ClickAt(e.a, e.b);
    const bool scene = input.Idle() && frame > 200;
    const bool busy = (E().dwActive & (kEffectShake | kEffectFlush)) != 0 || FxAreaData.bWaitLatch != 0;
    if (scene && !busy && ++quiet >= 40) {
      quiet = 0;
      ClickAt(640, 600);
    }
    Step();
    if (CountLogged("snow SNOW, 0, 80, 120") == 2 && !snow_back) {
      snow_back = true;
      EXPECT_TRUE(Logged("load ")) << "the second snow comes with the load";
      EXPECT_EQ(E().nSnowState, kEffectRunning);
      EXPECT_EQ(E().snowArgs.dwCount, 120u);
    }
    if (E().hFlushSprite != 0 && !flash_seen) {
      flash_seen = true;
      EXPECT_EQ(Pixel(640, 300), 0xFFFFFFu);
      EXPECT_EQ(Pixel(10, 700), 0xFFFFFFu);
    }
    const GraphObject* win = ctx->messageWindow.lpBaseObject;
    const GraphObject* back = ctx->layers[1].lpImage;
    if ((E().dwActive & kEffectShake) && win && back && (win->b.nShakeX != 0 || win->b.nShakeY != 0) &&
        (back->b.nShakeX != 0 || back->b.nShakeY != 0))
      frame_shook = true;
    if (!waved && back && VelSpriteGetFxEffectState(back->hSprite) == 1) {
      waved = true;
      const GraphObject* chara = ctx->layers[20].lpImage;
      ASSERT_NE(chara, nullptr);
      EXPECT_EQ(VelSpriteGetFxEffectState(chara->hSprite), 0) << "the heroine stands straight";
    }
    petals = E().nSakuraState == kEffectRunning;
  }
  if (!petals) {
    std::vector<sorvane_test::LogLine> all = Logs();
    for (size_t i = all.size() > 30 ? all.size() - 30 : 0; i < all.size(); ++i) std::printf("LOG %s\n", all[i].text.c_str());
  }
  EXPECT_TRUE(snow_back);
  EXPECT_TRUE(Logged("effect_stop 4, 1500", 10));
  EXPECT_TRUE(flash_seen);
  EXPECT_TRUE(Logged("flush 0xFFFFFF", 10));
  EXPECT_TRUE(Logged("shake 2, 12, 600, 3", 10));
  EXPECT_TRUE(frame_shook) << "the window frame moves with the layers";
  EXPECT_TRUE(waved);
  EXPECT_TRUE(Logged("fx_raster_stop 1, 600", 10));
  ASSERT_TRUE(petals) << "the ending's petals";
  EXPECT_TRUE(Logged("sakura PETALS, 0, 40, 90", 10));
  EXPECT_EQ(E().dwActive & kEffectSnow, 0u) << "the snow had stopped";
}

}  // namespace
}  // namespace effects_test
