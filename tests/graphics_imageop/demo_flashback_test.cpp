// The demo's flashback, played with its own input file: the soft, vignetted backdrop behind
// the sharp heroine, and the same frame again after its pictures are loaded anew and the
// slots replayed, as a restore does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/input_script.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/graphic_data.h"
#include "graphics/image_op.h"
#include "graphics/sprite_load.h"
#include "save/save_file.h"
#include "save/save_point.h"
#include "tests/frame/frame_fixture.h"
#include "text/button_state.h"
#include "text/message_window_state.h"
#include "text/select.h"
#include "tools/sasm/sasm.h"
#include "vel/file/file_control.h"

namespace imageop_test {
namespace {

class DemoFlashback : public frame_test::FrameTest {
 protected:
  DemoFlashback() {
    vel_width_ = 1280;  // the whole screen: the inset and the message window too
    vel_height_ = 720;
  }
  void SetUp() override {
    FrameTest::SetUp();
    bMovieSkip = 1;  // extras.txt counts its frames from the title, not the intro
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    // Its own save folder: the extras before the flashback save and load slot 2.
    save_dir_ = sorvane_test::MakeTempDir("flashback");
    ASSERT_TRUE(AdvStrCopy(SaveFolderPath, kAdvPathMax, save_dir_.c_str()));
    ASSERT_EQ(AdvSaveContextInit(ctx()), 1);  // the text lines' save points
    VelHeadlessFontCellFace(1);
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
    AdvGraphicDataLoad(ctx());
  }
  void TearDown() override {
    bMovieSkip = 0;
    AdvGraphicDataFree(ctx());
    AdvButtonReleaseAll(ctx());
    AdvSelectReset(ctx());
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    VelHeadlessFontCellFace(0);
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    SaveFolderPath[0] = 0;
    AdvScriptReset(ctx());
    AdvSaveContextUninit(ctx());
    FrameTest::TearDown();
  }
  std::vector<uint32_t> FrameNow() {
    int w = 0, hh = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &hh);
    return f ? std::vector<uint32_t>(f, f + static_cast<size_t>(w) * hh) : std::vector<uint32_t>();
  }
  VelHandle LayerSprite(int n) { return ctx()->layers[n].lpImage ? ctx()->layers[n].lpImage->hSprite : 0; }
  // The layer's picture as a load makes it again.
  void Reload(int n, const char* name, int w, int hh) {
    const VelHandle fresh = AdvSpriteLoad(name, w, hh, 0, 0);
    ASSERT_NE(fresh, 0u) << name;
    int fw = 0, fh = 0, lw = 0, lh = 0;
    const uint32_t* from = VelSpriteLock(fresh, &fw, &fh);
    uint32_t* to = VelSpriteLock(LayerSprite(n), &lw, &lh);
    ASSERT_TRUE(from && to && fw == lw && fh == lh) << name;
    std::copy(from, from + static_cast<size_t>(fw) * fh, to);
    VelSpriteUnlock(LayerSprite(n));
    VelSpriteRelease(VelRenderGetActive(), fresh);
  }
  int saved_w_ = 0, saved_h_ = 0;
  std::string save_dir_;
};

constexpr int kDark = 4, kBack = 5, kChara = 20, kInset = 26;

TEST_F(DemoFlashback, SoftDarkEdgedBackdropBehindTheSharpHeroineAndTheSameAfterARestore) {
  // The demo's scenes come in through .include.
  std::string source, error;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm", &source, &lines, &error)) << error;
  h->Assemble(source);
  sorvane_test::InputScript input(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/extras.txt");
  ASSERT_FALSE(input.empty());
  int line_frame = 0;
  constexpr int kAfterLine = 40;  // the run's fade is over, the line still appears
  std::vector<uint32_t> live;
  for (int frame = 1; frame <= 4000 && live.empty(); ++frame) {
    for (const sorvane_test::InputEvent& e : input.Due(frame, [&](const std::string& t) { return Logged(t); })) {
      if (e.what == "move") VelHeadlessMouseMove(e.a, e.b);
      if (e.what == "click") {
        VelHeadlessMouseMove(e.a, e.b);
        VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
        VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
      }
    }
    Step();
    if (line_frame == 0 && Logged("あの日も", 10)) line_frame = frame;
    if (line_frame != 0 && frame == line_frame + kAfterLine) live = FrameNow();
  }
  ASSERT_NE(line_frame, 0) << "the flashback's first line was reached";
  ASSERT_EQ(live.size(), 1280u * 720u);
  EXPECT_EQ(ctx()->layers[kBack].ImageOps[0].dwKind, kImageOpGaussianBlur);
  EXPECT_EQ(ctx()->layers[kBack].ImageOps[1].dwKind, kImageOpMask);
  EXPECT_EQ(ctx()->layers[kInset].ImageOps[0].dwKind, kImageOpCopyLayer);

  // Dark edges: the vignette lets the black behind show in the corners.
  for (int c : {0, 2 * 1280 + 2, 8 * 1280}) EXPECT_LT(live[c] & 0xFFFFFF, 0x080808u) << c;
  EXPECT_GT(live[240 * 1280 + 320] & 0xFF, 0x20u) << "the middle is not";
  const uint32_t* back = VelSpriteLock(LayerSprite(kBack), nullptr, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back[360 * 1280 + 640] >> 24, 0u) << "the middle is kept";
  EXPECT_EQ(back[0] >> 24, 0u) << "the corner is cut";
  // Sharp: the heroine carries no image operation (her emblem's child link only).
  for (const ImageOp& op : ctx()->layers[kChara].ImageOps) EXPECT_EQ(op.dwKind & ~kImageOpChildLink, 0u);

  // A restore: every picture loaded again as it was, then the slots in recording order (the
  // inset's copy of the sharp backdrop before the backdrop's blur).
  Reload(kBack, "bg_title", 1280, 720);
  Reload(kInset, "#FFF0F0F0", 288, 168);
  VelHeadlessCompose();
  EXPECT_NE(FrameNow(), live) << "the pictures as loaded differ";
  ctx()->imageOps = {};
  const uint64_t restored[2] = {(1ull << kDark) | (1ull << kBack) | (1ull << kChara) | (1ull << kInset), 0};
  AdvImageOpReplayAll(ctx(), restored);
  VelHeadlessCompose();
  const std::vector<uint32_t> again = FrameNow();
  size_t differ = 0;
  for (size_t i = 0; i < live.size(); ++i) differ += (again[i] & 0xFFFFFF) != (live[i] & 0xFFFFFF);
  EXPECT_EQ(differ, 0u) << "the restored frame equals the live one";

  // As a player: save at the line, read on to the next one, load. The line begins again, and
  // the frame as many frames after it as before equals the live one pixel for pixel.
  const std::string slot = AdvSaveSlotPath(5, false);
  ASSERT_EQ(AdvSaveFileWrite(ctx(), slot.c_str()), 1);
  // A click while the line still appears only shows it whole: read on once it waits.
  ASSERT_NE(StepUntil([&] { return (ctx()->messageWindow.TextState & kLinePhaseMask) == kLinePhaseClick; }, 400), 0)
      << "the line waits for its click";
  ClearLogs();
  VelHeadlessMouseMove(640, 600);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  ASSERT_NE(StepUntil([&] { return Logged("思い出は", 10); }, 10), 0) << "the click reads on";
  for (int i = 0; i < kAfterLine; ++i) Step();
  EXPECT_NE(FrameNow(), live) << "the next line is up";
  ClearLogs();
  ASSERT_EQ(AdvSaveLoad(ctx(), 5), 1);
  ASSERT_NE(StepUntil([&] { return Logged("あの日も", 10); }, 400), 0) << "the load begins the line again";
  for (int i = 0; i < kAfterLine; ++i) Step();
  const std::vector<uint32_t> loaded = FrameNow();
  ASSERT_EQ(loaded.size(), live.size());
  differ = 0;
  for (size_t i = 0; i < live.size(); ++i) differ += loaded[i] != live[i];
  EXPECT_EQ(differ, 0u) << "the frame after the load equals the frame before the save";
  EXPECT_EQ(ctx()->layers[kBack].ImageOps[0].dwKind, kImageOpGaussianBlur);
  EXPECT_EQ(ctx()->layers[kInset].ImageOps[0].dwKind, kImageOpCopyLayer);
}

}  // namespace
}  // namespace imageop_test
