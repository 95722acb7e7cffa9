// Button sets: hover, press and release modes, disabled buttons, forced reactions, rows, sounds.
#include <cstdio>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "tests/vel_render/render_test_util.h"

namespace {

using render_test::RenderFixture;

// A 20 x 10 button with six 10-pixel rows (three looks, two toggle states).
VelHandle Button(int priority, float x, float y) {
  VelHandle s = VelSpriteCreate(VelRenderGetActive(), 20, 60, priority);
  VelSpritePaint(s, nullptr, 0xFFFFFFFF);
  // Only the top row shows at first. The set shows row r by moving this rect to y = 10r, so row 4
  // is 40 to 50.
  VelRect r{0, 0, 20, 10};
  VelSpriteSetRect(s, &r);
  VelSpriteSetPos(s, x, y, 0);
  VelSpriteViewCtrl(s, 1);
  return s;
}

int Row(VelHandle s) {
  VelRect r{};
  VelSpriteGetRect(s, &r);
  return r.top / 10;
}

// Frame drives one headless step and keeps what the set reported, the click in click_ and the rest
// in r_, for the checks after it. A test must create set_ before its first Frame.
class ButtonSetTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    ASSERT_EQ(VelHeadlessStart(), 1);
    // VelButtonMode takes no set, so the mode is not tied to one; it is put back to 0 here and in
    // TearDown to keep release mode out of other tests.
    VelButtonMode(0);
  }
  void TearDown() override {
    VelButtonMode(0);
    RenderFixture::TearDown();
  }
  // One frame after moving the mouse / changing the left button.
  void Frame(int x, int y, int press = 0, int release = 0) {
    // The move and the button change go in before the step, so one update sees both. The button
    // stays down until a call with release 1, so a test must let go before it can press again.
    VelHeadlessMouseMove(x, y);
    if (press) VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
    if (release) VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
    VelHeadlessStep(16);
    click_ = VelButtonGetReaction(set_, &r_);
  }
  VelHandle set_ = 0;
  VelHandle click_ = 0;
  VelButtonReaction r_{};
};

TEST_F(ButtonSetTest, PressModeHoverClickAndRows) {
  set_ = VelButtonCreateEx(0, 0, 0);
  VelHandle a = Button(10, 10, 10), b = Button(10, 50, 10);
  ASSERT_EQ(VelButtonEntryEx(set_, a, 1), 1);
  ASSERT_EQ(VelButtonEntry(set_, b), 1);
  Frame(0, 0);
  EXPECT_EQ(click_, 0u);
  EXPECT_EQ(r_.hHover, 0u);
  Frame(15, 15);
  EXPECT_EQ(r_.hHover, a);
  EXPECT_EQ(Row(a), 1);
  EXPECT_EQ(Row(b), 0);
  Frame(15, 15, 1);
  EXPECT_EQ(click_, a) << "press mode clicks on the press";
  EXPECT_EQ(Row(a), 2);
  EXPECT_EQ(VelButtonGetReaction(set_, nullptr), a) << "the frame's click is cached";
  Frame(15, 15, 0, 1);
  EXPECT_EQ(click_, 0u);
  EXPECT_EQ(Row(a), 1);
  // Toggle base: rows 3..5.
  VelButtonSetPos(set_, a, 3);
  // Base 3 plus the hover look 1 gives row 4, at once and with no frame in between.
  EXPECT_EQ(Row(a), 4);
  VelButtonSetPos(set_, a, -7);
  EXPECT_EQ(Row(a), 1) << "a negative state is base 0";
  VelButtonSetPos(set_, a, 3);
  VelButtonReset(set_, a);
  // The reset drops the hover look but keeps the base: 3 + 0, though the mouse is still over A.
  EXPECT_EQ(Row(a), 3);
  // A to B in one move.
  Frame(55, 15);
  EXPECT_EQ(r_.hHover, b);
  EXPECT_EQ(Row(a), 3);
  EXPECT_EQ(Row(b), 1);
  Frame(100, 100);
  EXPECT_EQ(r_.hHover, 0u);
  EXPECT_EQ(Row(b), 0);
}

