// The program format, the start section, parallel and blocking ops, waits, eases, release
// folding and the scene skip.
#include <cmath>
#include <cstring>

#include "graphics/action.h"
#include "graphics/ease.h"
#include "tests/graphics_anime/anime_fixture.h"

namespace anime_test {
namespace {

TEST_F(AniTest, FormatStartPcLabelTableAndUnreadWord) {
  // Code before .start never runs; the jump goes through label 2 (the word at size - 20).
  std::vector<uint8_t> b = Asm(
      "  add 1000 0 0\n"
      "a: add 2000 0 0\n"
      "b: add 4000 0 0\n"
      ".start\n"
      "  add 1 0 0\n"
      "  jump c\n"
      "  add 8000 0 0\n"
      "c: add 10 0 0\n"
      "  wait forever\n"
      "  jump a\n  jump b\n");
  const size_t n = b.size();
  uint32_t label2;
  std::memcpy(&label2, b.data() + n - 20, 4);
  ASSERT_LT(label2, n);
  EXPECT_EQ(b[label2], 0x07);  // labels are numbered in order of mention: c is 2
  b[n - 8] = 0xEE;                 // the unread word
  b[n - 7] = 0xBE;
  ASSERT_EQ(AdvAnimeLoadImage(b.data(), b.size(), "t", o, 0), 1);
  AdvAnimeStart(o->hAnime);
  EXPECT_EQ(o->AniAccum.nPos[0], 11);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStateWait);
}

TEST_F(AniTest, StartSectionRunsAtLoadThenPauses) {
  ASSERT_EQ(Load(".start\nstart_marker\nadd 7 0 0\nstart_end\nadd 100 0 0\nwait forever\n"), 1);
  EXPECT_EQ(o->AniAccum.nPos[0], 7);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStatePaused);
  Frame();
  EXPECT_EQ(o->AniAccum.nPos[0], 7);  // paused: nothing runs
  AdvAnimeStart(o->hAnime);
  EXPECT_EQ(o->AniAccum.nPos[0], 107);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStateWait);

  AdvAnimeRelease(o->hAnime);
  ASSERT_EQ(Load("add 5 0 0\nwait forever\n"), 1);  // no start section: paused, nothing ran
  EXPECT_EQ(o->AniAccum.nPos[0], 0);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStatePaused);
}

TEST_F(AniTest, ParallelOpsWriteFrameThenAccum) {
  Run("move 100 50 0 200\nscale 50 200\nalpha -100 200\nrotate 0 0 90 200\nwait 100\nwait forever\n");
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStateWait);
  Frame(100);  // u = 0.5
  EXPECT_EQ(o->b.nAniPos[0], 50);
  EXPECT_EQ(o->b.nAniPos[1], 25);
  EXPECT_FLOAT_EQ(o->b.fAniPos[0], 50.0f);
  EXPECT_FLOAT_EQ(o->b.fAniScale, 0.25f);
  EXPECT_EQ(o->b.nAniColor[kColorA], -50);
  EXPECT_EQ(o->b.nAniRot[2], 45);
  EXPECT_FLOAT_EQ(o->b.fAniRot[2], 45.0f);
  EXPECT_EQ(o->AniAccum.nPos[0], 0);
  Frame(100);  // every op completes
  EXPECT_EQ(o->b.nAniPos[0], 0);
  EXPECT_EQ(o->AniAccum.nPos[0], 100);
  EXPECT_EQ(o->AniAccum.nPos[1], 50);
  EXPECT_FLOAT_EQ(o->AniAccum.fPos[1], 50.0f);
  EXPECT_FLOAT_EQ(o->AniAccum.fScale, 0.5f);
  EXPECT_EQ(o->AniAccum.nColor[kColorA], -100);
  EXPECT_EQ(o->AniAccum.nRot[2], 90);
  EXPECT_EQ(P()->lpOpList->lpNext, nullptr);  // only the endless wait is left
}

