// favadd with name 0 while a voiced line shows: the line's name, voice and text are kept, the
// text without its tags.
#include "save/favourite_state.h"
#include "tests/text_history/history_fixture.h"

namespace favourite_test {
namespace {

class WindowLine : public history_test::HistoryTest {};

TEST_F(WindowLine, NameZeroTakesTheShownVoicedLine) {
  Script("", u8R"(    call favinit(-1)
    call favsetlimit(5)
    call text(f"VO07_1", "Aki", "<c#FF8080>漢字</c>と<rそら>空</r>", 0)
    mov r1, 1
idle1:
    call wait_frame
    goto idle1
take:
    call favadd(-1, 0, 0, 0) -> r5
    ret
)");
  StartLine();
  ASSERT_NE(StepUntil([&] { return (W().TextState & kLinePhaseClick) != 0; }, 400), 0) << "the line did not finish";
  EXPECT_STREQ(W().szVoice, "VO07_1");
  PostMessage("take");
  ASSERT_NE(StepUntil([&] { return Favourites.nFavCount == 1; }, 20), 0);
  const FavouriteRecord& r = Favourites.Record[0];
  EXPECT_EQ(r.nFavNo, 0);
  EXPECT_STREQ(r.szFavName, "Aki");
  EXPECT_STREQ(r.szFavVoice, "VO07_1");
  EXPECT_STREQ(r.szFavText, "\x8a\xbf\x8e\x9a\x82\xc6\x8b\xf3");  // 漢字と空
  EXPECT_TRUE(Logged("favadd [-1][Aki][VO07_1][<c#FF8080>", 10));
}

}  // namespace
}  // namespace favourite_test
