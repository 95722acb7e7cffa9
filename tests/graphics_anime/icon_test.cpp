// A window icon whose graphic.dat record names a program animates as soon as it is set, and
// the window's release frees the program.
#include "graphics/anime.h"
#include "graphics/anime_frame.h"
#include "graphics/graph_object_update.h"
#include "tests/text_window/window_fixture.h"
#include "tools/ani/ani_asm.h"
#include "tools/gdat/gdat.h"

namespace anime_test {
namespace {

// Assembles a looping bob program, hands a one-record graphic table to the loader as bytes, and
// sets the window icon from that record. The clock is then stepped by hand and the icon's summed y
// is read after each frame. The table must be loaded before the icon is set, because the record is
// what ties the icon to its program.
class AniIcon : public window_test::WindowTest {};

TEST_F(AniIcon, ClickWaitIconBobsThroughItsProgram) {
  std::vector<uint8_t> b;
  std::string error;
  ASSERT_TRUE(ani::Assemble("loop: move 0 -4 0 100\nwait 100\nmove 0 4 0 100\nwait 100\njump loop\n", &b, &error));
  Write("bob.ani", b);
  std::vector<GraphicRecord> recs;
  std::vector<uint8_t> dat;
  ASSERT_TRUE(gdat::ParseList("icon file=icon anime=bob\n", &recs, &error)) << error;
  ASSERT_TRUE(gdat::Build(recs, false, &dat, &error)) << error;
  AdvGraphicDataLoadBytes(dat.data(), dat.size());
  Init();
  ASSERT_EQ(Run(AdvCmdTextSetIcon, {0, Id("f_icon"), 1100, 690}), 1);
  GraphObject* icon = W().Icon[0].lpObject;
  ASSERT_NE(icon, nullptr);
  const uint32_t handle = icon->hAnime;
  EXPECT_EQ(AdvAnimeStateGet(handle), kAniStateWait) << "started when set";
  uint32_t now = VeltimeGetTime();
  int32_t ys[4];
  for (int32_t& y : ys) {
    // The rise gives -2 at 50 ms and -4 at 100 ms, where the wait ends too. The 150 ms frame
    // starts the descent, so y stays at -4; at 200 ms it is half way down.
    now += 50;
    VelHeadlessSetTime(now);
    VelUpdateTime();
    AdvGraphObjectFrameClear();
    AdvAnimeFrame(ctx);
    y = AdvGraphObjectPosSum(icon, 1);
  }
  EXPECT_EQ(ys[0], 690 - 2);
  EXPECT_EQ(ys[1], 690 - 4);
  EXPECT_EQ(ys[2], 690 - 4) << "the way back starts in the frame after the wait";
  EXPECT_EQ(ys[3], 690 - 2);
  MessageWindowRelease(ctx);
  EXPECT_EQ(AdvAnimeIsActive(handle), 0u);
  AdvGraphicDataFree(nullptr);
}

}  // namespace
}  // namespace anime_test
