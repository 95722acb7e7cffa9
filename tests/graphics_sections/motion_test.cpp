// The moving sections through the engine frame: running values at given times, end values,
// the stop value, standing positions, circles and shakes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/startup/startup_globals.h"
#include "graphics/action.h"
#include "tests/graphics_actions/actions_fixture.h"

namespace actions_test {
namespace {

using Motion = ActionTest;

using Getter = std::function<double(const GraphObject*)>;

// These getters read the places a value passes through. nActPos and nActRot hold what running
// sections show in this frame, nAniPos is the separate sum that the circles write to, and
// ActCommit keeps what ended sections leave behind.
double ActX(const GraphObject* o) { return o->b.nActPos[0]; }
double CommitX(const GraphObject* o) { return o->ActCommit.nPos[0]; }
double ActRotX(const GraphObject* o) { return o->b.nActRot[0]; }
double AniX(const GraphObject* o) { return o->b.nAniPos[0]; }

// One reading: at time e the getter must give this value. Points may share a time, which reads
// several fields in the same frame, but times must not fall within a row.
struct Point {
  uint32_t e;  // ms since the section started
  double want;
  Getter get;
};

struct Row {
  const char* name;
  std::string section;  // appended to line 0 of context 0, image 5
  std::vector<Point> points;
};

// Each row: one section on layer object 5 in a long run, read at rising times.
TEST_F(Motion, RunningAndEndValues) {
  // The values pin down the rounding of each section. At 96 ms of a turn by 10 the exact value is
  // 9.6: action_rotate cuts it to 9, action_rotate_ex gives 10, while both give 5 for 5.5.
  // straight_decele at 150 ms is the first leg's 50 plus 37 of the second leg's 50. move_rect gets
  // ease 65536, whose low 16 bits are 0, and shows 19.6 as 20 and -19.6 as -20.
  const Row rows[] = {
      {"straight +10", "action_straight(0, 5, 10, 0, 0, 100)", {{50, 5, ActX}, {100, 10, CommitX}, {100, 0, ActX}}},
      {"straight -10", "action_straight(0, 5, -10, 0, 0, 100)", {{50, -5, ActX}, {100, -10, CommitX}}},
      {"rotate, no bias", "action_rotate(0, 5, 10, 0, 0, 100)", {{55, 5, ActRotX}, {96, 9, ActRotX}}},
      {"rotate_ex linear", "action_rotate_ex(0, 5, 0, 10, 0, 0, 100)", {{55, 5, ActRotX}, {96, 10, ActRotX}}},
      {"accele complete 2 ms early",
       "action_accele(0, 5, 100, 0, 0, 100)",
       {{97, 93, ActX}, {98, 100, ActX}, {100, 100, CommitX}}},
      {"decele counted one ahead", "action_decele(0, 5, 100, 0, 0, 100)", {{99, 100, ActX}}},
      {"straight_decele",
       "action_straight_decele(0, 5, 50, 0, 0, 100, 50, 0, 0, 100)",
       {{100, 50, ActX}, {150, 87, ActX}, {200, 100, CommitX}}},
      {"scale into the animation frame",
       "action_scale(0, 5, 100, 100)",
       {{50, 0.5, [](const GraphObject* o) { return o->b.fAniScale; }},
        {50, 0, [](const GraphObject* o) { return o->b.fActScale; }},
        {100, 1.0, [](const GraphObject* o) { return o->ActCommit.fScale; }}}},
      {"scale_ex into the action frame",
       "action_scale_ex(0, 5, 0, 100, 100)",
       {{50, 0.5, [](const GraphObject* o) { return o->b.fActScale; }},
        {50, 0, [](const GraphObject* o) { return o->b.fAniScale; }}}},
      {"ease_move back out overshoots",
       "action_ease_move(0, 5, 100, 0, 0, 41, 100)",
       {{70, 101, [](const GraphObject* o) { return o->b.nActPos[0] > 100 ? 101 : 0; }}, {100, 100, CommitX}}},
      {"move_rect uses the ease's low 16 bits",
       "action_move_rect(0, 5, 65536, 0, 0, 40, -40, 100)",
       {{49, 20, [](const GraphObject* o) { return o->b.rcActClip[2]; }},
        {49, -20, [](const GraphObject* o) { return o->b.rcActClip[3]; }},
        {100, 40, [](const GraphObject* o) { return o->ActCommit.rcClip[2]; }}}},
      {"circle at angle 0", "action_circle(0, 5, 0, 0, 100, 100, 0, 0, 0, 0, 100, 0)", {{50, 0, AniX}}},
      {"circle at angle 128",
       "action_circle(0, 5, 128, 0, 100, 100, 0, 0, 0, 0, 100, 0)",
       {{50, 100, AniX}, {50, 100, [](const GraphObject* o) { return o->b.nAniPos[1]; }}, {100, 100, CommitX}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The fixture is rebuilt for each row, so no committed value or running section carries over
    // to the next one.
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* o = Layer(5);
    // The run of 10000 ms is far longer than the sections, so what is read comes from a section's
    // own end and not from the end of the run.
    Script("    call " + r.section + "\n    call action_run(0, 10000)\n");
    // Runs the script and starts the section at 0 ms; the steps in the loop then add up to the
    // section's time.
    Step();
    uint32_t e = 0;
    for (const Point& p : r.points) {
      // The times are unsigned, so the difference is taken only when the time rises. A time lower
      // than the one before would skip the step and then fail the ASSERT on the section's clock.
      if (p.e > e) Step(p.e - e);
      e = p.e;
      ASSERT_EQ(E(0), e);
      // The tolerance is for the float scales; whole-number fields have to match in effect
      // exactly.
      EXPECT_NEAR(p.get(o), p.want, 1e-6) << "e " << e;
    }
  }
}

// Returning circle: its end offset shows in its end frame only.
TEST_F(Motion, CircleReturnIsBackAfterItsEndFrame) {
  GraphObject* o = Layer(5);
  Script(
      "    call action_circle_return(0, 5, 128, 0, 100, 100, 0, 0, 0, 0, 100, 0)\n"
      "    call action_run(0, 10000)\n");
  Step();
  Step(100);
  // The offset of 100 is still shown in the end frame but is not committed, so it is gone in the
  // next frame and the position sum is back at 0. A plain action_circle commits the same offset.
  EXPECT_EQ(o->b.nAniPos[0], 100) << "the end frame";
  EXPECT_EQ(o->ActCommit.nPos[0], 0);
  Step(16);
  EXPECT_EQ(o->b.nAniPos[0], 0);
  EXPECT_EQ(AdvGraphObjectPosSum(o, 0), 0);
}

// A stop freezes each delta type at exactly the value it showed in that frame.
TEST_F(Motion, StopAddsTheRunValueNow) {
  // Each case pairs the field a section writes while running with the commit field its value must
  // end up in. The amounts are odd and the eases varied, so an end value or a value rounded
  // differently would not match.
  struct Case {
    const char* section;
    std::function<double(const GraphObject*)> shown, committed;
  } cases[] = {
      {"action_straight(0, 5, 37, 0, 0, 100)", ActX, CommitX},
      {"action_decele(0, 5, 37, 0, 0, 100)", ActX, CommitX},
      {"action_accele(0, 5, 37, 0, 0, 100)", ActX, CommitX},
      {"action_straight2(0, 5, 37, 0, 0, 100)", ActX, CommitX},
      {"action_ease_move(0, 5, 37, 0, 0, 44, 100)", ActX, CommitX},
      {"action_straight_decele(0, 5, 37, 0, 0, 20, 11, 0, 0, 80)", ActX, CommitX},
      {"action_movepos(0, 5, -1, 0, 100)", ActX, CommitX},
      {"action_rotate(0, 5, 37, 0, 0, 100)", ActRotX, [](const GraphObject* o) { return o->ActCommit.nRot[0]; }},
      {"action_rotate_ex(0, 5, 20, 37, 0, 0, 100)", ActRotX, [](const GraphObject* o) { return o->ActCommit.nRot[0]; }},
      {"action_scale(0, 5, 37, 100)", [](const GraphObject* o) { return o->b.fAniScale; },
       [](const GraphObject* o) { return o->ActCommit.fScale; }},
      {"action_scale_ex(0, 5, 20, 37, 100)", [](const GraphObject* o) { return o->b.fActScale; },
       [](const GraphObject* o) { return o->ActCommit.fScale; }},
      {"action_move_rect(0, 5, 20, 37, 0, 0, 0, 100)", [](const GraphObject* o) { return o->b.rcActClip[0]; },
       [](const GraphObject* o) { return o->ActCommit.rcClip[0]; }},
      {"action_circle(0, 5, 0, 0, 100, 0, 128, 0, 0, 0, 100, 20)", AniX, CommitX},
      {"action_alpha(0, 5, -37, 100)", [](const GraphObject* o) { return o->b.nActColor[kColorA]; },
       [](const GraphObject* o) { return o->ActCommit.nColor[kColorA]; }},
      {"action_ease_alpha(0, 5, -37, 20, 100)", [](const GraphObject* o) { return o->b.nActColor[kColorA]; },
       [](const GraphObject* o) { return o->ActCommit.nColor[kColorA]; }},
      {"action_color(0, 5, 37, 0, 0, 100)", [](const GraphObject* o) { return o->b.nActColor[kColorR]; },
       [](const GraphObject* o) { return o->ActCommit.nColor[kColorR]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* o = Layer(5);
    Script(std::string("    call ") + c.section + "\n    call action_run(0, 10000)\n");
    Step();
    // 43 ms falls inside all the sections, and for straight_decele it is past the first leg of 20
    // ms, so the frozen value includes both legs.
    Step(43);
    ActionSectionState& st = C(0).lines[0].state;
    ASSERT_EQ(st.dwStarted, 1u);
    const double shown = c.shown(o);
    // Guards the comparison below: if both fields were still 0, it would hold without proving
    // anything.
    EXPECT_NE(shown, 0.0) << "a value worth freezing";
    // Calls the finish function of the section's type directly. The last argument, 1, asks for a
    // stop, which commits the value of this moment and not the end value.
    ActionTypeTable.lpfnFinish[st.nType](ctx(), &st, 1);
    EXPECT_NEAR(c.committed(o), shown, 1e-6);
    // The section has been finished by hand, so its state is emptied. Left marked as started, it
    // could be finished a second time.
    st = {};
  }
}

// Standing positions at W 1280 for a 400-wide sprite; the finer grid unless told.
TEST_F(Motion, MoveposTargets) {
  // Both globals outlive the fixture, so they are saved here and restored as the last step. The
  // checks in between are EXPECTs, which do not leave the test early; an ASSERT could skip the
  // restore.
  const int saved_w = ScreenWidth;
  const uint8_t saved_grid = bFinePosGrid;
  // The fine grid has steps of 1280 / 20 = 64 and puts the sprite's centre on them: slot 10 gives
  // 640 - 200 = 440 and slot 0 gives -200. The coarse grid has steps of 128, so slot 5 gives 440
  // too. Slots beyond the grid, and the two ends of the coarse one, put the sprite just off the
  // screen, at -400 on the left or 1280 on the right.
  struct Case {
    int slot;
    bool fine;
    int32_t target;
  } cases[] = {{10, true, 440}, {-1, true, -400}, {25, true, 1280}, {0, true, -200}, {5, false, 440}, {0, false, -400},
               {10, false, 1280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << (c.fine ? " fine" : " coarse"));
    TearDown();
    frames_ = 0;
    SetUp();
    ScreenWidth = 1280;
    bFinePosGrid = c.fine;
    GraphObject* o = Layer(5, false);
    o->hSprite = VelSpriteCreate(ctx()->hRenderTarget, 400, 16, 0);
    // With the object at 100 the section has to commit the way to the target and not the target
    // itself: for 440 that is 340. The integer and the float position are kept side by side, so
    // both are set and both are checked.
    o->a.nBasePos[0] = 100;
    o->a.fBasePos[0] = 100;
    Script("    call action_movepos(0, 5, " + std::to_string(c.slot) + ", 0, 100)\n    call action_run(0, 10000)\n");
    Step();
    Step(100);
    EXPECT_EQ(o->ActCommit.nPos[0], c.target - 100);
    EXPECT_FLOAT_EQ(o->ActCommit.fPos[0], static_cast<float>(c.target - 100));
  }
  // A section that never started computes its target when it is applied at once.
  TearDown();
  frames_ = 0;
  SetUp();
  ScreenWidth = 1280;
  bFinePosGrid = 1;
  GraphObject* o = Layer(5, false);
  o->hSprite = VelSpriteCreate(ctx()->hRenderTarget, 400, 16, 0);
  // The link offset is part of where the object stands, so the move must take these 40 into
  // account for the sum to come out at 440.
  o->a.nLinkPos[0] = 40;
  Script("    call action_wait(0, 500)\n    call action_movepos(0, 5, 10, 0, 100)\n    call action_run(0, 10000)\n");
  Step();
  // The 500 ms wait still holds the line, so the move behind it has not started and has no target
  // yet. Ending the context applies it all the same, which forces the target to be worked out at
  // that moment.
  action_uninit(ctx(), &C(0));
  EXPECT_EQ(AdvGraphObjectPosSum(o, 0), 440);
  ScreenWidth = saved_w;
  bFinePosGrid = saved_grid;
}

// Without a sprite the width is 0 and every running frame logs; the end still lands.
TEST_F(Motion, MissingSpriteLogsEveryFrame) {
  ExpectError("ActionMoveposのレイヤーがない");
  ExpectError("ActionStraightのレイヤーがない");
  ExpectError("name=");
  const int saved_w = ScreenWidth;
  ScreenWidth = 1280;
  GraphObject* o = Layer(5, false);
  Script(
      "    call action_movepos(0, 5, 10, 0, 100)\n    call action_straight(1, 5, 10, 0, 0, 100)\n"
      "    call action_run(0, 10000)\n");
  Step();
  // The starting frame may log as well; clearing here leaves exactly the two running frames to be
  // counted.
  ClearLogs();
  Step(16);
  Step(16);
  int lines = 0;
  for (const auto& l : Logs())
    if (l.text.find("ActionMoveposのレイヤーがない") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 2);
  // Neither section shows a running value without a sprite, but both still commit at their end:
  // 640 from the standing position and 10 from the straight move.
  EXPECT_EQ(o->b.nActPos[0], 0);
  Step(100);
  EXPECT_EQ(o->ActCommit.nPos[0], 640 + 10) << "width 0: slot 10 is W / 2";
  ScreenWidth = saved_w;
}

TEST_F(Motion, ShakeStaysInItsRangeAndDiesDown) {
  // A fixed seed repeats the same offsets in each run, so the check below that the object moved at
  // all does not depend on luck.
  VelRandomSeed(7);
  GraphObject* o = Layer(5);
  Script("    call action_shake(0, 5, 2, 10, 100)\n    call action_run(0, 10000)\n");
  Step();
  bool moved = false;
  for (uint32_t e = 1; e < 100; ++e) {
    Step(1);
    const float u = static_cast<float>(e) / 100.0f;
    // The amplitude of 10 shrinks evenly with time and the offsets stay within half of it, 5 to
    // either side. Once less than 1 is left, there is no whole step to shake by: at 95 ms 0.5
    // remains and both offsets must be 0.
    if ((1.0f - u) * 10.0f < 1.0f) {
      EXPECT_EQ(o->b.nShakeX, 0) << "e " << e;
      EXPECT_EQ(o->b.nShakeY, 0) << "e " << e;
    } else {
      EXPECT_LE(std::abs(o->b.nShakeX), 5) << "e " << e;
      EXPECT_LE(std::abs(o->b.nShakeY), 5) << "e " << e;
    }
    // A shake that never moved would pass the range checks, so at least one offset other than 0 is
    // required.
    moved = moved || o->b.nShakeX != 0 || o->b.nShakeY != 0;
  }
  EXPECT_TRUE(moved);
  Step(1);
  EXPECT_EQ(o->b.nShakeX, 0);
}

// A negative amplitude gives no offsets at all (its unsigned conversion would be undefined).
TEST_F(Motion, ShakeWithNegativeAmplitudeStaysStill) {
  GraphObject* o = Layer(5);
  Script("    call action_shake(0, 5, 2, -10, 100)\n    call action_run(0, 10000)\n");
  Step();
  for (int i = 0; i < 5; ++i) {
    Step(10);
    EXPECT_EQ(o->b.nShakeX, 0);
    EXPECT_EQ(o->b.nShakeY, 0);
  }
}

// The period is 100 ms, so the sine peaks at 25 ms with +20 and at 75 ms with -20. A first
// parameter of 1 shakes along x and 0 along y. With 3 the shake runs along x and dies down: at 25
// of 400 ms the factor is 1 - 0.0625 = 0.9375.
TEST_F(Motion, SineShake) {
  struct Case {
    const char* section;
    uint32_t e;
    int32_t x, y;
  } cases[] = {
      {"action_shake2(0, 5, 1, 20, 100, 400)", 25, 20, 0},
      {"action_shake2(0, 5, 0, 20, 100, 400)", 25, 0, 20},
      {"action_shake2(0, 5, 1, 20, 100, 400)", 75, -20, 0},
      {"action_shake2(0, 5, 3, 20, 100, 400)", 25, 18, 0},  // a = trunc(0.9375 x 20)
      {"action_shake2(0, 5, 1, 20, 0, 400)", 25, 0, 0},     // no period: still
      {"action_shake2(0, 5, 1, 20, -5, 400)", 25, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << " at " << c.e);
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* o = Layer(5);
    Script(std::string("    call ") + c.section + "\n    call action_run(0, 10000)\n");
    Step();
    Step(c.e);
    EXPECT_EQ(o->b.nShakeX, c.x);
    EXPECT_EQ(o->b.nShakeY, c.y);
    // Steps over the rest of the 400 ms, so that the section ends in this frame and both offsets
    // must be gone.
    Step(400 - c.e);
    EXPECT_EQ(o->b.nShakeX, 0);
    EXPECT_EQ(o->b.nShakeY, 0);
  }
}

}  // namespace
}  // namespace actions_test
