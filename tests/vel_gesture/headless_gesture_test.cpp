// Fingers through the headless backend: injected or replayed from a VEL_INPUT file, placed on
// the desktop through the window, recognised and handed to the callback inside the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"
#include "vel/headless/control.h"

namespace {

void Collect(const VelGestureInfo* info, void* user) { static_cast<std::vector<VelGestureInfo>*>(user)->push_back(*info); }

class HeadlessGesture : public sorvane_test::VelFixture {
 protected:
  void TearDown() override {
    if (started_) VelHeadlessFinish();
    VelHeadlessSetMonitors(nullptr, 0);
    unsetenv("VEL_INPUT");
    VelFixture::TearDown();
  }
  // A 640 x 360 base screen in a 1280 x 720 window at (1380, 50): on the second of two
  // monitors, at twice the size.
  void Start() {
    const VelRect monitors[] = {{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}};
    VelHeadlessSetMonitors(monitors, 2);
    VelInitParams p;
    VelDefaultCreate(&p);
    p.nScreenWidth = 640;
    p.nScreenHeight = 360;
    p.nWindowWidth = 1280;
    p.nWindowHeight = 720;
    p.nWindowX = 1380;
    p.nWindowY = 50;
    ASSERT_EQ(VelInit(&p), 1);
    vel_initialised_ = true;
    VelSetGesture(Collect, &records_);
    ASSERT_EQ(VelHeadlessStart(), 1);
    started_ = true;
  }
  std::vector<VelGestureInfo> records_;
  bool started_ = false;
};

TEST_F(HeadlessGesture, InjectedFingersZoomInDesktopPixels) {
  Start();
  VelHeadlessFinger(0, 1, 100, 100);
  VelHeadlessFinger(0, 2, 200, 100);
  VelHeadlessStep(16);
  EXPECT_TRUE(records_.empty());
  VelHeadlessFinger(1, 2, 220, 100);  // 200 -> 240 desktop pixels apart
  VelHeadlessStep(16);
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].dwID, VEL_GESTURE_ZOOM);
  EXPECT_EQ(records_[0].dwFlags, VEL_GESTURE_BEGIN);
  EXPECT_EQ(records_[0].ptsLocationX, 1380 + 320);
  EXPECT_EQ(records_[0].ptsLocationY, 50 + 200);
  EXPECT_EQ(records_[0].ullArguments, 240u);
  EXPECT_EQ(VelMonitorFromPoint(records_[0].ptsLocationX, records_[0].ptsLocationY), 2);
  VelHeadlessFinger(2, 2, 220, 100);
  VelHeadlessStep(16);
  ASSERT_EQ(records_.size(), 2u);
  EXPECT_EQ(records_[1].dwFlags, VEL_GESTURE_END);
  // A cleared callback gets nothing more; the recogniser goes on.
  VelSetGesture(nullptr, nullptr);
  VelHeadlessFinger(0, 3, 10, 10);
  VelHeadlessFinger(1, 1, 300, 100);
  VelHeadlessStep(16);
  EXPECT_EQ(records_.size(), 2u);
}

TEST_F(HeadlessGesture, ReplayedFingerLinesPressAndTapByTheClock) {
  ExpectError("VEL_INPUT : line 6 ignored");
  const std::string path = sorvane_test::MakeTempDir("gesture") + "/input.txt";
  std::ofstream(path) << "# a press and tap under a held finger\n"
                         "2 finger down 0 100 100\n"
                         "after gesture marker\n"
                         "20 finger down 1 150 120\n"
                         "22 finger up 1 150 120\n"
                         "23 finger sideways 1 150 120\n"
                         "60 finger up 0 100 100\n";
  setenv("VEL_INPUT", path.c_str(), 1);
  Start();
  for (int i = 0; i < 10; ++i) VelHeadlessStep(16);
  EXPECT_TRUE(records_.empty());
  VelDebugPrintf(10, 0, "gesture marker");
  for (int i = 0; i < 30; ++i) VelHeadlessStep(16);
  // The second finger came 28 frames after the first: a press and tap at once.
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].dwID, VEL_GESTURE_PRESS_AND_TAP);
  EXPECT_EQ(records_[0].dwFlags, VEL_GESTURE_BEGIN | VEL_GESTURE_END);
  EXPECT_EQ(records_[0].ptsLocationX, 1380 + 200);
  EXPECT_EQ(records_[0].ptsLocationY, 50 + 200);
  EXPECT_EQ(records_[0].ullArguments, (1380u + 300u) | (50u + 240u) << 16);
  for (int i = 0; i < 40; ++i) VelHeadlessStep(16);
  EXPECT_EQ(records_.size(), 1u);
}

TEST_F(HeadlessGesture, AQuickPressAndTapWaitsUntilItCannotBeATwoFingerTap) {
  Start();
  VelHeadlessFinger(0, 1, 100, 100);
  VelHeadlessStep(16);
  VelHeadlessFinger(0, 2, 140, 100);
  VelHeadlessStep(16);
  VelHeadlessFinger(2, 2, 140, 100);
  VelHeadlessStep(16);  // 32 ms into the first finger's hold
  EXPECT_TRUE(records_.empty());
  int frames = 0;
  while (records_.empty() && frames < 30) {
    VelHeadlessStep(16);
    ++frames;
  }
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].dwID, VEL_GESTURE_PRESS_AND_TAP);
  // Reported on the first frame more than 250 ms after the first finger went down.
  EXPECT_GE(16 * (frames + 2), 250);
  EXPECT_LE(16 * (frames + 2), 250 + 16);
}

}  // namespace