TEST_F(AniTest, OnlyWaitsAndStraightMovesBlock) {
  struct Case {
    const char* op;
    bool blocks;
  } cases[] = {
      {"move 1 1 0 50", false},   {"move_to 0 5 5 0 50", false}, {"scale 5 50", false},
      {"alpha 5 50", false},      {"rotate 1 1 1 50", false},    {"circle 0 0 5 5 10 10 0 0 50", false},
      {"cell 1 0", false},        {"rect 0 0 4 4", false},       {"keep", false},
      {"wait 50", true},          {"random_wait 10 20", true},   {"timed_wait 50", true},
      {"straight 3 4 10", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Run(std::string(c.op) + "\nadd 1 0 0\nwait forever\n");
    EXPECT_EQ(o->AniAccum.nPos[0], c.blocks ? 0 : 1);
    AdvAnimeRelease(o->hAnime);
  }
}

TEST_F(AniTest, WaitZeroResumesNextFrameAndForeverWaitsForRelease) {
  Run("wait 0\nadd 1 0 0\nwait forever\nadd 100 0 0\n");
  Frame();  // the wait completes in this tick
  EXPECT_EQ(o->AniAccum.nPos[0], 0);
  Frame();
  EXPECT_EQ(o->AniAccum.nPos[0], 1);
  for (int i = 0; i < 50; ++i) Frame(1000);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStateWait);
  EXPECT_EQ(o->AniAccum.nPos[0], 1);
  const uint32_t handle = o->hAnime;
  AdvAnimeRelease(handle);
  EXPECT_EQ(o->hAnime, 0u);
  EXPECT_EQ(AdvAnimeIsActive(handle), 0u);
}

TEST_F(AniTest, EasedMovesUseTheActionCurves) {
  struct Case {
    const char* op;
    float (*curve)(uint32_t, uint32_t);
  } cases[] = {
      {"move", EaseLinear}, {"move_accel", EaseAccele}, {"move_decel", EaseDecele}, {"move_sine", EaseSineDecele}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    Run(std::string(c.op) + " 1000 -700 0 100\nwait forever\n");
    Frame(30);
    EXPECT_EQ(o->b.nAniPos[0], ActionFloatToInt(1000.0f * c.curve(30, 100)));
    EXPECT_EQ(o->b.nAniPos[1], ActionFloatToInt(-700.0f * c.curve(30, 100)));
    EXPECT_EQ(o->b.fAniPos[0], 1000.0f * c.curve(30, 100));
    AdvAnimeRelease(o->hAnime);
  }
}

TEST_F(AniTest, MoveToMeasuresFromBaseAndLinkOnly) {
  o->a.nBasePos[0] = 100;
  o->a.nLinkPos[0] = 20;
  o->a.fBasePos[0] = 100.0f;
  o->a.fLinkPos[0] = 20.0f;
  o->ActCommit.nPos[0] = 7;  // not subtracted
  Run("move_to 2 300 0 0 100\nwait forever\n");
  Frame(100);
  EXPECT_EQ(o->AniAccum.nPos[0], 180);
  EXPECT_FLOAT_EQ(o->AniAccum.fPos[0], 180.0f);
}

TEST_F(AniTest, ReleaseMidMoveDropsOrKeeps) {
  o->a.dwBaseColor = 0xF0808080;
  Run("move 100 0 0 1000\nalpha -50 1000\nscale 100 1000\nwait forever\n");
  Frame(500);
  AdvAnimeRelease(o->hAnime);
  EXPECT_EQ(o->a.nLinkPos[0], 0);  // back where it was
  EXPECT_EQ(o->a.dwBaseColor, 0xF0808080u);
  EXPECT_EQ(o->b.nAniPos[0], 0);
  EXPECT_EQ(o->AniAccum.nPos[0], 0);
  EXPECT_FLOAT_EQ(o->a.fLinkScale, 0.0f);

  o->a.nLinkColor[kColorA] = 9;
  Run("keep\nmove 100 0 0 1000\nalpha 50 1000\nscale 100 1000\nwait forever\n");
  Frame(500);
  AdvAnimeRelease(o->hAnime);
  EXPECT_EQ(o->a.nLinkPos[0], 100);  // the end value, not the half-way one
  EXPECT_FLOAT_EQ(o->a.fLinkPos[0], 100.0f);
  EXPECT_FLOAT_EQ(o->a.fLinkScale, 1.0f);
  EXPECT_EQ(o->a.dwBaseColor, 0xFF808080u);  // 0xF0 + 50 clamped
  EXPECT_EQ(o->a.nLinkColor[kColorA], 0);
  EXPECT_EQ(o->b.nAniColor[kColorA], 0);
}

