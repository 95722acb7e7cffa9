// Slider knobs (the value from the mouse, the value from a percentage, a whole drag, a lost
// release, a forced skip) and .ani programs on buttons.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/engine_words.h"
#include "engine/script/interpreter.h"
#include "graphics/anime.h"
#include "tests/text_buttons/buttons_fixture.h"
#include "text/button_commands.h"
#include "tools/ani/ani_asm.h"
#include "vel/file/file_control.h"

namespace buttons_test {
namespace {

// Checks how a slider knob gets its place, from the mouse and from a percentage, then whole drags
// run by a script loop, and last .ani programs attached to buttons. Tests either step a script and
// read its registers or use Call, which pushes the arguments last to first so that the handler
// pops them in the order written, with r1 as the result register. A knob's travel lives in the
// Link part of its object's position, as an int and a float that must agree in the mouse cases.
// The .ani tests first write a program into a temporary folder, since the script loads it by name.
int Call(EngineContext* ctx, int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
  std::vector<int32_t> v(args);
  for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
  ctx->script.nResultIndex = 1;
  return handler(ctx);
}

// Knob 1: 20 x 20 at 100, 200 with a click label starting a drag; knob 2: 40 x 30 at 50, 100.
constexpr const char* kKnobs = R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 1, img, drag, 0, 0, 0, 100, 200, 0, 0, 20, 20)
    call btn_set_ex(0, 2, img, 0, 0, 0, 0, 50, 100, 0, 0, 40, 30)
idle:
    call wait_frame
    goto idle
drag:
    call btn_slide_begin(0, 1)
slide:
    call btn_slide_get(0, 1, 200, 0, 0) -> r1
    call btn_slide_end(0, 1) -> r2
    add r3, 1
    if_not_goto slide, r2
    ret
)";

class SliderTest : public ButtonsTest {
 protected:
  // Leaves the script idling with both knobs shown and no drag begun, so a test can call handlers
  // directly or start the drag loop by clicking knob 1.
  void Knobs() {
    h->Assemble(kKnobs);
    Step();
    RunQueue();
    ASSERT_NE(G(0).Entry[1].lpObject, nullptr);
  }
  GraphObject* O(int i) { return G(0).Entry[i].lpObject; }
};

// The value is the mouse minus the knob's base minus half its size, held within 0 and max. Knob 1
// at x 100 with the mouse at 160 gives 160 - 100 - 10 = 50; the 40 wide knob 2 at 50 gives 100 -
// 50 - 20 = 30. Snapping on axis 1 uses steps of max / 100 in whole numbers, so max 250 steps by 2
// and 101 moves the knob to 100.
TEST_F(SliderTest, ValueFromTheMouseTable) {
  Knobs();
  struct Case {
    int mouse;  // -1: the pointer leaves
    int knob, max, axis, snap;
    int32_t result, link;
  } cases[] = {
      {50, 1, 200, 0, 0, 0, 0},        // left of the track
      {400, 1, 200, 0, 0, 200, 200},   // beyond it
      {160, 1, 200, 0, 0, 50, 50},
      {100, 2, 200, 0, 0, 30, 30},     // a 40 wide knob at 50
      {211, 1, 250, 0, 1, 101, 101},   // axis 0 ignores snap
      {311, 1, 250, 1, 1, 101, 100},   // axis 1: steps of 2, the result before snapping
      {459, 1, 250, 1, 1, 249, 248},
      {460, 1, 250, 1, 1, 250, 250},   // max stays
      {247, 1, 50, 1, 1, 37, 37},      // max below 100: steps of 1
      {640, 1, 350, 1, 1, 350, 350},   // 350 is no multiple of 3 but stays
      {-1, 1, 200, 0, 0, 7, 7},        // no pointer: the Link value, unchanged
  };
  for (const Case& c : cases) {
    GraphObject* o = O(c.knob);
    // 7 is a marker: a row that must move the knob has to overwrite it, and the row without a
    // pointer has to return it.
    o->a.nLinkPos[c.axis] = 7;
    o->a.fLinkPos[c.axis] = 7.0f;
    // Both coordinates get the same number, so a single mouse column serves rows of either axis.
    if (c.mouse < 0) VelHeadlessMouseLeave();
    else VelHeadlessMouseMove(c.mouse, c.mouse);
    // Takes the new pointer position into the input state before the handler is called.
    Step();
    ctx()->script.RegisterFile[1] = -99;
    ASSERT_EQ(Call(ctx(), AdvCmdBtnSlideGet, {0, c.knob, c.max, c.axis, c.snap}), 1);
    EXPECT_EQ(R(1), c.result) << c.mouse << " max " << c.max << " axis " << c.axis;
    // Compared apart from the result because snapping separates them: at 311 the script gets 101
    // while the knob stands at 100.
    EXPECT_EQ(o->a.nLinkPos[c.axis], c.link) << c.mouse << " max " << c.max << " axis " << c.axis;
    EXPECT_FLOAT_EQ(o->a.fLinkPos[c.axis], static_cast<float>(c.link));
  }
  // Another axis does nothing.
  ctx()->script.RegisterFile[1] = -99;
  // Axis 2 is neither x nor y here, so not even the result register is written and r1 keeps its
  // marker.
  Call(ctx(), AdvCmdBtnSlideGet, {0, 1, 200, 2, 0});
  EXPECT_EQ(R(1), -99);
}

