// Sub-programs and malformed programs: every bad read ends the program with one log line.
#include "tests/graphics_anime/anime_fixture.h"

namespace anime_test {
namespace {

// Runs sub-programs beside their main program, feeds broken images to the loader, and fills the
// program slots until a load is refused. Values of running moves show in the object's b part,
// finished ones in AniAccum, and kept ones reach the link values at release. A sub-program runs
// its first op in the frame after the one that launched it, so the tests step once before they
// look at its effect.
TEST_F(AniTest, SubProgramsRunInParallelAndAreFreed) {
  Run("sub 0 a\nsub 1 b\nadd 1 0 0\nwait forever\n"
      "a: move 10 0 0 100\nwait 100\nend\n"
      "b: move 0 20 0 200\nwait 200\nend\n");
  EXPECT_EQ(o->AniAccum.nPos[0], 1);
  ASSERT_NE(P()->lpSub[0], nullptr);
  ASSERT_NE(P()->lpSub[1], nullptr);
  Frame(10);  // the sub-programs start their moves now
  // After 50 ms sub a is half way to 10 and sub b a quarter of the way to 20, so both read 5.
  // Later x ends at 11: the main program's 1 plus 10.
  Frame(50);
  EXPECT_EQ(o->b.nAniPos[0], 5);
  EXPECT_EQ(o->b.nAniPos[1], 5);
  for (int i = 0; i < 20; ++i) Frame(20);
  EXPECT_EQ(P()->lpSub[0], nullptr);
  EXPECT_EQ(P()->lpSub[1], nullptr);
  EXPECT_EQ(o->AniAccum.nPos[0], 11);
  EXPECT_EQ(o->AniAccum.nPos[1], 20);
  EXPECT_EQ(AdvAnimeStateGet(o->hAnime), kAniStateWait);
}

TEST_F(AniTest, SubSlotReusedFreesTheOldOne) {
  Run("loop: sub 0 a\nwait 10\njump loop\na: move 5 0 0 1000\nwait forever\n");
  for (int i = 0; i < 30; ++i) Frame(10);  // under ASan a leak or a double free shows here
  ASSERT_NE(P()->lpSub[0], nullptr);
  AdvAnimeRelease(o->hAnime);
  EXPECT_EQ(o->hAnime, 0u);
}

TEST_F(AniTest, ReleaseFinishesSubProgramOps) {
  Run("keep\nsub 3 a\nwait forever\na: move 40 0 0 1000\nwait forever\n");
  Frame(10);
  Frame(100);
  AdvAnimeRelease(o->hAnime);
  // The move had covered about a tenth of its way; the release takes it to its end value, and
  // keep, set by the main program, holds for the sub-program's op as well.
  EXPECT_EQ(o->a.nLinkPos[0], 40);
}

TEST_F(AniTest, MalformedPrograms) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: assemble `text`
    const char* text;
    const char* error;  // expected level-0 line, nullptr none
    bool loads;
  } cases[] = {
      {"3-byte file", {1, 2, 3}, "", "refused", false},
      {"start pc past the end", {0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0}, "", "opcode past the end", true},
      {"cut operand", {0xFF, 0xFF, 0xFF, 0x00, 3, 0, 0, 0}, "", "operand past the end", true},
      {"label 1000", {}, "byte 0x0A\nword 1000\n", "jump label outside", true},
      {"sub label 1000", {}, "byte 0x0B\nword 0\nword 1000\n", "sub-program label outside", true},
      {"jump target outside", {}, "byte 0x0A\nword 0\nword 0\nword 0\nword 5000\n", "jump label outside", true},
      {"self-jump without a wait", {}, "loop: add 1 0 0\njump loop\n", "without a wait", true},
      {"sub slot 9", {}, "sub 9 a\nend\na: end\n", "slot 9 out of range", true},
      {"runs off the end", {}, "add 1 0 0\n", "past the end", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogs();
    if (c.error) ExpectError(c.error);
    std::vector<uint8_t> b = c.bytes.empty() ? Asm(c.text) : c.bytes;
    ASSERT_EQ(AdvAnimeLoadImage(b.data(), b.size(), "bad", o, 0), c.loads ? 1 : 0);
    // Only the 3-byte file is refused at load and comes here with a zero handle. The other images
    // load and fail once they run, so each case leaves the object free for the next.
    AdvAnimeStart(o->hAnime);
    Frame();
    Frame();
    EXPECT_EQ(o->hAnime, 0u);  // ended and released
    EXPECT_EQ(AniPrograms.head.lpNext, nullptr);
    if (c.error) {
      EXPECT_TRUE(Logged(c.error, 0));
    }
  }
}

TEST_F(AniTest, RandomWaitWithEmptyRangeWaitsMin) {
  Run("random_wait 5 5\nadd 1 0 0\nwait forever\n");
  // At 4 ms the wait still holds, and a frame of 0 ms does not shorten it. The fifth millisecond
  // ends it, and the add runs one frame later.
  Frame(4);
  Frame(0);
  EXPECT_EQ(o->AniAccum.nPos[0], 0);
  Frame(1);  // 5 ms: done
  Frame(0);
  EXPECT_EQ(o->AniAccum.nPos[0], 1);
}

TEST_F(AniTest, NestedSubProgramIsIgnored) {
  Run("sub 0 a\nwait forever\na: sub 1 b\nadd 1 0 0\nwait forever\nb: add 100 0 0\nend\n");
  Frame();
  // The refused op is skipped and the sub-program goes on to its own add; had b run, x would be
  // 101.
  EXPECT_EQ(o->AniAccum.nPos[0], 1);
  EXPECT_TRUE(Logged("inside a sub-program", 16));
  EXPECT_EQ(P()->lpSub[0]->lpSub[1], nullptr);
}

TEST_F(AniTest, AllSlotsBusyRefusesTheLoad) {
  std::vector<GraphObject*> objs;
  for (int i = 0; i < kAniProgramCount; ++i) {
    GraphObject* g = AdvGraphObjectAlloc(2, i);
    ASSERT_EQ(Load("wait forever\n", 0, g), 1);
    objs.push_back(g);
  }
  ExpectError("no free anime slot");
  EXPECT_EQ(Load("wait forever\n"), 0);
  EXPECT_EQ(o->hAnime, 0u);
  AdvAnimeRelease(objs[5]->hAnime);
  EXPECT_EQ(Load("wait forever\n"), 1);
  // The low byte of a handle is the slot's index plus one, so the load took the freed slot 5.
  EXPECT_EQ(o->hAnime & 0xFF, 6u);
}

}  // namespace
}  // namespace anime_test
