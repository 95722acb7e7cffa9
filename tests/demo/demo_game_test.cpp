// The demo game played as a player would, through its own input files (examples/demo/input):
// each branch reaches its scenes in order and returns to the title, nothing logs an error, the
// title music is heard; then, in one save folder as the files say, skip, Ctrl and auto mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/graph_object.h"
#include "tests/demo/demo_play.h"
#include "text/button_state.h"

namespace demo_test {
namespace {

using Scenes = std::vector<int>;

// Full-width characters count one, others a half, tags and ruby readings none: the line's
// reveal length in cells of the window's 24 px font.
double Cells(const std::string& sjis) {
  double n = 0;
  bool tag = false;
  for (size_t i = 0; i < sjis.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (c == '<') {
      tag = true;
      continue;
    }
    if (tag) {
      if (c == '>') tag = false;
      else if (lead) ++i;
      continue;
    }
    if (lead) {
      n += 1;
      ++i;
    } else {
      n += 0.5;
    }
  }
  return n;
}

// The click wait's phase starts a few frames before its auto timer does (the line's end is
// measured from the phase bits): the slack a wait may run over its time, in frames.
constexpr int kWaitSlack = 8;

class DemoGame : public DemoPlay {};

// Frames the opening card runs between the title's Start and scene 1 when nothing skips it.
constexpr int kOpening = 90;

TEST_F(DemoGame, EachBranchReachesItsScenesAndReturnsToTheTitle) {
  struct Case {
    const char* input;
    Scenes scenes;
    const char* picked;  // the choice's log line
  } cases[] = {
      {"play_a", {1, 2, 3, 9, 1}, "SELECT[駅前の喫茶店に行こう]"},
      {"play_b", {1, 2, 4, 9, 1}, "SELECT[丘の上で夜を待とう]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ClearLogs();
    Start(c.input);
    // The player's pointer rests on Start, then on Quit, before Start is clicked.
    bool hovered_start = false, hovered_quit = false;
    for (int f = 0; f < 105; ++f) {
      Steps(1);
      const ButtonGroup& g = Ctx()->buttonManager.Group[0];
      if (!g.bInit) continue;
      VelButtonReaction r{};
      VelButtonGetReaction(g.hButtonSet, &r);
      if (r.hHover && g.Entry[0].lpObject && r.hHover == g.Entry[0].lpObject->hSprite) hovered_start = true;
      if (r.hHover && g.Entry[2].lpObject && r.hHover == g.Entry[2].lpObject->hSprite) hovered_quit = true;
    }
    EXPECT_TRUE(hovered_start);
    EXPECT_TRUE(hovered_quit);
    Steps(45);
    // The title music, fading in over half a second, is heard in the title's first seconds
    // (above -54 dBFS; silence is 0).
    uint32_t count = 0;
    const float* pcm = VelHeadlessSoundFrames(&count);
    double sum = 0;
    for (uint32_t i = 0; i < count * 2; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
    const double rms = count ? std::sqrt(sum / (count * 2.0)) : 0.0;
    EXPECT_GT(rms, 0.002) << count << " frames of title sound";
    Steps(2850);
    EXPECT_EQ(SceneOrder(), c.scenes);
    EXPECT_TRUE(Logged(c.picked, 16));
    // Fifteen lines in the first scene (its continued page is a line of its own here).
    EXPECT_NE(LineFrame("どちらに行こう"), 0);
    Finish();
  }
}

// The tour ./run demo plays: branch A, the title's Load back to the choice (saved there by the
// script), branch B, the title again. The screen once the question waits for its click is the
// same, pixel for pixel, before the save and after the load.
TEST_F(DemoGame, TourLoadsTheChoiceAndPlaysTheOtherBranch) {
  Start("demo");
  // Steps until the question, first shown after frame `after`, has waited a few frames for its
  // click (revealed in full, the window settled); the frame then, empty when it never did.
  const auto questionScreen = [&](int after) {
    int waiting = 0;
    for (int limit = frame_ + 3000; frame_ < limit && !ended_; Steps(1)) {
      if (notes_.empty() || notes_.back().line < 0) continue;
      const LineShown& l = lines_[notes_.back().line];
      const bool on = l.frame > after && l.text.find("どちらに行こう") != std::string::npos;
      waiting = on && (notes_.back().phase & 2) ? waiting + 1 : 0;
      if (waiting == 4) break;
    }
    int w = 0, h = 0;
    const uint32_t* px = VelHeadlessFrame(&w, &h);
    if (waiting != 4 || px == nullptr) return std::vector<uint32_t>{};
    return std::vector<uint32_t>(px, px + static_cast<size_t>(w) * h);
  };
  const std::vector<uint32_t> saved = questionScreen(0);
  ASSERT_FALSE(saved.empty()) << "the question never waited for its click";
  const int savedAt = frame_;
  // Branch A, the ending, the title; its Load goes on at the line before the choice, where the
  // save was made.
  const std::vector<uint32_t> loaded = questionScreen(savedAt);
  ASSERT_FALSE(loaded.empty()) << "Load did not bring the question back";
  EXPECT_EQ(SceneOrder(), (Scenes{1, 2, 3, 9, 1}));
  size_t differ = 0;
  const size_t w = 1280;
  for (size_t i = 0; i < saved.size() && i < loaded.size(); ++i) {
    const size_t x = i % w, y = i / w;
    if (x >= 1092 && x < 1128 && y >= 668 && y < 712) continue;  // the animated wait icon
    if (saved[i] != loaded[i]) ++differ;
  }
  EXPECT_EQ(loaded.size(), saved.size());
  EXPECT_EQ(differ, 0u) << "pixels that differ from the frame saved";
  Steps(4400 + kOpening - frame_);
  EXPECT_EQ(SceneOrder(), (Scenes{1, 2, 3, 9, 1, 4, 9, 1}));
  EXPECT_TRUE(Logged("SELECT[丘の上で夜を待とう]", 16));
}

// From an empty save folder: play_a reads scene 1 and the café; skip then passes the read lines
// within a few frames and stops at the first unread line of the night, its icon gone; Ctrl
// passes unread lines while held and stops where it is let go; auto ends each line after its
// voice or after the auto time of its length.
TEST_F(DemoGame, SkipCtrlAndAutoRunsReachTheirLines) {
  Play("play_a", 2600);
  ASSERT_EQ(SceneOrder(), (Scenes{1, 2, 3, 9}));

  Play("skip", 600);
  const int skipOn = FirstFrame(1, [](const FrameNote& n) { return n.skip != 0; });
  ASSERT_NE(skipOn, 0) << "the Skip button turned skip on";
  EXPECT_GE(skipOn, 210 + kOpening);
  EXPECT_LE(skipOn, 214 + kOpening);
  EXPECT_EQ(notes_[skipOn - 1].icon, 1) << "the skip icon shows";
  const int question = LineFrame("どちらに行こう");
  ASSERT_NE(question, 0);
  EXPECT_LE(question - skipOn, 40) << "fifteen read lines in a few frames each";
  const int night = LineFrame("日が暮れるまで");
  ASSERT_NE(night, 0) << "the second answer was picked";
  EXPECT_GE(night, 320 + kOpening);
  const int off = FirstFrame(night, [](const FrameNote& n) { return n.skip == 0; });
  ASSERT_NE(off, 0);
  EXPECT_LE(off - night, 3) << "the unread line ended skip";
  EXPECT_EQ(notes_.back().icon, 0) << "the skip icon is gone";
  EXPECT_EQ(lines_.back().text.find("日が暮れるまで"), 0u) << "and the line stays";

  Play("ctrl", 600);
  // Held from frame 200: the lines pass a few frames apart while it is down.
  EXPECT_LE(LineFrame("どちらに行こう") - (200 + kOpening), 40);
  EXPECT_EQ(FirstFrame(1, [](const FrameNote& n) { return n.skip != 0; }), 0) << "Ctrl is not skip mode";
  // Held again from 420 to 425 through the night's lines, unread but the first: they pass,
  // and the line shown when it is let go stays.
  const int star = LineFrame("流れ星");
  ASSERT_NE(star, 0);
  EXPECT_GE(star, 420 + kOpening);
  EXPECT_LE(star, 425 + kOpening) << "an unread line passed while Ctrl was down";
  const int really = LineFrame("本当だ");
  ASSERT_NE(really, 0);
  EXPECT_LE(really, 426 + kOpening);
  EXPECT_NE(lines_.back().text.find("本当だ"), std::string::npos) << "stopped where Ctrl was let go";
  EXPECT_EQ(LineFrame("流星群"), 0);

  Play("auto", 2500);
  const int autoOn = FirstFrame(1, [](const FrameNote& n) { return n.autoOn != 0; });
  ASSERT_NE(autoOn, 0);
  EXPECT_EQ(notes_[autoOn - 1].icon, 2) << "the auto icon shows";
  int checked = 0;
  for (size_t i = 0; i + 1 < lines_.size(); ++i) {
    const int shown = lines_[i].frame;
    if (shown < autoOn) continue;
    // The click wait: from the frame its phase starts to the first frame it is over.
    const int wait = FirstFrame(shown, [](const FrameNote& n) { return (n.phase & 2) != 0; });
    ASSERT_NE(wait, 0);
    const int end = FirstFrame(wait, [](const FrameNote& n) { return (n.phase & 2) == 0; });
    ASSERT_NE(end, 0);
    const double formula = Cells(lines_[i].text) * 50 + 500;  // speed 50, no spacing
    const bool voiced = notes_[wait - 1].voice;
    SCOPED_TRACE(lines_[i].text);
    if (voiced) {
      // The voice outlasts the wait: the line ends when the voice does.
      const int silent = FirstFrame(wait, [](const FrameNote& n) { return !n.voice; });
      ASSERT_NE(silent, 0);
      const int expect = std::max(silent, wait + static_cast<int>(std::ceil(formula / 16)));
      EXPECT_GE(end, expect - 1);
      EXPECT_LE(end, expect + kWaitSlack);
    } else if (lines_[i].text.find("まあ、いいか") == std::string::npos) {
      EXPECT_GE((end - wait) * 16, formula - 16);
      EXPECT_LE((end - wait) * 16, formula + kWaitSlack * 16);
    }
    ++checked;
  }
  EXPECT_GE(checked, 10) << "auto read the first scene";
}

// The title's petal steps its angle (x 10000 rad) on each frame and is placed from cos and sin
// of it around the name; two frames 30 apart show it where those values put it. A greeting
// under the name is one of three.
TEST_F(DemoGame, TheTitlesPetalCirclesTheNameAndAGreetingIsPicked) {
  constexpr int kAngleWord = 4080, kStep = 524, kRadius = 120, kLeft = 624, kTop = 146, kCell = 32;
  // The script's fixed point: cos and sin truncated to x 10000, then x radius / 10000 truncated.
  auto place = [&](int32_t a, double (*f)(double), int base) {
    const int32_t v = static_cast<int32_t>(std::trunc(f(a / 10000.0) * 10000.0));
    return base + v * kRadius / 10000;
  };
  auto pixel = [](int x, int y) {
    int w = 0, h = 0;
    const uint32_t* frame = VelHeadlessFrame(&w, &h);
    return x >= 0 && y >= 0 && x < w && y < h ? frame[static_cast<size_t>(y) * w + x] : 0u;
  };
  // The petal's pink (FF B7 C9, nearly opaque): neither the sky nor the name's white.
  auto pink = [](uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 0xE0 && g > 0x90 && g < 0xE0 && b > 0xA0 && b < 0xF0;
  };
  Start("read");
  // The title has faded in, and F12's routine (frame 70, a frame the title's loop waits out)
  // has run; Start is clicked at frame 110.
  Steps(76);
  ASSERT_EQ(SceneOrder(), Scenes{1});
  const int32_t a1 = Ctx()->script.TempMemory[kAngleWord];
  const int x1 = place(a1, std::cos, kLeft) + kCell / 2, y1 = place(a1, std::sin, kTop) + kCell / 2;
  EXPECT_TRUE(pink(pixel(x1, y1))) << std::hex << pixel(x1, y1) << " at " << std::dec << x1 << ", " << y1;
  Steps(30);
  ASSERT_EQ(SceneOrder(), Scenes{1});
  const int32_t a2 = Ctx()->script.TempMemory[kAngleWord];
  EXPECT_EQ(a2, (a1 + 30 * kStep) % 62832) << "one step a frame";
  const int x2 = place(a2, std::cos, kLeft) + kCell / 2, y2 = place(a2, std::sin, kTop) + kCell / 2;
  EXPECT_TRUE(pink(pixel(x2, y2))) << std::hex << pixel(x2, y2) << " at " << std::dec << x2 << ", " << y2;
  EXPECT_GT(std::abs(x2 - x1) + std::abs(y2 - y1), 100) << "a quarter turn on";
  EXPECT_FALSE(pink(pixel(x1, y1))) << "the petal left its first place";
  int greetings = 0;
  for (const char* g : {"ようこそ、星の降る町へ。", "今日も、物語の続きをどうぞ。", "ゆっくりしていってね。"})
    greetings += Logged(std::string("sp_text  36, ") + g + ",", 10);
  EXPECT_EQ(greetings, 1);
  EXPECT_TRUE(Logged("] random 0, 2", 10));
  Finish();
}

}  // namespace
}  // namespace demo_test