// The mouse has not moved since the start, so there is no position to compute from and the command
// reports the present Link value.
TEST_F(SliderTest, NoPointerYetKeepsTheKnob) {
  Knobs();
  O(1)->a.nLinkPos[0] = 12;
  Call(ctx(), AdvCmdBtnSlideGet, {0, 1, 200, 0, 0});
  EXPECT_EQ(R(1), 12);
  EXPECT_EQ(O(1)->a.nLinkPos[0], 12);
}

// The value is max * percent / 100; the int drops the fraction toward zero (7 at -50 % gives -3)
// while the float keeps -3.5. In the last row the product exceeds 32 bits and so does the quotient
// 3221225472: the float holds it, the int shows its low 32 bits.
TEST_F(SliderTest, ValueFromAPercentage) {
  Knobs();
  struct Case {
    int32_t max, axis, percent;
    int32_t value;
    float fvalue;
  } cases[] = {
      {7, 0, 50, 3, 3.5f},
      {7, 1, -50, -3, -3.5f},
      {1 << 30, 3, 300, static_cast<int32_t>(0xC0000000u), 3221225472.0f},  // no wrap before the division
  };
  for (const Case& c : cases) {
    // Every non-zero axis counts as vertical for btn_slide_set, unlike btn_slide_get, which
    // ignores axis 2.
    const int a = c.axis != 0 ? 1 : 0;
    ASSERT_EQ(Call(ctx(), AdvCmdBtnSlideSet, {0, 1, c.max, c.axis, c.percent}), 1);
    EXPECT_EQ(O(1)->a.nLinkPos[a], c.value) << c.max << " " << c.percent;
    EXPECT_FLOAT_EQ(O(1)->a.fLinkPos[a], c.fvalue) << c.max << " " << c.percent;
  }
}

TEST_F(SliderTest, DragFollowsTheMouseUntilTheRelease) {
  Knobs();
  std::vector<int32_t> ends;
  // The centre of knob 1, where the computed value is 110 - 100 - 10 = 0, so pressing does not
  // make the knob jump.
  VelHeadlessMouseMove(110, 210);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  ends.push_back(R(2));
  for (int x : {130, 150, 170}) {
    VelHeadlessMouseMove(x, 210);
    Step();
    ends.push_back(R(2));
  }
  // 170 - 100 - 10 = 60.
  EXPECT_EQ(O(1)->a.nLinkPos[0], 60) << "the knob followed";
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  ends.push_back(R(2));
  // One r2 for the press, three for the moves and one for the release. The script loops while r2
  // is 0, so -1 is what lets it leave.
  EXPECT_EQ(ends, (std::vector<int32_t>{0, 0, 0, 0, -1}));
  EXPECT_EQ(G(0).bSlideEnd, 1u);
  EXPECT_FLOAT_EQ(O(1)->a.fLinkPos[0], 60.0f);
  const int32_t passes = R(3);
  Step();
  // r3 counts passes through the loop; a count that stands still shows that the label has returned
  // to the idle code.
  EXPECT_EQ(R(3), passes) << "the drag loop has ended";
}

