// The sprite loader: colour names, the extension order, forced skip, and its failure lines.
#include <atomic>
#include <fstream>
#include <string>

#include "graphics/sprite_load.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/graphics/image_files.h"

namespace {

using graphics_test::FolderTest;
using graphics_test::GraphicsTest;

// Puts small picture files in the data folder, loads them by name without extension and tells from
// size, pixel or log which path the loader took. Load passes a fixed 1280 x 720, which colour
// names take as their size while picture files keep their own. Each sprite obtained is remembered
// in loaded_ and released in TearDown, so a test that calls the loader directly has to add its
// handle there itself.
class SpriteLoadTest : public FolderTest {
 protected:
  VelHandle Load(const char* name, int skipping = 0) {
    VelHandle s = AdvSpriteLoad(name, 1280, 720, 100, skipping);
    if (s) loaded_.push_back(s);
    return s;
  }
  // Releasing needs the render target in ctx, which goes away with the harness in the base
  // TearDown.
  void TearDown() override {
    for (VelHandle s : loaded_) VelSpriteRelease(ctx->hRenderTarget, s);
    FolderTest::TearDown();
  }
  static uint32_t Pixel(VelHandle s) {
    uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
    // If the lock gives no pixels, the odd marker value makes the comparison fail without reading
    // through null.
    uint32_t v = px ? px[0] : 0xDEADBEEF;
    VelSpriteUnlock(s);
    return v;
  }
  std::vector<VelHandle> loaded_;
};

TEST_F(SpriteLoadTest, ColourNamesPaintTheRequestedSize) {
  struct Case {
    const char* name;
    uint32_t argb;
  } cases[] = {
      {"#80FF0000", 0x80FF0000}, {"#ff00ff00", 0xFF00FF00}, {"#", 0},
      {"#12x4", 0x12},  // digits up to the first other character
      {"#123456789", 0x23456789},  // over eight digits keep the low 32 bits
  };
  for (const Case& c : cases) {
    VelHandle s = Load(c.name);
    ASSERT_NE(s, 0u) << c.name;
    EXPECT_EQ(VelSpriteGetWidth(s), 1280);
    EXPECT_EQ(VelSpriteGetHeight(s), 720);
    EXPECT_EQ(Pixel(s), c.argb) << c.name;
  }
}

TEST_F(SpriteLoadTest, ExtensionsAreTriedInTheTableOrder) {
  // Each file is added beside the earlier ones and has its own size, so the width alone says which
  // one won.
  Write("pic.png", graphics_test::Png(2, 2, 0xFF0000FF));
  EXPECT_EQ(VelSpriteGetWidth(Load("pic")), 2);
  Write("pic.tga", graphics_test::SolidTga(3, 3, 0x80));
  EXPECT_EQ(VelSpriteGetWidth(Load("pic")), 3) << "tga beats png";
  Write("pic.krx", graphics_test::Krx(4, 4, 0xFFFFFFFF));
  EXPECT_EQ(VelSpriteGetWidth(Load("pic")), 4) << "krx beats tga";
  Write("jpg_only.jpg", {});  // an empty .jpg is refused like any bad file
  ExpectError("sprite load error [jpg_only]");
  EXPECT_EQ(Load("jpg_only"), 0u);
}

TEST_F(SpriteLoadTest, UnplayableMoviesAreNamedAndTheNextExtensionLoads) {
  Write("clip.mpg", {0, 0, 1, 0xBA});
  Write("clip.png", graphics_test::Png(5, 5, 0xFFFFFFFF));
  EXPECT_EQ(VelSpriteGetWidth(Load("clip")), 5);
  int lines = 0;
  // The && is evaluated before the +=, so a line adds 1 when both its level and its text match.
  for (const auto& l : Logs()) lines += l.level == 16 && l.text.find("video: clip.mpg: ") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// Each picture name is tried as a movie first; FFmpeg (a hundred-odd libraries) is opened only
// for a movie file that is there, so a game without movies never maps it.
TEST_F(SpriteLoadTest, PicturesLoadWithoutOpeningTheMovieLibraries) {
  // Reads the process's own memory map, a Linux facility, and looks for a mapping that names
  // libavformat.
  auto mapped = [] {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
      if (line.find("libavformat") != std::string::npos) return true;
    return false;
  };
  // The map covers the whole process, so libraries opened by an earlier test would make the check
  // after the picture load fail wrongly.
  if (mapped()) GTEST_SKIP() << "an earlier test in this process played a movie";  // ctest runs each alone
  Write("still.png", graphics_test::Png(3, 3, 0xFFFFFFFF));
  EXPECT_EQ(VelSpriteGetWidth(Load("still")), 3);
  EXPECT_FALSE(mapped());
  Write("clip.mpg", {0, 0, 1, 0xBA});
  Write("clip.png", graphics_test::Png(5, 5, 0xFFFFFFFF));
  EXPECT_EQ(VelSpriteGetWidth(Load("clip")), 5);
  EXPECT_TRUE(mapped());
}

TEST_F(SpriteLoadTest, ForcedSkipMakesSizeOnlySprites) {
  Write("big.png", graphics_test::Png(7, 9, 0xFFFFFFFF));
  EXPECT_EQ(AdvSpriteSkipIs(ctx), 0);
  // This word stays set for the rest of the test, so the final load also shows that ordinary skip
  // gives a full image.
  ctx->words.dwSkip = 1;  // ordinary skip still decodes
  EXPECT_EQ(AdvSpriteSkipIs(ctx), 0);
  // Goes through the two words by pointer to member, setting one and clearing it again, so that
  // each is shown to force the skip by itself.
  for (uint32_t EngineWords::*word : {&EngineWords::dwSceneSkip, &EngineWords::dwHistorySkip}) {
    ctx->words.*word = 1;
    EXPECT_EQ(AdvSpriteSkipIs(ctx), 1);
    VelSpriteInfo i = Info(Load("big", AdvSpriteSkipIs(ctx)));
    // Word 27 holds the kind of sprite, words 7 and 8 its width and height. A size-only sprite
    // still reports the picture's 7 x 9.
    EXPECT_EQ(i.dwWord[27], static_cast<uint32_t>(VEL_SPRITE_INFO));
    EXPECT_EQ(i.dwWord[7], 7u);
    EXPECT_EQ(i.dwWord[8], 9u);
    i = Info(Load("#FF00FF00", 1));
    EXPECT_EQ(i.dwWord[27], static_cast<uint32_t>(VEL_SPRITE_INFO));
    EXPECT_EQ(i.dwWord[7], 1280u);
    ctx->words.*word = 0;
  }
  EXPECT_EQ(Info(Load("big", 0)).dwWord[27], static_cast<uint32_t>(VEL_SPRITE_IMAGE));
}

TEST_F(SpriteLoadTest, FailuresNameTheImageOrTheMissingBase) {
  ExpectError("sprite load error [nothing_here]");
  EXPECT_EQ(Load("nothing_here"), 0u);
  EXPECT_TRUE(Logged("sprite load error [nothing_here]", 0));

  // A difference image whose base file does not exist. The log has to name the base, and no second
  // line may name face2.
  Write("face2.krx", graphics_test::Krx(4, 4, 0xFFFFFFFF, "face_base"));
  ExpectError("sprite base load error [face_base]");
  EXPECT_EQ(Load("face2"), 0u);
  EXPECT_TRUE(Logged("sprite base load error [face_base]", 0));
  EXPECT_FALSE(Logged("sprite load error [face2]"));

  // A colour sprite VEL refuses is a failure like a missing file.
  ExpectError("sprite load error [#FF000000]");
  // Called directly because the size is what gets refused: a width of 0, then a width of 8193.
  EXPECT_EQ(AdvSpriteLoad("#FF000000", 0, 720, 0, 0), 0u);
  EXPECT_EQ(AdvSpriteLoad("#FF000000", 8193, 1, 0, 0), 0u);
}

TEST_F(SpriteLoadTest, LongNamesAreCutNotOverrun) {
  std::string name(400, 'a');
  // Compares just the first 100 letters and no closing bracket, leaving open where the loader cuts
  // the name.
  ExpectError("sprite load error [" + name.substr(0, 100));
  EXPECT_EQ(Load(name.c_str()), 0u);
}

TEST_F(SpriteLoadTest, UnlockedLoadOnTheWorkThreadLeavesAndRetakesTheRenderLock) {
  Write("w.png", graphics_test::Png(3, 2, 0xFFFFFFFF));
  EXPECT_EQ(VelRenderLockHeldIs(), 0);
  VelRenderLockEnter();
  // Entered twice, so two leaves are needed below before the lock counts as free. The query
  // answers 1 for held, not the depth.
  VelRenderLockEnter();
  EXPECT_EQ(VelRenderLockHeldIs(), 1);
  // On the main thread the unlocked form is the plain load: the lock stays held.
  VelHandle main_sprite = AdvSpriteLoadUnlocked("w", 0, 0, 0, 0);
  EXPECT_EQ(VelRenderLockHeldIs(), 1);
  VelRenderLockLeave();
  VelRenderLockLeave();
  EXPECT_EQ(VelRenderLockHeldIs(), 0);
  loaded_.push_back(main_sprite);

  // Written on the work thread and read here, hence the atomics. The starting -1 tells a job that
  // never ran from one that found the lock free.
  struct Job {
    std::atomic<int> held_before{-1}, held_after{-1}, width{0};
    std::atomic<uint32_t> sprite{0};
  } job;
  auto fn = [](void* p) {
    auto* j = static_cast<Job*>(p);
    VelRenderLockEnter();
    j->held_before = VelRenderLockHeldIs();
    VelHandle s = AdvSpriteLoadUnlocked("w", 0, 0, 0, 0);
    j->held_after = VelRenderLockHeldIs();
    j->width = VelSpriteGetWidth(s);
    j->sprite = s;
    VelRenderLockLeave();
  };
  ASSERT_EQ(VelAttachWorkProcess(fn, &job), 1);
  // The job holds a pointer to a local variable, so the test must wait for it before reading the
  // results or returning.
  VelWorkWaitIdle();
  EXPECT_EQ(job.held_before.load(), 1);
  EXPECT_EQ(job.held_after.load(), 1);
  EXPECT_EQ(job.width.load(), 3);
  loaded_.push_back(job.sprite);
  EXPECT_EQ(VelRenderLockHeldIs(), 0) << "depth is per thread";
}

}  // namespace
