// Programs reached through the script: a deferred sp_set_anime starts at the run, a
// graphic.dat record's program starts when its layer is shown, sp_anime_clear and a released
// layer put the object back and free the program.
#include "graphics/anime.h"
#include "graphics/anime_frame.h"
#include "tests/graphics_sprites/sprites_fixture.h"
#include "tools/ani/ani_asm.h"

namespace anime_test {
namespace {

// Writes small assembled programs to files, runs script text that attaches them to layers, and
// steps the clock by hand to watch their values. A layer's hAnime leads from the object to its
// program, and an empty AniPrograms list shows that no program is left. Script runs and frames
// alternate: a run changes a program's state, and a frame moves it along.
class AniScript : public sprites_test::SpritesTest {
 protected:
  // Releasing a program writes back into the object it drives, so this comes before the base
  // fixture is torn down.
  void TearDown() override {
    AdvAnimeReleaseAll();
    SpritesTest::TearDown();
  }
  void WriteAni(const std::string& name, const std::string& text) {
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(ani::Assemble(text, &b, &error)) << error;
    Write(name, b);
  }
  void Frame(uint32_t ms) {
    now_ += ms;
    SetNow(now_);
    AdvGraphObjectFrameClear();
    AdvAnimeFrame(ctx);
  }
  uint32_t now_ = sprites_test::kT0;
};

TEST_F(AniScript, DeferredSetAnimeStartsAtTheRunAndClearPutsTheObjectBack) {
  WriteAni("breathe.ani", "loop: scale 10 100\nmove 0 -8 0 100\nwait 100\nscale -10 100\nmove 0 8 0 100\nwait 100\njump loop\n");
  Run("    call sp_create(7, f\"#FFFF0000\", 30, 40, 4, 4)\n"
      "    call run_no_wait\n"
      "    call sp_set_anime(7, f\"breathe\", 1)\n");
  GraphObject* o = Obj(7);
  ASSERT_NE(o->hAnime, 0u);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStatePaused) << "deferred: waits for the run";
  Frame(50);
  EXPECT_EQ(o->b.nAniPos[1], 0);
  Run("    call run_no_wait\n");
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStateWait);
  Frame(50);
  // Half of the 100 ms leg is done: -8 gives -4, and a scale of 10 percent gives 0.05 on top of 1.
  EXPECT_EQ(o->b.nAniPos[1], -4);
  EXPECT_FLOAT_EQ(AdvGraphObjectScaleSum(o), 1.05f);
  // At 150 ms the first leg is over and its -8 sits in AniAccum; the next frame starts the way
  // back. The clear below therefore has to undo a finished offset and a running move together.
  Frame(100);
  Frame(30);
  EXPECT_NE(o->AniAccum.nPos[1], 0);
  Run("    call sp_anime_clear(7)\n");
  EXPECT_EQ(o->hAnime, 0u);
  EXPECT_EQ(AdvGraphObjectPosSum(o, 1), 40) << "back in its place";
  EXPECT_FLOAT_EQ(AdvGraphObjectScaleSum(o), 1.0f);
  EXPECT_EQ(AniPrograms.head.lpNext, nullptr);
}

TEST_F(AniScript, GraphicRecordProgramStartsWhenTheLayerIsShownAndDiesWithIt) {
  Write("red.png", graphics_test::Png(8, 8, 0xFFFF0000));
  WriteAni("pulse.ani", "loop: scale 20 200\nwait 200\nscale -20 200\nwait 200\njump loop\n");
  Presets("btn file=red anime=pulse\n");
  Run("    call sp_load(f\"btn\", 5, 1)\n");
  GraphObject* o = Obj(5);
  ASSERT_NE(o, nullptr);
  // Kept apart from the object, since it is asked about after sp_cls has taken the layer away.
  const uint32_t handle = o->hAnime;
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(AdvAnimeStateGet(handle), kAniStatePaused);
  Run("    call sp_draw(5)\n"
      "    call run_no_wait\n");
  EXPECT_EQ(AdvAnimeStateGet(handle), kAniStateWait);
  Frame(100);
  // 100 of 200 ms: half of 20 percent.
  EXPECT_FLOAT_EQ(o->b.fAniScale, 0.1f);
  Run("    call sp_cls(5)\n"
      "    call run_no_wait\n");
  EXPECT_EQ(AdvAnimeIsActive(handle), 0u);
  EXPECT_EQ(AniPrograms.head.lpNext, nullptr);
}

TEST_F(AniScript, MissingFileIsLoggedAndLeavesNoProgram) {
  // The script asks for "nope", but the log shows the name in upper case.
  ExpectError("[NOPE.ani] の読み込みに失敗");
  Run("    call sp_create(7, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call sp_set_anime(7, f\"nope\", 0)\n");
  EXPECT_EQ(Obj(7)->hAnime, 0u);
}

TEST_F(AniScript, ResetReleasesEveryProgram) {
  // This program cannot end by itself, so an empty list afterwards is the work of the reset.
  WriteAni("w.ani", "wait forever\n");
  Run("    call sp_create(7, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call sp_set_anime(7, f\"w\", 0)\n");
  ASSERT_NE(AniPrograms.head.lpNext, nullptr);
  AdvScriptReset(ctx);
  EXPECT_EQ(AniPrograms.head.lpNext, nullptr);
}

}  // namespace
}  // namespace anime_test
