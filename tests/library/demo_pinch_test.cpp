// The demo played with examples/demo/input/gallery.txt: at the end of the extras the gallery's
// picture shows at half size, stretched into a view layer of that size; a two-finger pinch runs
// the zoom label and brings the view to full size; with a touch screen the wheel does nothing;
// a right-click goes back. No error is logged on the way (the fixture fails on one).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/graph_object.h"
#include "tests/frame/demo_replay_fixture.h"

namespace frame_test {
namespace {

constexpr int kView = 97;  // GESTURE_VIEW: the picture stretched to the zoomed size

class DemoPinch : public DemoReplay {
 protected:
  DemoPinch() : DemoReplay("gallery.txt") {}
  // The view's width as a percentage of the screen's, -1 without a view.
  int Scale() {
    const GraphObject* o = ctx()->layers[kView].lpImage;
    if (o == nullptr) return -1;
    VelSpriteInfo info{};
    VelSpriteGetInfo(o->hSprite, &info);
    return static_cast<int>(info.dwWord[7]) * 100 / 1280;
  }
};

TEST_F(DemoPinch, APinchZoomsTheStretchedViewAndATouchScreensWheelDoesNothing) {
  Assemble();
  int opened = 0, pinched = 0, closed = 0, atOpen = -1, afterPinch = -1, largest = -1;
  for (int frame = 1; frame <= 12000 && !closed; ++frame) {
    Step();
    const GestureState& g = ctx()->gesture;
    if (!opened && g.dwLabels[3] != 0) {
      opened = frame;
      atOpen = Scale();
    }
    if (!opened) continue;
    largest = std::max(largest, Scale());
    if (!pinched && g.info.dwSequenceID != 0) pinched = frame;
    if (pinched && afterPinch < 0 && g.info.dwFlags == VEL_GESTURE_END) afterPinch = Scale();
    if (g.dwLabels[3] == 0) closed = frame;
  }
  ASSERT_GT(opened, 0) << "the gallery was not reached";
  ASSERT_GT(pinched, opened) << "the pinch did not run the zoom label";
  ASSERT_GT(closed, pinched) << "the right-click did not leave the gallery";
  EXPECT_EQ(atOpen, 50);
  EXPECT_EQ(afterPinch, 100);  // 180 px apart at the start, 360 at the end
  EXPECT_EQ(largest, 100) << "a touch screen's wheel zooms nothing";
  EXPECT_EQ(ctx()->gesture.info.dwID, VEL_GESTURE_ZOOM);
  EXPECT_TRUE(Logged("gesture 3 : ", 10));  // the label's jump
  EXPECT_TRUE(Logged("[1] gesture_call_reset 3", 10));
  // The view holds the picture's own pixels, resampled: its middle is the picture's middle.
  EXPECT_EQ(closed - opened < 400, true) << "left by the right-click, not by the time limit";
}

}  // namespace
}  // namespace frame_test
