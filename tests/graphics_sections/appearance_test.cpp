// Sections that change how an image looks: fades, the held alpha, cells and rectangles, layer
// views and the mask transitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/graphics_actions/actions_fixture.h"

namespace actions_test {
namespace {

using Appearance = ActionTest;

// Takes the top byte of the packed colour sum, so it gives the alpha left once the deltas have
// been added to the base colour, as an unsigned value from 0 to 255.
uint32_t ShownAlpha(const GraphObject* o) { return AdvGraphObjectColorSum(o) >> 24; }

// The first Step runs the script and starts the fade at 0 ms, so the next two bring it to 50 and
// 100 ms. Halfway, -127.5 is cut to -127, and 255 - 127 shows as 128. At its end the delta lands
// in ActCommit; the base colour takes it only when the 200 ms run itself is over, which needs the
// last 100 ms.
TEST_F(Appearance, AlphaFadeShowsHalfwayAndCommitsAtTheEnd) {
  GraphObject* o = Layer(5);
  Script("    call action_alpha(0, 5, -255, 100)\n    call action_run(0, 200)\n");
  Step();
  Step(50);
  EXPECT_EQ(o->b.nActColor[kColorA], -127);
  EXPECT_EQ(ShownAlpha(o), 128u);
  Step(50);
  EXPECT_EQ(o->ActCommit.nColor[kColorA], -255);
  Step(100);
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(o->a.dwBaseColor >> 24, 0u);
}

// The eased alpha never overshoots: Back In starts below 0, Elastic Out rises above 1.
TEST_F(Appearance, EasedAlphaFactorIsClamped) {
  // Each case names an ease, the time read and the delta wanted from a fade of -100 over 200 ms. A
  // factor below 0 must count as 0 and leave the delta at 0; a factor above 1 must count as 1 and
  // give the full -100, not more. Ease 40 is read twice because its curve is still negative at
  // half time.
  struct Case {
    int ease;
    uint32_t e;
    int16_t want;
  } cases[] = {{40, 10, 0}, {40, 100, 0}, {44, 20, -100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ease " << c.ease << " at " << c.e);
    // Each case needs a fresh engine, so the fixture is taken down and set up again by hand. The
    // order keeps the calls paired: gtest has already run SetUp once before the body and runs
    // TearDown once after it.
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* o = Layer(5);
    Script("    call action_ease_alpha(0, 5, -100, " + std::to_string(c.ease) + ", 200)\n    call action_run(0, 1000)\n");
    Step();
    Step(c.e);
    EXPECT_EQ(o->b.nActColor[kColorA], c.want);
  }
}

TEST_F(Appearance, ColorFadeAndItsMissingSprite) {
  ExpectError("name= / voice= / ");  // the current line follows the error
  ExpectError("ActionColorのレイヤーがない");
  GraphObject* o = Layer(5);
  // Layer 6 has no sprite. It carries both a colour fade and an alpha fade, to show how the two
  // differ in what they log.
  GraphObject* bare = Layer(6, false);
  Script(
      "    call action_color(0, 5, 100, -50, 20, 100)\n    call action_color(1, 6, 100, 0, 0, 100)\n"
      "    call action_alpha(2, 6, -100, 100)\n    call action_run(0, 1000)\n");
  Step();
  // Drops what the starting frame logged, so the check below speaks for a running frame alone.
  ClearLogs();
  Step(50);
  EXPECT_EQ(o->b.nActColor[kColorR], 50);
  EXPECT_EQ(o->b.nActColor[kColorG], -25);
  EXPECT_EQ(o->b.nActColor[kColorB], 10);
  EXPECT_EQ(o->b.nActColor[kColorA], 0);
  EXPECT_TRUE(Logged("ActionColorのレイヤーがない", 0)) << "only the colour fade logs";
  // Without a sprite the running alpha delta stays at 0, although the fade is halfway. Its time
  // still counts, and the full -100 is committed at 100 ms.
  EXPECT_EQ(bare->b.nActColor[kColorA], 0);
  Step(50);
  EXPECT_EQ(o->ActCommit.nColor[kColorR], 100);
  EXPECT_EQ(o->ActCommit.nColor[kColorG], -50);
  EXPECT_EQ(bare->ActCommit.nColor[kColorA], -100) << "the end lands without a sprite";
}

TEST_F(Appearance, SetAlphaHoldsOverOtherDeltas) {
  GraphObject* o = Layer(5);
  // This link delta and the running fade would both darken the image. The hold has to show exactly
  // its own value in spite of them, and 0x180 also checks that only the low byte, 0x80, is used.
  o->a.nLinkColor[kColorA] = -32;
  // The fade runs first in each frame; the hold then overrides it.
  Script("    call action_alpha(0, 5, -100, 100)\n    call action_set_alpha(1, 5, 0x180, 100)\n    call action_run(0, 300)\n");
  Step();
  EXPECT_EQ(ShownAlpha(o), 0x80u) << "applied in the frame it starts, low byte only";
  for (int i = 0; i < 5; ++i) {
    Step(16);
    // Five steps of 16 ms reach 80 ms of the 100 ms hold. The guard ties the check to the hold's
    // own state, so the loop asserts nothing about a frame in which the hold is not running.
    if (C(0).status[1].bBusy) {
      EXPECT_EQ(ShownAlpha(o), 0x80u);
    }
  }
  Step(300);
  EXPECT_EQ(C(0).bRun, 0u);
  // The link alpha ends at 0 and not at the -32 set above, so the hold does not give the old value
  // back. The base alpha then becomes 128 - 100 = 28.
  EXPECT_EQ(o->a.nLinkColor[kColorA], 0);
  EXPECT_EQ(o->a.dwBaseColor >> 24, 0x80u - 100u) << "the fade's end came on top after the hold ended";
}

TEST_F(Appearance, SetAlphaWaitsForItsImage) {
  ExpectError("name= / voice= / ");  // the current line follows the error
  ExpectError("action_set_alpha not Image");
  GraphObject* o = Layer(5, false);
  Script("    call action_set_alpha(0, 5, 0x40, 100)\n    call action_run(0, 1000)\n");
  Step();
  Step(16);
  // The section is not started while its image is missing: the line stays idle, logs, and tries
  // again in the next frame. That is why adding the sprite below is enough to start it, without a
  // second script call.
  EXPECT_EQ(C(0).status[0].bBusy, 0u);
  EXPECT_TRUE(Logged("action_set_alpha not Image", 0));
  o->hSprite = VelSpriteCreate(ctx()->hRenderTarget, 16, 16, 0);
  Step(16);
  EXPECT_EQ(C(0).status[0].bBusy, 1u);
  EXPECT_EQ(ShownAlpha(o), 0x40u);
}

// The extended command takes a pixel rectangle as left, top, width and height, so 64, 0, 64, 64
// becomes the edges 64, 0, 128, 64. It is applied in the frame the section starts, yet the section
// keeps its line for the full 100 ms before the wait behind it gets its turn.
TEST_F(Appearance, CellsAndRectangles) {
  GraphObject* o = Layer(5, false);
  o->hSprite = VelSpriteCreate(ctx()->hRenderTarget, 256, 64, 0);
  Script("    call action_animation_ex(0, 5, 64, 0, 64, 64, 100)\n    call action_wait(0, 50)\n    call action_run(0, 1000)\n");
  Step();
  VelRect r{};
  VelSpriteGetRect(o->hSprite, &r);
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 128);
  EXPECT_EQ(r.bottom, 64);
  EXPECT_EQ(o->ActCommit.rcClip[2], 128);
  EXPECT_EQ(C(0).status[0].nSection, 0u) << "then it waits out its time";
  Step(100);
  EXPECT_EQ(C(0).status[0].nSection, 1u);

  // With the clip on, the cell is read back relative to the Base clip.
  GraphObject* p = Layer(6, false);
  p->hSprite = VelSpriteCreate(ctx()->hRenderTarget, 256, 64, 0);
  // The plain command takes a column and a row, and the size of a cell comes from the sprite's
  // present rectangle. With 64 x 64 set here, column 2 starts at 2 x 64 = 128 and ends at 192.
  VelRect cell{0, 0, 64, 64};
  VelSpriteSetRect(p->hSprite, &cell);
  p->a.bClip = 1;
  p->a.rcBaseClip[0] = 10;
  // Context 0 is still running its wait, so the second script works on context 1. Its idle loop
  // keeps the script from running past its last command.
  ctx()->actions.nActive = 1;
  h->Assemble("    call action_animation(0, 6, 2, 0, 100)\n    call action_run(1, 1000)\nidle:\n    call wait_frame\n    goto idle\n");
  Step();
  VelSpriteGetRect(p->hSprite, &r);
  EXPECT_EQ(r.left, 128);
  // The committed left edge is 128 - 10 = 118, since the base clip already holds 10. The right
  // edge has no base offset and stays at 192.
  EXPECT_EQ(p->ActCommit.rcClip[0], 118);
  EXPECT_EQ(p->ActCommit.rcClip[2], 192);
}

TEST_F(Appearance, CellWithoutSpriteLogsOnce) {
  ExpectError("name= / voice= / ");  // the current line follows the error
  ExpectError("ActionAnimationExのレイヤーがない");
  Layer(5, false);
  Script("    call action_animation_ex(0, 5, 64, 0, 64, 64, 100)\n    call action_run(0, 1000)\n");
  // Three frames pass with the section on its line, so a message written in each frame would be
  // counted three times. Here one is wanted, unlike action_movepos, which logs in each running
  // frame.
  Step();
  Step(16);
  Step(16);
  int n = 0;
  for (const auto& l : Logs()) n += l.text.find("ActionAnimationExのレイヤーがない") != std::string::npos;
  EXPECT_EQ(n, 1);
}

TEST_F(Appearance, GraphShowWaitsForItsLayerAndChecksTheNumber) {
  ExpectError("graph error");
  Script("    call action_graph_show(0, 7, 100)\n    call action_graph_hide(1, 128, 100)\n    call action_run(0, 1000)\n");
  Step();
  Step(16);
  EXPECT_EQ(C(0).status[0].bBusy, 0u) << "an empty layer: not started";
  GraphObject* o = Layer(7);
  // The show command finds its image through the layer table, so the object made by Layer has to
  // be entered there by hand.
  ctx()->layers[7].lpImage = o;
  // With the earlier messages gone, the range error found below must come from this frame. It
  // shows that the refused line is tried again and not dropped after its first failure.
  ClearLogs();
  Step(16);
  EXPECT_EQ(C(0).status[0].bBusy, 1u);
  VelSpriteInfo info{};
  VelSpriteGetInfo(o->hSprite, &info);
  EXPECT_EQ(info.dwWord[0], 1u) << "shown";
  EXPECT_TRUE(Logged("graph error : 範囲外の値を指定しています。no = 128", 0));
  EXPECT_EQ(C(0).status[1].bBusy, 0u);
  // The table only borrowed the fixture's object, so the pointer is taken out again before
  // TearDown.
  ctx()->layers[7].lpImage = nullptr;
}

// ---- mask transitions ----------------------------------------------------------------------------

class Mask : public ActionTest {
 protected:
  // Layer object n with a w x 1 sprite of the given pixels.
  GraphObject* Strip(int n, const std::vector<uint32_t>& px) {
    // Made without a sprite first, so that the strip built here is the object's only one. The
    // sprite is one row high, which lets the pixels be written as a flat array with no regard to
    // row spacing.
    GraphObject* o = Layer(n, false);
    o->hSprite = VelSpriteCreate(ctx()->hRenderTarget, static_cast<int>(px.size()), 1, 0);
    int w = 0, hh = 0;
    uint32_t* p = VelSpriteLock(o->hSprite, &w, &hh);
    for (size_t i = 0; i < px.size(); ++i) p[i] = px[i];
    VelSpriteUnlock(o->hSprite);
    return o;
  }
  static std::vector<uint32_t> Pixels(const GraphObject* o) {
    int w = 0, hh = 0;
    uint32_t* p = VelSpriteLock(o->hSprite, &w, &hh);
    // The pixels are copied out before the unlock, because the locked pointer must not be used
    // after it. Only for sprites with pixels: the lock gives nullptr for an info sprite.
    std::vector<uint32_t> out(p, p + w * hh);
    VelSpriteUnlock(o->hSprite);
    return out;
  }
  static std::vector<uint32_t> Alphas(const GraphObject* o) {
    std::vector<uint32_t> a = Pixels(o);
    for (uint32_t& v : a) v >>= 24;
    return a;
  }
};

// A source alpha below 255 shows that the mask scales the source's own alpha: a fully revealed
// pixel must reach 200, not 255.
constexpr uint32_t kSa = 200;
const std::vector<uint32_t> kSource(4, (kSa << 24) | 0x123456);
// The low byte is the mask level: 0, 120, 255 and 255. When revealing, high levels appear first
// and level 0 last, so halfway the strip holds a hidden, a partly shown and two fully shown
// pixels.
const std::vector<uint32_t> kRule = {0xFF000000, 0xFF000078, 0xFF0000FF, 0xFF0000FF};

TEST_F(Mask, RevealAndHideHalfway) {
  // (23 x 200) >> 5 is 4600 / 32, cut to 143. Hiding expects 200 - 143 = 57, the rest of the
  // source alpha; scaling by the remaining 9 of 32 would give 56 instead.
  const uint32_t mid = (23 * kSa) >> 5;
  struct Case {
    const char* command;
    std::vector<uint32_t> at_start, halfway, end;
  } cases[] = {
      {"action_set_mask", {0, 0, 0, 0}, {0, mid, kSa, kSa}, {kSa, kSa, kSa, kSa}},
      {"action_set_mask_out", {kSa, kSa, kSa, kSa}, {kSa, kSa - mid, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TearDown();
    frames_ = 0;
    SetUp();
    Strip(5, kSource);
    Strip(6, kRule);
    // The target starts as opaque white, so both the alphas and the colour checked after the first
    // frame must have been written by the transition.
    GraphObject* to = Strip(7, std::vector<uint32_t>(4, 0xFFFFFFFF));
    Script(std::string("    call ") + c.command + "(0, 5, 6, 7, 100)\n    call action_run(0, 1000)\n");
    Step();
    EXPECT_EQ(Alphas(to), c.at_start);
    EXPECT_EQ(Pixels(to)[0] & 0xFFFFFF, 0x123456u) << "the source's colour";
    Step(50);
    EXPECT_EQ(Alphas(to), c.halfway);
    Step(50);
    EXPECT_EQ(Alphas(to), c.end);
  }
}

TEST_F(Mask, StopRunsOneStepAtTheCurrentTime) {
  Strip(5, kSource);
  Strip(6, kRule);
  GraphObject* to = Strip(7, std::vector<uint32_t>(4, 0));
  // The run lasts 50 ms and the transition 100 ms, so the run ends with the section half done.
  // With stop mode 1 the target keeps the halfway picture instead of jumping to the fully revealed
  // one.
  Script("    call set_action_stop(0, 1)\n    call action_set_mask(0, 5, 6, 7, 100)\n    call action_run(0, 50)\n");
  Step();
  Step(50);
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(Alphas(to), (std::vector<uint32_t>{0, (23 * kSa) >> 5, kSa, kSa}));
}

// A smaller mask bounds every walk: the pixels it does not cover keep the Create copy's alpha.
TEST_F(Mask, SmallerMaskAndMissingImages) {
  ExpectError("name= / voice= / ");  // the current line follows the error
  ExpectError("action_set_mask size error w=[2]!=[4] h=[1]!=[1]");
  ExpectError("action_set_mask not [from] Image");
  ExpectError("action_set_mask not [msak] Image");
  ExpectError("action_set_mask not [to] Image");
  Strip(5, kSource);
  // Both mask pixels are at the highest level, so the part the mask covers is already fully
  // revealed at 50 ms.
  Strip(6, {0xFF0000FF, 0xFF0000FF});
  GraphObject* to = Strip(7, std::vector<uint32_t>(4, 0xFFFFFFFF));
  Layer(9, false);
  Script(
      "    call action_set_mask(0, 5, 6, 7, 100)\n    call action_set_mask(1, 9, 6, 7, 100)\n"
      "    call action_set_mask(2, 5, 9, 7, 100)\n    call action_set_mask(3, 5, 6, 9, 100)\n"
      "    call action_run(0, 1000)\n");
  Step();
  Step(50);
  EXPECT_EQ(Alphas(to), (std::vector<uint32_t>{kSa, kSa, 0, 0}));
  for (int line = 1; line <= 3; ++line) EXPECT_EQ(C(0).status[line].bBusy, 0u) << "line " << line;
  EXPECT_TRUE(Logged("action_set_mask not [from] Image", 0));
  EXPECT_TRUE(Logged("action_set_mask not [msak] Image", 0));
  EXPECT_TRUE(Logged("action_set_mask not [to] Image", 0));
}

// Images without pixels (an info sprite) and a sprite released meanwhile leave everything as is.
TEST_F(Mask, ImagesWithoutPixels) {
  Strip(5, kSource);
  Strip(6, kRule);
  GraphObject* to = Layer(7, false);
  to->hSprite = VelSpriteInfoCreate(nullptr, 4, 1, 0);
  Script("    call action_set_mask(0, 5, 6, 7, 100)\n    call action_run(0, 1000)\n");
  Step();
  Step(50);
  EXPECT_EQ(VelSpriteLock(to->hSprite, nullptr, nullptr), nullptr);
  GraphObject* mask = AdvGraphObjectGet(AdvImageNoToIndex(6));
  // The mask goes away at 50 ms, in the middle of the transition. The next step passes the 100 ms
  // mark, so the section has to end with one of its images gone and still hand over to the next
  // section.
  AdvGraphObjectRelease(mask);
  Step(60);
  EXPECT_EQ(C(0).status[0].nSection, 1u) << "ended without touching the released mask";
}

}  // namespace
}  // namespace actions_test