TEST_F(AniTest, ReleaseOfAChildLayerPutsTheColourIntoLink) {
  GraphObject* parent = Object(1);
  EngineContext* ctx = h->ctx();
  ctx->layers[1].lpImage = parent;
  ctx->layers[1].dwFlags |= kLayerImageOps;
  ctx->layers[1].ImageOps[3].dwKind = kImageOpChildLink;
  ctx->layers[1].ImageOps[3].dwSource = 0;
  ctx->layers[0].lpImage = o;
  Run("keep\nalpha -60 10\nwait forever\n");
  Frame(20);
  AdvAnimeRelease(o->hAnime);
  EXPECT_EQ(o->a.nLinkColor[kColorA], -60);
  EXPECT_EQ(o->a.dwBaseColor, 0xFFFFFFFFu);
  ctx->layers[0].lpImage = nullptr;
  ctx->layers[1].lpImage = nullptr;
}

TEST_F(AniTest, DiscardReleaseDropsKeptValues) {
  Run("keep\nadd 30 0 0\nwait forever\n");
  AdvAnimeReleaseDiscard(o->hAnime);
  EXPECT_EQ(o->a.nLinkPos[0], 0);
}

TEST_F(AniTest, SceneSkipAtLoad) {
  // A linear program ends inside the load with its end values.
  ASSERT_EQ(Load("keep\nmove 10 0 0 100\nwait 1000\nadd 5 0 0\nend\n", kSkipFlagsScene), 1);
  EXPECT_EQ(o->hAnime, 0u);
  EXPECT_EQ(o->a.nLinkPos[0], 15);
  EXPECT_EQ(AniPrograms.head.lpNext, nullptr);
  // A looping one stops at its first jump with every wait skipped.
  ASSERT_EQ(Load("loop: add 1 0 0\nwait 500\nrandom_wait 5 9\ntimed_wait 3\nstraight 2 0 50\njump loop\n",
                 kSkipFlagsScene),
            1);
  ASSERT_NE(o->hAnime, 0u);
  EXPECT_EQ(o->AniAccum.nPos[0], 3);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStateRun);
  EXPECT_EQ(P()->lpOpList, nullptr);
  Frame(16, kSkipFlagsScene);  // one more pass per frame
  EXPECT_EQ(o->AniAccum.nPos[0], 6);
}

TEST_F(AniTest, CirclesAtHalfAndEnd) {
  // Phase x 0, sweep 128 (a quarter turn), radius x 100, radius y 50.
  const char* args = " 0 0 100 50 128 0 0 0 100\nwait forever\n";
  Run(std::string("circle") + args);
  Frame(50);
  EXPECT_EQ(o->b.nAniPos[0], ActionFloatToInt(100.0f * SineTable[64]));
  EXPECT_EQ(o->b.nAniPos[1], ActionFloatToInt(50.0f * SineTable[128]));
  Frame(50);
  EXPECT_EQ(o->AniAccum.nPos[0], 100);
  EXPECT_EQ(o->AniAccum.nPos[1], 50);  // no sweep in y: the cosine of phase 0
  AdvAnimeRelease(o->hAnime);

  Run(std::string("circle_nokeep") + args);
  Frame(100);  // the end point is shown this frame only
  EXPECT_EQ(o->b.nAniPos[0], 100);
  EXPECT_EQ(o->AniAccum.nPos[0], 0);
  AdvAnimeRelease(o->hAnime);

  Run(std::string("circle_nokeep") + args);
  AdvAnimeRelease(o->hAnime);  // the finish of either op puts the end point into the accum
  EXPECT_EQ(o->AniAccum.nPos[0], 0);  // cleared by the release, dropped without keep
}

