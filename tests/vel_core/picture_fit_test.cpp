// The aspect mapping the SDL driver draws, maps the mouse and places the input method's window
// through: a 1920 x 1200 window over a 1280 x 720 picture in each mode, and the way back.
#include <gtest/gtest.h>

#include "vel/sdl/picture_fit.h"

namespace {

using vel::aspect::Dest;
using vel::aspect::DestRect;

constexpr int kPw = 1280, kPh = 720;

TEST(AspectMap, DestinationRectanglePerMode) {
  struct Case {
    int mode, ww, wh;
    Dest d;
  } cases[] = {
      {0, 1920, 1200, {0, 60, 1920, 1080}},      // letterbox
      {1, 1920, 1200, {0, 0, 1920, 1200}},       // stretched
      {2, 1920, 1200, {320, 240, 1280, 720}},    // 1.5 fits: the whole multiple is 1
      {3, 1920, 1200, {320, 240, 1280, 720}},
      {0, 1600, 1200, {0, 150, 1600, 900}},
      {0, 2000, 720, {360, 0, 1280, 720}},       // pillarbox
      {2, 2600, 1500, {20, 30, 2560, 1440}},     // twice
      {3, 2600, 1500, {660, 390, 1280, 720}},
      {3, 1000, 600, {-140, -60, 1280, 720}},    // cut by a smaller window
      {2, 1000, 600, {0, 18, 1000, 563}},        // no whole multiple fits: fitted as mode 0
      {7, 1920, 1200, {0, 60, 1920, 1080}},      // an unknown mode is mode 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.ww << "x" << c.wh);
    const Dest d = DestRect(c.mode, c.ww, c.wh, kPw, kPh);
    EXPECT_EQ(d.x, c.d.x);
    EXPECT_EQ(d.y, c.d.y);
    EXPECT_EQ(d.w, c.d.w);
    EXPECT_EQ(d.h, c.d.h);
  }
}

TEST(AspectMap, WindowPointsToBasePointsAndTheImeRectangleBack) {
  struct Case {
    int mode;
    int wx, wy;  // window point
    int bx, by;  // base point under it
  } cases[] = {
      {0, 960, 600, 640, 360},  {0, 0, 60, 0, 0},      {0, 0, 0, 0, -40},  // above the picture
      {0, 1919, 1139, 1279, 719}, {1, 960, 600, 640, 360}, {1, 1919, 1199, 1279, 719},
      {2, 320, 240, 0, 0},      {2, 1599, 959, 1279, 719}, {2, 319, 240, -1, 0},
      {3, 330, 250, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.wx << "," << c.wy);
    const Dest d = DestRect(c.mode, 1920, 1200, kPw, kPh);
    int x = c.wx, y = c.wy;
    vel::aspect::WindowToBase(d, kPw, kPh, &x, &y);
    EXPECT_EQ(x, c.bx);
    EXPECT_EQ(y, c.by);
  }
  // The caret rectangle {100, 200}-{300, 240} goes back to the window where it is drawn, and
  // every corner of it maps to the base point it came from.
  struct Ime {
    int mode;
    int x0, y0, x1, y1;
  } imes[] = {{0, 150, 360, 450, 420}, {1, 150, 334, 450, 400}, {2, 420, 440, 620, 480}, {3, 420, 440, 620, 480}};
  for (const Ime& c : imes) {
    SCOPED_TRACE(c.mode);
    const Dest d = DestRect(c.mode, 1920, 1200, kPw, kPh);
    int x0 = 100, y0 = 200, x1 = 300, y1 = 240;
    vel::aspect::BaseToWindow(d, kPw, kPh, &x0, &y0);
    vel::aspect::BaseToWindow(d, kPw, kPh, &x1, &y1);
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    vel::aspect::WindowToBase(d, kPw, kPh, &x0, &y0);
    EXPECT_EQ(x0, 100);
    EXPECT_EQ(y0, 200);
  }
}

}  // namespace
