// The gesture recogniser on its own: finger sequences (desktop pixels, ms) and the records
// they give, one table row per gesture.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "vel/core/gesture.h"

namespace {

using vel::gesture::Recognizer;

struct Ev {
  char kind;  // d down, m move, u up, t tick
  int finger;
  double x, y;
  uint32_t t;
};

struct Rec {
  uint32_t id, flags;
  int x, y;
  uint64_t args;
};

std::vector<VelGestureInfo> Play(const std::vector<Ev>& evs) {
  Recognizer r;
  std::vector<VelGestureInfo> out;
  for (const Ev& e : evs) {
    switch (e.kind) {
      case 'd': r.Down(e.finger, e.x, e.y, e.t, &out); break;
      case 'm': r.Move(e.finger, e.x, e.y, e.t, &out); break;
      case 'u': r.Up(e.finger, e.x, e.y, e.t, &out); break;
      case 't': r.Tick(e.t, &out); break;
    }
  }
  return out;
}

// Two fingers 100 px apart around (250, 200), turned by `a` rad: f1 first, then f2.
void Turn(std::vector<Ev>* evs, double a, uint32_t t) {
  evs->push_back({'m', 1, 250 - 50 * std::cos(a), 200 - 50 * std::sin(a), t});
  evs->push_back({'m', 2, 250 + 50 * std::cos(a), 200 + 50 * std::sin(a), t});
}

uint64_t Angle(double a) {
  return static_cast<uint16_t>((a + 2 * std::numbers::pi) / (4 * std::numbers::pi) * 65535.0);
}

struct Case {
  const char* name;
  std::vector<Ev> events;
  std::vector<Rec> records;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"zoom: the distance grows past 8 px, runs while it changes, ends on the lift",
                   {{'d', 1, 100, 100, 0},
                    {'d', 2, 200, 100, 10},
                    {'m', 2, 204, 100, 30},  // 4 px: nothing yet
                    {'m', 2, 210, 100, 50},
                    {'m', 2, 250, 100, 70},
                    {'u', 2, 250, 100, 90},
                    {'u', 1, 100, 100, 100}},
                   {{VEL_GESTURE_ZOOM, VEL_GESTURE_BEGIN, 155, 100, 110},
                    {VEL_GESTURE_ZOOM, 0, 175, 100, 150},
                    {VEL_GESTURE_ZOOM, VEL_GESTURE_END, 175, 100, 150}}});
  {
    // Both fingers in 3 px steps: the distance stays, the midpoint travels.
    Case c{"pan: the midpoint moves 8 px at a steady distance", {{'d', 1, 100, 100, 0}, {'d', 2, 200, 100, 5}}, {}};
    for (int s = 1; s <= 3; ++s) {
      c.events.push_back({'m', 1, 100.0 + 3 * s, 100, uint32_t(10 * s)});
      c.events.push_back({'m', 2, 200.0 + 3 * s, 100, uint32_t(10 * s + 5)});
    }
    c.events.push_back({'u', 1, 109, 100, 300});
    c.records = {{VEL_GESTURE_PAN, VEL_GESTURE_BEGIN, 159, 100, 100},  // at the third step: midpoint 9 px on
                 {VEL_GESTURE_PAN, VEL_GESTURE_END, 159, 100, 100}};
    cases.push_back(c);
  }
  {
    Case c{"rotate: the angle turns 0.1 rad at a steady distance", {{'d', 1, 200, 200, 0}, {'d', 2, 300, 200, 5}}, {}};
    Turn(&c.events, 0.04, 20);
    Turn(&c.events, 0.08, 40);
    Turn(&c.events, 0.13, 60);  // the first finger turns it to 0.105: it begins
    c.events.push_back({'u', 2, 250 + 50 * std::cos(0.13), 200 + 50 * std::sin(0.13), 80});
    cases.push_back(c);
  }
  cases.push_back({"two-finger tap: both down and up within 250 ms, nothing moved",
                   {{'d', 1, 100, 100, 0}, {'d', 2, 160, 100, 20}, {'u', 1, 102, 100, 120}, {'u', 2, 161, 100, 150}},
                   {{VEL_GESTURE_TWO_FINGER_TAP, VEL_GESTURE_BEGIN | VEL_GESTURE_END, 131, 100, 58}}});
  cases.push_back({"two-finger tap lifted second finger first: no press and tap",
                   {{'d', 1, 100, 100, 0}, {'d', 2, 160, 100, 20}, {'u', 2, 160, 100, 120}, {'t', 0, 0, 0, 130},
                    {'u', 1, 100, 100, 200}, {'t', 0, 0, 0, 400}},
                   {{VEL_GESTURE_TWO_FINGER_TAP, VEL_GESTURE_BEGIN | VEL_GESTURE_END, 130, 100, 60}}});
  cases.push_back({"press and tap: a finger held, a second down and up within 250 ms",
                   {{'d', 1, 1500, 300, 0}, {'d', 2, 1600, 320, 400}, {'u', 2, 1601, 321, 500}, {'u', 1, 1500, 300, 900}},
                   {{VEL_GESTURE_PRESS_AND_TAP, VEL_GESTURE_BEGIN | VEL_GESTURE_END, 1500, 300, 1601u | 321u << 16}}});
  cases.push_back({"press and tap early in the hold: reported once no two-finger tap can follow",
                   {{'d', 1, 100, 100, 0}, {'d', 2, 150, 100, 50}, {'u', 2, 150, 100, 100}, {'t', 0, 0, 0, 250},
                    {'t', 0, 0, 0, 251}, {'u', 1, 100, 100, 600}},
                   {{VEL_GESTURE_PRESS_AND_TAP, VEL_GESTURE_BEGIN | VEL_GESTURE_END, 100, 100, 150u | 100u << 16}}});
  cases.push_back({"press and tap at negative desktop positions keeps the signs",
                   {{'d', 1, -300, 40, 0}, {'d', 2, -100, -20, 300}, {'u', 2, -100, -20, 350}},
                   {{VEL_GESTURE_PRESS_AND_TAP, VEL_GESTURE_BEGIN | VEL_GESTURE_END, -300, 40, 0xFF9Cu | 0xFFECu << 16}}});
  cases.push_back({"a slow two-finger touch is no tap",
                   {{'d', 1, 100, 100, 0}, {'d', 2, 160, 100, 10}, {'u', 2, 160, 100, 400}, {'u', 1, 100, 100, 410},
                    {'t', 0, 0, 0, 1000}},
                   {}});
  cases.push_back({"a second finger held too long over a held one is no press and tap",
                   {{'d', 1, 100, 100, 0}, {'d', 2, 160, 100, 300}, {'u', 2, 160, 100, 600}, {'u', 1, 100, 100, 700}},
                   {}});
  cases.push_back({"one finger alone and a third finger give nothing",
                   {{'d', 1, 100, 100, 0}, {'m', 1, 300, 100, 50}, {'d', 2, 200, 100, 400}, {'d', 3, 500, 500, 410},
                    {'m', 3, 900, 500, 420}, {'u', 3, 900, 500, 430}, {'u', 2, 200, 100, 900}, {'u', 1, 300, 100, 910}},
                   {}});
  return cases;
}