TEST_F(ButtonSetTest, ReleaseModeCapturesAndDragOffMisses) {
  set_ = VelButtonCreateEx(0, 0, 0);
  VelHandle a = Button(10, 10, 10), b = Button(10, 50, 10);
  VelButtonEntry(set_, a);
  VelButtonEntry(set_, b);
  VelButtonMode(1);
  Frame(15, 15, 1);
  EXPECT_EQ(click_, 0u) << "release mode: nothing on the press";
  EXPECT_EQ(Row(a), 2);
  Frame(15, 15, 0, 1);
  EXPECT_EQ(click_, a);
  EXPECT_EQ(r_.dwMissed, 0u);
  // Pressed on A, released over B: no click, the edge missed.
  Frame(15, 15, 1);
  Frame(55, 15);
  EXPECT_EQ(Row(b), 1) << "B was not pressed";
  Frame(55, 15, 0, 1);
  EXPECT_EQ(click_, 0u);
  EXPECT_EQ(r_.dwMissed, 1u);
  // Pressed on A, released over nothing: no click and no miss.
  Frame(15, 15, 1);
  Frame(100, 100, 0, 1);
  EXPECT_EQ(click_, 0u);
  EXPECT_EQ(r_.dwMissed, 0u);
}

TEST_F(ButtonSetTest, DisabledButtonsOccludeAndForcedReactions) {
  set_ = VelButtonCreateEx(0, 0, 0);
  // The two overlap at x 15 to 30, and the smaller priority number is nearer, so (25, 15) lies on
  // both and belongs to over.
  VelHandle under = Button(20, 10, 10), over = Button(10, 15, 10);
  VelButtonEntry(set_, under);
  VelButtonEntry(set_, over);
  Frame(25, 15);
  EXPECT_EQ(r_.hHover, over) << "the nearer sprite wins";
  EXPECT_EQ(Row(over), 1);
  VelButtonCtrl(set_, over, 0);
  EXPECT_EQ(Row(over), 0) << "disabled shows base + 0";
  Frame(25, 15, 1);
  EXPECT_EQ(r_.hHover, 0u) << "a disabled button still hides the one behind it";
  EXPECT_EQ(click_, 0u);
  EXPECT_EQ(r_.dwMissed, 1u);
  EXPECT_EQ(Row(under), 0);
  Frame(25, 15, 0, 1);
  // Forced: the next update reports the click, whatever the mouse does.
  VelButtonSetReaction(set_, under);
  EXPECT_EQ(VelButtonGetReaction(set_, nullptr), 0u);
  // The mouse is over nothing here, so the click can only come from the forced reaction; the frame
  // after it shows that it fires once.
  Frame(100, 100);
  EXPECT_EQ(click_, under);
  Frame(100, 100);
  EXPECT_EQ(click_, 0u);
  // Enabled again: hovered and clicked.
  VelButtonCtrl(set_, over, 1);
  Frame(25, 15, 1);
  EXPECT_EQ(click_, over);
  Frame(25, 15, 0, 1);
  // Deleted and released sprites leave the set.
  VelButtonDelete(set_, over);
  // The sprite of over is still visible, but once out of the set it no longer hides under.
  Frame(25, 15);
  EXPECT_EQ(r_.hHover, under);
  VelSpriteRelease(render_, under);
  Frame(25, 15);
  EXPECT_EQ(r_.hHover, 0u);
  EXPECT_EQ(VelButtonEntry(set_, under), 0) << "a released sprite cannot join";
  // Alpha 0 still hits: buttons made from a layer are invisible.
  VelHandle ghost = Button(10, 10, 40);
  VelSpriteSetColor(ghost, 0x00FFFFFF);
  VelButtonEntry(set_, ghost);
  Frame(15, 45);
  EXPECT_EQ(r_.hHover, ghost);
  VelButtonRelease(set_);
  // r_ still holds ghost from the frame before, so a hover of 0 shows that the call clears the
  // reaction even for a released set.
  EXPECT_EQ(VelButtonGetReaction(set_, &r_), 0u);
  EXPECT_EQ(r_.hHover, 0u);
}