TEST_F(SliderTest, ALostReleaseEndsTheDragNextFrame) {
  Knobs();
  VelHeadlessMouseMove(110, 210);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  ASSERT_EQ(R(2), 0);
  // The release frame's input is eaten before the script sees it.
  frame_test::g_engine_on = false;
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  // Removes the key-up event, so the next frame can only notice that the button is no longer held.
  // The drag must end on that state alone.
  VelInputClear();
  frame_test::g_engine_on = true;
  Step();
  EXPECT_EQ(R(2), -1);
  EXPECT_EQ(G(0).bSlideEnd, 1u);
}

// The script begins the drag itself, with no click label. The mouse button stays down until after
// the checks, so the -1 from btn_slide_end can only come from the skip.
TEST_F(SliderTest, ForcedSkipEndsTheDragAtOnceAndGoesOn) {
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 1, img, 0, 0, 0, 0, 100, 200, 0, 0, 20, 20)
    call scene_skip(1)
    call btn_slide_begin(0, 1)
slide:
    call btn_slide_get(0, 1, 200, 0, 0) -> r1
    call btn_slide_end(0, 1) -> r2
    add r3, 1
    if_not_goto slide, r2
    call wait_frame
    mov r5, 1
    call scene_skip_cancel
idle:
    call wait_frame
    goto idle
)");
  VelHeadlessMouseMove(110, 210);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_EQ(R(2), -1);
  EXPECT_EQ(R(3), 1) << "one pass";
  // r5 is set after a wait_frame, so reaching it within the one Step shows that the wait did not
  // stop the script.
  EXPECT_EQ(R(5), 1) << "the skip went on through the wait";
  int n = 0;
  for (const auto& l : Logs()) n += l.text.find("btn_slide_end 0, 1 : drag ended by the skip") != std::string::npos;
  EXPECT_EQ(n, 1);
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
}

// ---- .ani programs on buttons ---------------------------------------------------------------