TEST_F(AniTest, StraightMovesArriveAndResume) {
  struct Case {
    int dx, dy;
  } cases[] = {{3, 4}, {-3, -1}, {0, 0}, {10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    Run("straight " + std::to_string(c.dx) + " " + std::to_string(c.dy) + " 10\nadd 1000 0 0\nwait forever\n");
    int frames = 0;
    while (o->AniAccum.nPos[0] < 500 && frames < 40) {
      Frame(10);
      ++frames;
    }
    EXPECT_EQ(o->AniAccum.nPos[0], 1000 + c.dx);
    EXPECT_EQ(o->AniAccum.nPos[1], c.dy);
    EXPECT_LE(frames, static_cast<int>(std::ceil(std::hypot(c.dx, c.dy))) + 2);
    AdvAnimeRelease(o->hAnime);
  }
}

TEST_F(AniTest, StaleHandleDoesNotReachTheNextProgram) {
  Run("wait forever\n");
  const uint32_t old = o->hAnime;
  AdvAnimeRelease(old);
  ASSERT_EQ(Load("add 1 0 0\nwait forever\n"), 1);
  EXPECT_EQ(o->hAnime & 0xFF, old & 0xFF);  // same slot
  AdvAnimeStart(old);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStatePaused);
  EXPECT_EQ(AdvAnimeStateGet(old), 0u);
  AdvAnimeRelease(old);
  EXPECT_EQ(AdvAnimeIsActive(o->hAnime), 1u);
}

TEST_F(AniTest, DumpListsTheLayersWhoseProgramWaits) {
  ExpectError("<anime list>");
  ExpectError("  layer=3 [0] running");
  ExpectError("  nothing...");
  AdvAnimeDump(h->ctx());
  EXPECT_TRUE(Logged("  nothing...", 0));
  ClearLogs();
  h->ctx()->layers[3].lpImage = o;
  Run("wait forever\n");
  AdvAnimeDump(h->ctx());
  EXPECT_TRUE(Logged("  layer=3 [0] running", 0));
  EXPECT_FALSE(Logged("  nothing...", 0));
  h->ctx()->layers[3].lpImage = nullptr;
}

// The idle sleep's view of the programs: a program blocked on a wait alone is still until the
// wait's end, one moving or about to run is not, and one waiting for ever never wakes.
TEST_F(AniTest, AProgramOnlyWaitingIsStillUntilItsWaitEnds) {
  struct Case {
    const char* listing;
    int frames;        // steps after the start
    bool still;
    uint32_t wake_in;  // ms from now (0: none)
  } cases[] = {
      {"wait 300\nadd 1 0 0\nwait forever\n", 1, true, 284},
      {"wait forever\n", 1, true, 0},
      {"move 40 0 0 300\nwait 300\n", 1, false, 0},
      {"scale 8 400\nwait 400\n", 1, false, 0},  // a wait beside a timed scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    AdvAnimeReleaseAll();
    Run(c.listing);
    for (int i = 0; i < c.frames; ++i) Frame();
    uint32_t wake = VEL_IDLE_NO_WAKE;
    EXPECT_EQ(AdvAnimeStillIs(&wake), c.still);
    if (c.still) {
      EXPECT_EQ(wake, c.wake_in ? now + c.wake_in : VEL_IDLE_NO_WAKE);
    }
  }
  AdvAnimeReleaseAll();
  uint32_t wake = VEL_IDLE_NO_WAKE;
  EXPECT_TRUE(AdvAnimeStillIs(&wake));
}


}  // namespace
}  // namespace anime_test