void Le(std::vector<uint8_t>& v, uint32_t x, int n) {
  // Low byte first, as WAV wants it: 8000 is 0x1F40 and goes out as 0x40, 0x1F.
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

TEST_F(ButtonSetTest, SoundsOnEnterAndClickAndReleasedWithTheSet) {
  // A short 16-bit mono WAV.
  std::vector<uint8_t> w;
  const uint32_t n = 400;
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts what follows it: 36 header bytes and 400 samples of 2 bytes, 836 in all.
  Le(w, 36 + n * 2, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Le(w, 16, 4); Le(w, 1, 2); Le(w, 1, 2); Le(w, 8000, 4); Le(w, 16000, 4); Le(w, 2, 2); Le(w, 16, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Le(w, n * 2, 4);
  // A square wave of 20 samples a period; 0xFFFF - 8000 = 57535 reads as -8001 in signed 16 bits.
  for (uint32_t i = 0; i < n; ++i) Le(w, (i % 20) < 10 ? 8000 : 0xFFFF - 8000, 2);
  std::string dir = sorvane_test::MakeTempDir("button_sound");
  std::string path = dir + "/b.wav";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(w.data(), 1, w.size(), f);
  std::fclose(f);
  // The file is loaded twice to get two handles, so the call log can tell the enter sound from the
  // click sound.
  VelHandle enter = VelSoundLoad(path.c_str(), 5, nullptr), click = VelSoundLoad(path.c_str(), 5, nullptr);
  ASSERT_NE(enter, 0u);
  ASSERT_NE(click, 0u);
  set_ = VelButtonCreateEx(enter, click, 0);
  VelHandle a = Button(10, 10, 10);
  VelButtonEntry(set_, a);
  VelHeadlessSoundCallLog(1);
  auto calls = [] {
    std::vector<std::string> out;
    char buf[64];
    for (int i = 0; i < VelHeadlessSoundCallCount(); ++i)
      if (VelHeadlessSoundCallAt(i, buf, sizeof buf)) out.push_back(buf);
    return out;
  };
  Frame(15, 15);
  Frame(16, 15);  // still inside: no second enter sound
  Frame(16, 15, 1);
  Frame(16, 15, 0, 1);
  VelButtonRelease(set_);
  // Four frames and the release make just these four calls: moving inside and letting the button
  // go play nothing, and the set releases both sounds itself.
  std::vector<std::string> want = {"Play(" + std::to_string(enter) + ",0)", "Play(" + std::to_string(click) + ",0)",
                                   "Release(" + std::to_string(enter) + ")", "Release(" + std::to_string(click) + ")"};
  EXPECT_EQ(calls(), want);
  EXPECT_EQ(VelSpriteGetWidth(a), 20) << "the sprite outlives its set";
  VelHeadlessSoundCallLog(0);
}

TEST_F(ButtonSetTest, InputClearAndCursorWarp) {
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  VelHeadlessWheel(2);
  // The step turns the queued key and wheel into this frame's input, which gives the clear below
  // something to drop.
  VelHeadlessStep(16);
  EXPECT_EQ(VelInputGetKeyPush(), VEL_KEY_ENTER);
  VelInputClear();
  EXPECT_EQ(VelInputGetKeyPush(), 0u);
  EXPECT_EQ(VelInputGetWheel(), 0);
  EXPECT_EQ(VelInputGetKeyOn(), VEL_KEY_ENTER) << "held keys stay";
  VelCursorSetPos(33, 44);
  int x = 0, y = 0;
  VelInputGetMousePos(&x, &y);
  EXPECT_NE(x, 33) << "seen by the next sample, not at once";
  VelHeadlessStep(16);
  VelInputGetMousePos(&x, &y);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  VelHeadlessKeyUp(VEL_KEY_ENTER);
}

}  // namespace
