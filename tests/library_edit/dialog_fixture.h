// Runs the text-input dialog headless over a 1280x720 screen with the cell face (every
// half-width character 9 px wide at the dialog's 19 px), so the template's boxes land on known
// pixels; input is queued through the headless control before the dialog opens.
#pragma once

#include <string>
#include <vector>

#include <vel/ui.h>
#include "tests/support/vel_fixture.h"

namespace edit_test {

// The template's boxes in screen pixels (dialog units: horizontal 9 / 4, vertical 19 / 8).
struct Px {
  int l, t, r, b;
  int cx() const { return (l + r) / 2; }
  int cy() const { return (t + b) / 2; }
};
inline int Dx(int dlu) { return (dlu * 9 + 2) / 4; }
inline int Dy(int dlu) { return (dlu * 19 + 4) / 8; }
inline Px Window() {
  const int w = Dx(309) + 2, h = Dy(56) + 27 + 2;
  const int x = (1280 - w) / 2, y = (720 - h) / 2;
  return Px{x, y, x + w, y + h};
}
inline Px Control(int x, int y, int w, int h) {
  const int cl = Window().l + 1, ct = Window().t + 1 + 27;
  return Px{cl + Dx(x), ct + Dy(y), cl + Dx(x) + Dx(w), ct + Dy(y) + Dy(h)};
}
inline Px OkBox() { return Control(198, 42, 50, 14); }
inline Px CancelBox() { return Control(252, 42, 50, 14); }
inline Px EditBox() { return Control(7, 7, 295, 33); }

class DialogTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    VelHeadlessFontCellFace(1);
    InitVel(1280, 720);
  }
  void TearDown() override {
    VelHeadlessFontCellFace(0);
    VelFixture::TearDown();
  }
  // Opens the dialog on `text` with a byte cap; *out gets the result text.
  int Run(const std::string& text, int max_bytes = 1023, std::string* out = nullptr, const char* title = "title",
          int (*counter)(const char*, char*, int, void*) = nullptr, void* user = nullptr) {
    std::vector<char> result(static_cast<size_t>(max_bytes) + 1, 0);
    VelTextDialog d{};
    d.title = title;
    d.text = text.c_str();
    d.max_bytes = max_bytes;
    d.counter = counter;
    d.user = user;
    d.result = result.data();
    d.result_size = static_cast<int>(result.size());
    const int r = VelTextInputDialog(&d);
    if (out) *out = result.data();
    return r;
  }
  static void Click(const Px& b) {
    VelHeadlessMouseMove(b.cx(), b.cy());
    VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
    VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  }
  static void Key(uint32_t bits) {
    VelHeadlessKeyDown(bits);
    VelHeadlessKeyUp(bits);
  }
  // Tab from the edit reaches OK; Enter presses it.
  static void TabToOkAndEnter() {
    VelHeadlessFieldKey(VEL_FIELD_KEY_TAB);
    Key(VEL_KEY_ENTER);
  }
};

}  // namespace edit_test