TEST(GestureRecognizer, FingerSequencesGiveTheirRecords) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<VelGestureInfo> got = Play(c.events);
    if (std::string(c.name).rfind("rotate", 0) == 0) {
      // Values from the turn itself: checked apart from the table.
      ASSERT_EQ(got.size(), 3u);
      for (const VelGestureInfo& g : got) EXPECT_EQ(g.dwID, VEL_GESTURE_ROTATE);
      EXPECT_EQ(got[0].dwFlags, VEL_GESTURE_BEGIN);
      EXPECT_NEAR(static_cast<double>(got[0].ullArguments), static_cast<double>(Angle(0.105)), 3.0);
      EXPECT_EQ(got[1].dwFlags, 0u);
      EXPECT_EQ(got[2].dwFlags, VEL_GESTURE_END);
      EXPECT_NEAR(static_cast<double>(got[2].ullArguments), static_cast<double>(Angle(0.13)), 3.0);
      EXPECT_EQ(got[2].ptsLocationX, 250);
      EXPECT_EQ(got[2].ptsLocationY, 200);
      continue;
    }
    ASSERT_EQ(got.size(), c.records.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].dwID, c.records[i].id);
      EXPECT_EQ(got[i].dwFlags, c.records[i].flags);
      EXPECT_EQ(got[i].ptsLocationX, c.records[i].x);
      EXPECT_EQ(got[i].ptsLocationY, c.records[i].y);
      EXPECT_EQ(got[i].ullArguments, c.records[i].args);
      EXPECT_EQ(got[i].cbSize, sizeof(VelGestureInfo));
      EXPECT_EQ(got[i].hwndTarget, 0u);
      EXPECT_EQ(got[i].dwInstanceID, 1u);  // each case's one gesture
      EXPECT_EQ(got[i].dwSequenceID, i + 1);
    }
  }
}

TEST(GestureRecognizer, InstancesCountGesturesAndSequencesCountRecords) {
  Recognizer r;
  std::vector<VelGestureInfo> out;
  // A zoom, then a two-finger tap, then a press and tap under one held finger, twice.
  r.Down(1, 0, 0, 0, &out);
  r.Down(2, 100, 0, 0, &out);
  r.Move(2, 120, 0, 10, &out);
  r.Up(2, 120, 0, 20, &out);
  r.Up(1, 0, 0, 20, &out);
  r.Down(3, 0, 0, 1000, &out);
  r.Down(4, 50, 0, 1010, &out);
  r.Up(3, 0, 0, 1100, &out);
  r.Up(4, 50, 0, 1110, &out);
  r.Down(5, 0, 0, 2000, &out);
  r.Down(6, 50, 0, 2400, &out);
  r.Up(6, 50, 0, 2450, &out);
  r.Down(7, 60, 0, 2500, &out);
  r.Up(7, 60, 0, 2550, &out);
  ASSERT_EQ(out.size(), 5u);
  const uint32_t ids[] = {VEL_GESTURE_ZOOM, VEL_GESTURE_ZOOM, VEL_GESTURE_TWO_FINGER_TAP, VEL_GESTURE_PRESS_AND_TAP,
                          VEL_GESTURE_PRESS_AND_TAP};
  const uint32_t instances[] = {1, 1, 2, 3, 4};
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].dwID, ids[i]) << i;
    EXPECT_EQ(out[i].dwInstanceID, instances[i]) << i;
    EXPECT_EQ(out[i].dwSequenceID, i + 1) << i;
  }
  EXPECT_EQ(out[4].ullArguments, 60u);
}

TEST(GestureRecognizer, AZoomEndedByOneFingerLeavesNoTapBehind) {
  // After the zoom the remaining finger is lifted quickly: a zoom's fingers never tap.
  const std::vector<VelGestureInfo> got = Play({{'d', 1, 0, 0, 0}, {'d', 2, 100, 0, 5}, {'m', 2, 130, 0, 30},
                                                {'u', 2, 130, 0, 60}, {'u', 1, 0, 0, 90}, {'t', 0, 0, 0, 500}});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].dwFlags, VEL_GESTURE_END);
}

}  // namespace
