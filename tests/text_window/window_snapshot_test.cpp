// The window's snapshot block: the uninitialised word, a round trip that rebuilds sprites and
// pixels, the kept default alpha, and short or hostile blocks.
#include <vector>

#include "tests/text_window/window_fixture.h"
#include "text/message_window_snapshot.h"

namespace {

using window_test::WindowTest;

// Apart from the uninitialised case, a test fills a window with Build, takes its block with Store
// and feeds it, whole, cut or patched, back through Restore. MessageWindowRelease comes in
// between, so what a test then finds in the window was rebuilt from the block and is not left over
// from Build.
class SnapshotTest : public WindowTest {
 protected:
  // A window worth saving: frame at alpha 128, icons 0 and 2, a named line with a voice.
  void Build() {
    Init();
    ASSERT_EQ(Run(AdvCmdTextSetBase, {Id("f_frame"), 160, 560, 0}), 1);
    ASSERT_EQ(Run(AdvCmdTextSetRect, {0, 960, 150, 0, 0}), 1);
    ASSERT_EQ(Run(AdvCmdTextWindowSetAlpha, {128, 0}), 1);
    ASSERT_EQ(Run(AdvCmdTextSetIcon, {0, Id("f_icon"), 1100, 690}), 1);
    ASSERT_EQ(Run(AdvCmdTextSetIcon, {2, Id("f_icon"), 0x0FFFFFFF, 0x0FFFFFFF}), 1);
    Run(AdvCmdTextSetIconAnimationTime, {2, 70});
    Run(AdvCmdTextSetIconMode, {1});
    Run(AdvCmdTextSetBtn, {4});
    std::strcpy(W().szName, "Aki");
    std::strcpy(W().szText, "abc<br>de");
    std::strcpy(W().szVoice, "v001");
    // The strings above were written straight into the window, so the pen goes back to 0 and the
    // relayout places them before anything is stored.
    W().nPenX = W().nPenY = 0;
    MessageWindowRelayout(ctx, &W(), 0);
  }
  std::vector<uint8_t> Store() {
    platform::ByteWriter out;
    MessageWindowStore(ctx, out);
    return out.Take();
  }
  // With apply false only the check pass runs: the result says whether the block is acceptable,
  // and the window stays as it was.
  int Restore(const std::vector<uint8_t>& bytes, bool apply = true) {
    platform::ByteReader in(bytes.data(), bytes.size());
    return MessageWindowRestore(ctx, in, apply);
  }
  std::vector<uint32_t> Pixels(const GraphObject* o) {
    int w = 0, h2 = 0;
    const uint32_t* px = VelSpriteLock(o->hSprite, &w, &h2);
    // The pixels are copied out before the unlock, so they can still be compared after the window
    // is released.
    std::vector<uint32_t> v(px, px + static_cast<size_t>(w) * h2);
    VelSpriteUnlock(o->hSprite);
    return v;
  }
};

TEST_F(SnapshotTest, AnUninitialisedWindowIsOneZeroWord) {
  EXPECT_EQ(Store(), std::vector<uint8_t>(4, 0));
  // Restoring the single word succeeds with 1 though nothing is set up; 0 is the result of a
  // refused block.
  EXPECT_EQ(Restore(std::vector<uint8_t>(4, 0)), 1);
  EXPECT_EQ(W().bInit, 0);
}

TEST_F(SnapshotTest, StoreResetRestoreGivesTheSameWindow) {
  Build();
  const std::vector<uint8_t> saved = Store();
  // Pieces 1-13: 12 + 36 + 4132 + 140 x 2 + (4 + 492) + (4 + 496) + 4 + (4 + 496) + 260 + 4096 + 32.
  EXPECT_EQ(saved.size(), 12u + 36 + 4132 + 280 + 496 + 500 + 4 + 500 + 260 + 4096 + 32);
  // This is a plain struct copy. Its object pointers go stale with the release below, so only its
  // numbers are read later; the pixels and the icon block are copied separately.
  const MessageWindow before = W();
  const std::vector<uint32_t> textPixels = Pixels(W().lpTextObject);
  const std::vector<uint32_t> namePixels = Pixels(W().lpNameObject);
  const GraphPersistBlock icon2 = W().Icon[2].lpObject->a;

  MessageWindowRelease(ctx);
  ASSERT_EQ(W().bInit, 0);
  ASSERT_EQ(Restore(saved), 1);
  const MessageWindow& w = W();
  EXPECT_EQ(w.bInit, 1);
  EXPECT_EQ(w.nIconMode, 1);
  EXPECT_EQ(w.nWidth, before.nWidth);
  EXPECT_EQ(w.nNameY, before.nNameY);
  EXPECT_EQ(w.wButtonGroup, 4);
  EXPECT_STREQ(w.szName, "Aki");
  EXPECT_STREQ(w.szText, "abc<br>de");
  EXPECT_STREQ(w.szVoice, "v001");
  EXPECT_EQ(w.dwLineFlags, 3u) << "a name and a voice";
  EXPECT_EQ(w.nRevealLength, before.nRevealLength);
  EXPECT_EQ(w.nPenX, before.nPenX);
  EXPECT_EQ(w.nPenY, before.nPenY);
  EXPECT_EQ(w.RevealMask.nStride, before.RevealMask.nStride);
  EXPECT_EQ(w.bVisible, 0);
  EXPECT_EQ(w.TextState, 0u);
  EXPECT_EQ(Pixels(w.lpTextObject), textPixels) << "the text is laid out again, pixel for pixel";
  EXPECT_EQ(Pixels(w.lpNameObject), namePixels);
  ASSERT_NE(w.Icon[0].lpObject, nullptr);
  EXPECT_EQ(w.Icon[1].lpObject, nullptr);
  ASSERT_NE(w.Icon[2].lpObject, nullptr);
  EXPECT_EQ(VelAnimationGetTime(w.Icon[2].hAnimation), 70);
  EXPECT_EQ(std::memcmp(&w.Icon[2].lpObject->a, &icon2, sizeof icon2), 0);
  EXPECT_FALSE(Shown(w.Icon[0].lpObject));
  EXPECT_FALSE(Shown(w.lpBaseObject));
  EXPECT_EQ(w.lpBaseObject->a.dwBaseColor >> 24, 128u);
  EXPECT_EQ(Info(w.lpTextObject->hSprite).dwWord[13], 0x1303u);
  EXPECT_EQ(Store(), saved) << "stored again, the block is byte-equal";
}

TEST_F(SnapshotTest, TheKeptDefaultAlphaAndFrameWin) {
  Build();
  const std::vector<uint8_t> saved = Store();
  // The last argument 1 keeps 200 as the default, where Build passed 0 with its 128. The restore
  // then prefers 200, which is 0xC8 in the top byte, to the saved 128.
  Run(AdvCmdTextWindowSetAlpha, {200, 1});
  MessageWindowRelease(ctx);
  ASSERT_EQ(Restore(saved), 1);
  EXPECT_EQ(W().lpBaseObject->a.dwBaseColor, 0xC8000000u | (Info(W().lpBaseObject->hSprite).dwWord[1] & 0xFFFFFFu));
  // A default frame replaces the saved one; a missing image leaves the window without a frame.
  settings_->nWindowBaseFileId = Id("f_missing");
  MessageWindowRelease(ctx);
  ExpectError("MISSING_ICON");
  ExpectError("message window block: image");
  ASSERT_EQ(Restore(saved), 1);
  EXPECT_EQ(W().lpBaseObject, nullptr);
  EXPECT_NE(W().lpTextObject, nullptr);
}

TEST_F(SnapshotTest, ShortAndHostileBlocksAreRefused) {
  Build();
  const std::vector<uint8_t> saved = Store();
  MessageWindowRelease(ctx);
  ExpectError("message window block: short block");
  // The cuts fall before the init word, inside it, right after it, one byte short of the first two
  // pieces (12 + 36 = 48), inside the 4132-byte piece and one byte before the end.
  for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{47}, size_t{4000}, saved.size() - 1}) {
    std::vector<uint8_t> b(saved.begin(), saved.begin() + static_cast<ptrdiff_t>(cut));
    ClearLogs();
    EXPECT_EQ(Restore(b), 0) << cut;
    EXPECT_TRUE(Logged("message window block: short block", 0)) << cut;
    EXPECT_EQ(W().bInit, 0);
    EXPECT_EQ(W().lpTextObject, nullptr);
  }
  // Each call patches a fresh copy, so cases do not add up. The value goes in low byte first: 16
  // in 2 bytes at 44 is written as 0x10, 0x00 and leaves bytes 46 and 47 alone.
  auto patched = [&](size_t at, uint32_t v, size_t bytes = 4) {
    std::vector<uint8_t> b = saved;
    for (size_t i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  struct Case {
    size_t at;
    uint32_t value;
    size_t bytes;
    const char* line;
  } cases[] = {
      {0, 7, 4, "bad init word 7"},
      {4, 3, 4, "bad type 3"},
      {4, 0xFFFFFFFF, 4, "bad type -1"},
      {8, 2, 4, "bad icon mode 2"},
      {28, 0, 4, "bad size 0"},
      {32, 0x80000000, 4, "bad size"},
      {28, 9000, 4, "bad text box width 9000"},
      {44, 16, 2, "bad button group 16"},
  };
  for (const Case& c : cases) {
    ExpectError(c.line);
    ClearLogs();
    EXPECT_EQ(Restore(patched(c.at, c.value, c.bytes)), 0) << c.line;
    EXPECT_TRUE(Logged(c.line, 0)) << c.line;
    EXPECT_EQ(W().bInit, 0) << c.line;
  }
  // The check pass alone rebuilds nothing; a size of 0 is clamped, strings are cut at their end.
  std::vector<uint8_t> b = patched(12, 0);
  EXPECT_EQ(Restore(b, false), 1);
  EXPECT_EQ(W().bInit, 0);
  // Name, text and voice are the last 260 + 4096 + 32 = 4388 bytes. Filled with x they hold no
  // terminator, so the restore has to end them itself: 260 bytes leave 259 characters and 32 leave
  // 31.
  std::fill(b.end() - 32 - 4096 - 260, b.end(), 'x');
  ASSERT_EQ(Restore(b), 1);
  EXPECT_EQ(W().nFontSize, 1);
  EXPECT_EQ(std::strlen(W().szName), 259u);
  EXPECT_EQ(std::strlen(W().szVoice), 31u);
}

}  // namespace