class ButtonAniTest : public ButtonsTest {
 protected:
  // Points the program folder at a temporary directory and the system path at its data folder,
  // which is how the scripts' f"slide" finds slide.ani.
  void SetUp() override {
    ButtonsTest::SetUp();
    dir_ = sorvane_test::MakeTempDir("btnani");
    std::filesystem::create_directories(dir_ + "/data");
    VelFileSetProgramFolder(dir_.c_str());
    VelSystemPathSet("data");
    // Moves 30 right over 50 ms and keeps the move when released; then waits.
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(ani::Assemble("keep\nmove 30 0 0 50\nwait forever\n", &b, &error)) << error;
    FILE* f = std::fopen((dir_ + "/data/slide.ani").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  // Buttons and programs are released while the engine context still exists, before the base class
  // tears it down. The path settings take no context and would outlast this test, so they are
  // reset too.
  void TearDown() override {
    AdvButtonReleaseAll(ctx());
    AdvAnimeReleaseAll();
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    ButtonsTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Steps the script but leaves the display queue alone, so a program start queued by the body is
  // still pending when the test takes over.
  void Scene(const std::string& body) {
    h->Assemble(".file img \"#FFFFFFFF\"\nstart:\n"
                "    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)\n"
                "    call btn_set_ex(0, 1, img, 0, 0, 0, 0, 100, 200, 0, 0, 20, 20)\n"
                "    call btn_set_ex(0, 2, img, 0, 0, 0, 0, 10, 10, 0, 0, 20, 20)\n" +
                body + "idle:\n    call wait_frame\n    goto idle\n");
    Step();
  }
  GraphObject* O(int i) { return G(0).Entry[i].lpObject; }
  std::string dir_;
};

TEST_F(ButtonAniTest, StartNowOrAtTheRunAndAClearBeforeTheRun) {
  Scene("    call btn_set_anim(0, 1, f\"slide\", 0)\n"
        "    call btn_set_anim(0, 2, f\"slide\", 1)\n"
        "    call btn_anime_is(0, 1) -> r1\n"
        "    mov r2, 9\n"
        "    call btn_anime_get_status(0, 7) -> r2\n"
        "    call btn_anime_get_status(0, 2) -> r3\n");
  ASSERT_NE(O(1)->hAnime, 0u);
  // The handle exists as soon as the command returns, even for a start that is still queued; only
  // the state tells the two apart.
  ASSERT_NE(O(2)->hAnime, 0u);
  EXPECT_NE(AdvAnimeStateGet(O(1)->hAnime), static_cast<uint32_t>(kAniStatePaused)) << "start 0: now";
  EXPECT_EQ(AdvAnimeStateGet(O(2)->hAnime), static_cast<uint32_t>(kAniStatePaused)) << "start 1: at the run";
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 9) << "no button: the register is left alone";
  EXPECT_EQ(R(3), kAniStatePaused);
  EXPECT_TRUE(Logged("btn_set_anim 0, 1, SLIDE, 0", 10));
  RunQueue();
  EXPECT_NE(AdvAnimeStateGet(O(2)->hAnime), static_cast<uint32_t>(kAniStatePaused));

  // Cleared before the run: the queued start meets a stale handle and starts nothing.
  h->Assemble("start:\n    call btn_set_anim(0, 2, f\"slide\", 1)\n    call btn_anim_clear(0, 2)\n"
              "    call btn_anime_is(0, 2) -> r4\nidle:\n    call wait_frame\n    goto idle\n");
  // The second script creates no buttons: entry 2 is still the one from the first scene, with its
  // program replaced and then cleared.
  Step();
  EXPECT_EQ(O(2)->hAnime, 0u);
  EXPECT_EQ(R(4), 0);
  RunQueue();
  EXPECT_EQ(O(2)->hAnime, 0u);
  EXPECT_TRUE(Logged("btn_anime_is  0, 2 FALSE", 10));
}

TEST_F(ButtonAniTest, FinishDropsTheProgramsOffsetAndClearKeepsIt) {
  Scene("    call btn_set_anim(0, 1, f\"slide\", 0)\n"
        "    call btn_set_anim(0, 2, f\"slide\", 0)\n");
  for (int i = 0; i < 8; ++i) Step();
  // Eight steps must cover the program's 50 ms; stopping earlier would leave a partial offset and
  // make the positions below meaningless.
  ASSERT_EQ(O(1)->AniAccum.nPos[0], 30) << "the move is done";
  ASSERT_EQ(Call(ctx(), AdvCmdBtnAnimeFinish, {0, 1}), 1);
  ASSERT_EQ(Call(ctx(), AdvCmdBtnAnimClear, {0, 2}), 1);
  EXPECT_EQ(O(1)->hAnime, 0u);
  EXPECT_EQ(O(2)->hAnime, 0u);
  Step();
  // 20 is the TempMemory index that receives x, and -1 leaves y out.
  ASSERT_EQ(Call(ctx(), AdvCmdBtnGetPos, {0, 1, 20, -1}), 1);
  ASSERT_EQ(Call(ctx(), AdvCmdBtnGetPos, {0, 2, 21, -1}), 1);
  EXPECT_EQ(ctx()->script.TempMemory[20], 100) << "finish: back to Base + Link";
  // Base 10 plus the 30 moved by the program.
  EXPECT_EQ(ctx()->script.TempMemory[21], 40) << "clear: the kept move went into Link";
}

}  // namespace
}  // namespace buttons_test
