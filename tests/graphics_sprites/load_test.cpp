// sp_load: pictures loaded on the work thread and attached on the script's thread; the waits;
// releases while a load is still out.
#include <atomic>
#include <thread>

#include "engine/frame/engine_frame.h"
#include "graphics/sprite_load_job.h"
#include "platform/sleep.h"
#include "tests/graphics_sprites/sprites_fixture.h"

namespace sprites_test {
namespace {

using graphics_test::Krx;
using graphics_test::Png;

// Holds the work thread until opened, so a test decides when a queued load may run.
struct WorkGate {
  // Both flags are shared by the test's thread and the work thread, so they are atomic.
  std::atomic<bool> open{false};
  std::atomic<bool> entered{false};
  // Runs on the work thread. It reports that it has started and then occupies the thread until the
  // gate opens, so the jobs queued behind it have to wait. The gate must outlive the job, which
  // keeps a pointer to it.
  static void Job(void* p) {
    auto* g = static_cast<WorkGate*>(p);
    g->entered = true;
    while (!g->open) platform::SleepUs(200);
  }
  // Returns once the job holds the work thread. Without the second wait a load queued next could
  // not be counted on to stay pending.
  void Close() {
    ASSERT_EQ(VelAttachWorkProcess(Job, this), 1);
    while (!entered) platform::SleepUs(200);
  }
};

class Loads : public SpritesTest {
 protected:
  void SetUp() override {
    SpritesTest::SetUp();
    // The picture's own origin is (12, 34), which the placement checks below add to the preset's
    // offset.
    Write("pic.krx", Krx(40, 30, 0xFF00FF00, nullptr, 12, 34));
  }
  // The gate is opened first: a test that stopped early may have left it closed, and the work
  // thread would then still be held during the base's teardown.
  void TearDown() override {
    gate.open = true;
    SpritesTest::TearDown();
  }
  bool Loading(int layer) { return AdvSpriteLoadPendingIs(ctx, layer); }
  WorkGate gate;
};

TEST_F(Loads, AQueuedLoadIsAttachedByTheWaitAndPlacedByItsOrigin) {
  Presets("pic file=pic x=5 y=6 colour=C0FFFFFF\n");
  // The gate closes before sp_load, so the state between queueing and loading can be looked at
  // without a race.
  gate.Close();
  Run("    call sp_load(f\"pic\", 9, 0)\n");
  ASSERT_NE(Obj(9), nullptr);
  EXPECT_EQ(Sprite(9), 0u) << "the job waits behind the gate";
  EXPECT_EQ(L(9).dwFlags, kLayerLoad) << "set by the handler, before the job runs";
  EXPECT_TRUE(Loading(9));
  // Opened before the wait, because the load cannot finish while the gate job holds the thread.
  gate.open = true;
  Run("    call sp_load_wait(9)\n"
      "    call run_no_wait\n");
  ASSERT_NE(Sprite(9), 0u);
  EXPECT_FALSE(Loading(9));
  const GraphObject* o = Obj(9);
  // The origin (12, 34) and the preset's (5, 6) add up to (17, 40).
  EXPECT_EQ(o->a.nBasePos[0], 12 + 5);
  EXPECT_EQ(o->a.nBasePos[1], 34 + 6);
  EXPECT_EQ(o->a.nBasePos[2], 0);
  EXPECT_EQ(o->a.dwBaseColor, 0xC0FFFFFFu) << "the record was applied";
  EXPECT_EQ(Info(o->hSprite).dwWord[13], static_cast<uint32_t>(4999 - 9));
  EXPECT_FALSE(Shown(o->hSprite)) << "sp_load does not show the picture";
  EXPECT_TRUE(Logged("sp_load  PIC, 9, 0", 10));
  EXPECT_TRUE(Logged("sp_load_wait  9 : time", 10));
  Run("    call sp_draw(9)\n"
      "    call run_no_wait\n");
  EXPECT_TRUE(Shown(Sprite(9)));
}

TEST_F(Loads, FileIdZeroIsARealPictureAndTheWaitEndsWithIt) {
  // pic is the only name in File.dat: FileId 0.
  Run("    call sp_load(f\"pic\", 4, 0)\n"
      "    call sp_load_wait(4)\n");
  ASSERT_NE(Sprite(4), 0u);
  // The reference is the FileId itself, so 0 is a valid value here and must not be read as having
  // no picture.
  EXPECT_EQ(Obj(4)->dwImageRef, 0u);
  EXPECT_FALSE(Logged("time 3000"));
  EXPECT_FALSE(Loading(4));
}

TEST_F(Loads, TheFrameAttachesAFinishedLoadAtItsStart) {
  Run("    call sp_load(f\"pic\", 9, 0)\n");
  // The job has ended by now, yet the layer is still without a sprite. Attaching is left to the
  // script's thread, so the frame can do it at a known point.
  VelWorkWaitIdle();
  EXPECT_EQ(Sprite(9), 0u) << "the job itself writes no layer";
  AdvEngineFrame(ctx);
  EXPECT_NE(Sprite(9), 0u);
}

TEST_F(Loads, SyncLoadsAndMissingFiles) {
  ExpectError("sprite load error [NOPE]");
  Run("    call sp_load(f\"pic\", 2, 1)\n");
  EXPECT_NE(Sprite(2), 0u) << "sync: attached before the handler returns";
  Run("    call sp_load(f\"nope\", 3, 1)\n");
  EXPECT_EQ(Obj(3), nullptr);
  // A queued load that fails must also end the wait, and the record prepared for the layer must be
  // gone afterwards.
  Run("    call sp_load(f\"nope\", 3, 0)\n"
      "    call sp_load_wait(3)\n");
  EXPECT_EQ(Obj(3), nullptr);
  EXPECT_EQ(SpritesNow(), sprites0 + 1);
}

TEST_F(Loads, AReleaseWaitsForTheLoadAndNothingIsWrittenIntoTheEmptiedLayer) {
  gate.Close();
  Run("    call sp_load(f\"pic\", 9, 0)\n");
  // The gate opens while sp_cls waits.
  std::thread opener([this] {
    // The delay gives sp_cls time to reach its wait. If the gate opened sooner the result would be
    // the same, with less waiting.
    platform::SleepUs(5000);
    gate.open = true;
  });
  Run("    call sp_cls(9)\n"
      "    call run_no_wait\n");
  // The thread must be joined before it goes out of scope, since destroying a joinable std::thread
  // ends the program.
  opener.join();
  EXPECT_EQ(Obj(9), nullptr);
  EXPECT_EQ(SpritesNow(), sprites0) << "the loaded sprite went with the layer";
}

TEST_F(Loads, AStaleLoadIsReleasedWhenItArrives) {
  gate.Close();
  Run("    call sp_load(f\"pic\", 9, 0)\n");
  AdvLayerRelease(ctx, &L(9));  // as face_cls does: at once, no wait
  // The layer is filled again while the old load is still out, so that load arrives at a layer
  // that is in use and must not replace the picture.
  Run("    call sp_set_ex(f\"#FFFF0000\", 9, 0, 0, 0)\n");
  const VelHandle red = Sprite(9);
  gate.open = true;
  VelWorkWaitIdle();
  AdvSpriteLoadAttachAll(ctx);
  EXPECT_EQ(Sprite(9), red) << "the newer picture stays";
  EXPECT_EQ(SpritesNow(), sprites0 + 1);

  // A newer load on the layer outdates one still out.
  gate.entered = false;
  // Both flags are reset before the gate is used again. With entered still true, Close would
  // return before the new job held the thread, and with open still true the job would not hold it
  // at all.
  gate.open = false;
  gate.Close();
  Run("    call sp_load(f\"pic\", 10, 0)\n");
  AdvLayerRelease(ctx, &L(10));
  // A synchronous load finishes even though the work thread is held, so it does not depend on that
  // thread.
  Run("    call sp_load(f\"pic\", 10, 1)\n");
  gate.open = true;
  const VelHandle second = Sprite(10);
  EXPECT_NE(second, 0u);
  VelWorkWaitIdle();
  AdvSpriteLoadAttachAll(ctx);
  EXPECT_EQ(Sprite(10), second);
  Run("    call run_no_wait\n");
  // One sprite is left for each of layers 9 and 10. The two outdated loads have given theirs back.
  EXPECT_EQ(SpritesNow(), sprites0 + 2);
}

}  // namespace
}  // namespace sprites_test
