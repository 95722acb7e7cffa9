// The movie commands through scripts on the headless engine: which files movie_play tries,
// when it does nothing, the msp commands on layers, waits and their ends, volumes.
#include "tests/graphics_sprites/sprites_fixture.h"

#include "graphics/movie_commands.h"
#include "tools/movie_gen/movie_gen.h"
#include "vel/video/video_control.h"

namespace sprites_test {
namespace {

class Movies : public SpritesTest {
 protected:
  void SetUp() override {
    SpritesTest::SetUp();
    ASSERT_EQ(VelHeadlessStart(), 1);
  }
  // One test sets bMovieSkip to 1; resetting it here keeps that from reaching the next test.
  void TearDown() override {
    bMovieSkip = 0;
    SpritesTest::TearDown();
  }
  // A 64 x 48 clip of 10 frames at 25 fps (400 ms) in the data folder.
  void Clip(const std::string& name, movie_gen::Format f = movie_gen::Format::kMpeg1) {
    movie_gen::Spec s;
    s.format = f;
    s.frames = 10;
    // Greys from 0x404040 for frame 0 to 0xD0D0D0 for frame 9. None is black, so a pixel of the
    // clip can be told from an empty screen by being nonzero.
    for (int i = 0; i < 10; ++i) s.colors.push_back(0x101010u * static_cast<uint32_t>(i + 4));
    std::string err;
    ASSERT_TRUE(movie_gen::Write(s, data_ + "/" + name, &err)) << err;
  }
  bool Yielded() { return ctx->script.runner.bYield != 0; }
  // Steps VEL frames (the video step runs in each) and lets the script go on.
  void Frames(int n, uint32_t ms = 50) {
    // The yield flag is cleared before each h->Run so that a waiting script gets one pass per
    // step. With the default 50 ms, n frames advance the clock by n * 50.
    for (int i = 0; i < n; ++i) {
      VelHeadlessStep(ms);
      ctx->script.runner.bYield = 0;
      h->Run();
    }
  }
};

TEST_F(Movies, NamesAreCutInTheirLastComponentOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"op", "op"},       {"op.xyz", "op"},         {"op.", "op"},
      {"MOV.D\\OP", "MOV.D\\OP"}, {"MOV.D\\OP.WMV", "MOV.D\\OP"},
      {"\x95\x5C.mpg", "\x95\x5C"},       // a trail byte 0x5C is no separator
      {"\x95\x5C\x81\x2E", "\x95\x5C\x81\x2E"},  // nor is a trail byte '.'
  };
  for (const Case& c : cases) {
    // AdvMovieNameCut shortens the name in place, so each case is copied into a writable buffer.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s", c.in);
    AdvMovieNameCut(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST_F(Movies, MoviePlayTriesWmvThenMpgAndTheScriptWaitsForIt) {
  // Just the mpg exists, so playing OP.mpg shows that a missing wmv is passed over without ending
  // the command.
  Clip("op.mpg");
  Run("    call movie_play(f\"op\", 0)\n"
      "    mov r1, 1\n");
  EXPECT_TRUE(Yielded());
  EXPECT_EQ(R(1), 0) << "the script waits for the next frame";
  EXPECT_TRUE(Logged("movie_play  OP.mpg", 10));
  EXPECT_EQ(VelIsMovie(), 1);
  VelHeadlessStep(200);
  EXPECT_EQ(VelIsMovie(), 1);
  VelHeadlessStep(200);  // 400 ms: the end
  EXPECT_EQ(VelIsMovie(), 0);
  ctx->script.runner.bYield = 0;
  h->Run();
  EXPECT_EQ(R(1), 1);

  // A click ends it, flags 1 does not let it.
  Run("    call movie_play(f\"op.xyz\", 1)\n");
  // The clip has run 32 ms of its 400 when it is checked, so an end seen there could only come
  // from the click. The name's xyz extension is dropped, which leads back to op.mpg.
  VelHeadlessStep(16);
  VelHeadlessKeyDown(0x800000);
  VelHeadlessStep(16);
  VelHeadlessKeyUp(0x800000);
  EXPECT_EQ(VelIsMovie(), 1);
  // The clip with flags 1 is still playing at this call. The click that follows ends playback, so
  // the new flags are in force.
  Run("    call movie_play(f\"op\", 0)\n");
  VelHeadlessKeyDown(0x800000);
  VelHeadlessStep(16);
  VelHeadlessKeyUp(0x800000);
  EXPECT_EQ(VelIsMovie(), 0);
}

// A missing file logs an error and still yields, whereas both kinds of skip return without a
// yield, so the mov after the call runs in the same pass.
TEST_F(Movies, MissingMoviesAndSkipsDoNotPlay) {
  ExpectError("error movie_play [NONE]");
  Run("    call movie_play(f\"none\", 0)\n");
  EXPECT_TRUE(Logged("error movie_play [NONE]", 0));
  EXPECT_TRUE(Yielded());
  Clip("op.mpg");
  ctx->words.dwSceneSkip = 1;
  Run("    call movie_play(f\"op\", 0)\n"
      "    mov r1, 1\n");
  EXPECT_EQ(R(1), 1) << "no yield while skipping";
  EXPECT_EQ(VelIsMovie(), 0);
  // Scene skip goes off first, so that bMovieSkip is tested on its own.
  ctx->words.dwSceneSkip = 0;
  bMovieSkip = 1;
  Run("    call movie_play(f\"op\", 0)\n"
      "    mov r2, 1\n");
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(VelIsMovie(), 0);
}

TEST_F(Movies, MspSetPlaysAndMspWaitEndsWithTheMovie) {
  Clip("clip.mpg");
  // The state is read before the wait, so r2 still has the looping bit. msp_wait then turns the
  // loop off; a looping movie would have no end to wait for.
  Run("    call msp_set(f\"clip\", 3, 0, 0, 0, 1, 0, 0) -> r1\n"
      "    call msp_get_state(3) -> r2\n"
      "    call msp_wait(3)\n"
      "    mov r3, 1\n");
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), VEL_MOVIE_PLAYING | VEL_MOVIE_LOOPING);
  EXPECT_NE(L(3).dwFlags & kLayerMovie, 0u);
  EXPECT_EQ(L(3).bMovieLoop, 1u);
  EXPECT_TRUE(Logged("msp_wait 3", 10));
  EXPECT_EQ(VelMSpriteGetState(Sprite(3)), VEL_MOVIE_PLAYING) << "the wait turned the loop off";
  EXPECT_NE(ctx->words.dwMspWaitImage, 0u);
  Frames(7);  // 350 ms
  EXPECT_EQ(R(3), 0);
  // The eighth frame reaches 400 ms, but the msp_wait pass that sees the end yields once more, so
  // the mov runs on the ninth.
  Frames(2);
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(ctx->words.dwMspWaitImage, 0u);
  EXPECT_NE(L(3).dwFlags & kLayerMovie, 0u) << "the mark stays after the end";

  // A click ends a wait; so does a handler's sp_cls of the layer.
  Run("    call msp_play(3, 1)\n"
      "    call msp_wait(3)\n"
      "    mov r4, 1\n");
  // A frame without input first, to show that the wait holds before the click ends it well short
  // of 400 ms.
  Frames(1);
  EXPECT_EQ(R(4), 0);
  VelHeadlessKeyDown(0x800000);
  Frames(1);
  VelHeadlessKeyUp(0x800000);
  Frames(1);  // msp_wait yields on every run, the last one too
  EXPECT_EQ(R(4), 1);
  Run("    call msp_play(3, 1)\n"
      "    call msp_wait(3)\n"
      "    mov r5, 1\n");
  Frames(1);
  EXPECT_EQ(R(5), 0);
  // Releasing the layer takes the movie away from under the wait, which must then end instead of
  // holding the script.
  AdvLayerRelease(ctx, &ctx->layers[3]);
  Frames(2);
  EXPECT_EQ(R(5), 1);
}

TEST_F(Movies, LayerChecksAndVolumes) {
  ExpectError("error: msp_get_state");
  ExpectError("error: msp_set_volume");
  ExpectError("msp_play : ");
  Clip("clip.mpg");
  Write("pic.png", graphics_test::Png(4, 4, 0xFF00FF00u));
  // Layers outside the range give -1, and so does the empty layer 5. Layer 4 holds a still
  // picture, so its state and volume calls give 0. A volume of 150 on the movie is accepted with
  // 1.
  Run("    call msp_set(f\"clip\", 3, 0, 0, 0, 0, 0, 0)\n"
      "    call sp_set_ex(f\"pic\", 4, 0, 0, 0)\n"
      "    call msp_get_state(128) -> r1\n"
      "    call msp_get_state(-1) -> r2\n"
      "    call msp_get_state(5) -> r3\n"
      "    call msp_get_state(4) -> r4\n"
      "    call msp_set_volume(3, 150) -> r5\n"
      "    call msp_set_volume(4, 50) -> r6\n"
      "    call msp_set_volume(-1, 50) -> r7\n"
      "    call msp_wait(4)\n"
      "    call msp_play(4, 0)\n"
      "    mov r8, 1\n");
  EXPECT_EQ(R(1), -1);
  EXPECT_EQ(R(2), -1);
  EXPECT_TRUE(Logged("error: msp_get_state -1", 0));
  EXPECT_EQ(R(3), -1);
  EXPECT_TRUE(Logged("error: msp_get_state 5 / no image", 0));
  EXPECT_EQ(R(4), 0);
  EXPECT_EQ(R(5), 1);
  EXPECT_EQ(R(6), 0);
  EXPECT_EQ(R(7), -1);
  EXPECT_TRUE(Logged("not msp 4", 10));
  // msp_wait on the still picture logs and yields once, so msp_play and the last mov need another
  // pass.
  Frames(1);
  EXPECT_EQ(R(8), 1);
  EXPECT_TRUE(Logged("msp_play : ", 0));

  Run("    call movie_set_volume(100)\n"
      "    call movie_get_volume -> r1\n"
      "    call movie_mute(1)\n");
  // The script's 0 to 100 scale is stored times 100: 100 becomes 10000, and reading it back
  // divides again.
  EXPECT_EQ(ctx->script.SystemMemory[507], 10000);
  EXPECT_EQ(R(1), 100);
  EXPECT_EQ(VelHeadlessSoundTypeVolume(0), 0);
  // Unmuting brings back 10000 with no new volume call, so the mute must leave the stored level
  // alone.
  Run("    call movie_mute(0)\n");
  EXPECT_EQ(VelHeadlessSoundTypeVolume(0), 10000);
}

// msp_set still succeeds and fills the layer, but the sprite starts out as ended with no video
// opened. The wait therefore lets the script go on within the same pass.
TEST_F(Movies, UnderSceneSkipMspMakesNoDecoderAndWaitsEndAtOnce) {
  Clip("clip.mpg");
  ctx->words.dwSceneSkip = 1;
  Run("    call msp_set(f\"clip\", 3, 0, 0, 0, 1, 0, 0) -> r1\n"
      "    call msp_wait(3)\n"
      "    mov r2, 1\n");
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(VelHeadlessVideoOpenCount(), 0);
  EXPECT_EQ(VelMSpriteGetState(Sprite(3)), VEL_MOVIE_ENDED);
  ctx->words.dwSceneSkip = 0;
  // Later, a wait on the skipped movie ends at once too.
  Run("    call msp_wait(3)\n"
      "    mov r3, 1\n");
  // With the skip off, msp_wait yields even for an ended movie, so the mov needs a further frame.
  Frames(2);
  EXPECT_EQ(R(3), 1);
}

}  // namespace
}  // namespace sprites_test

namespace sprites_test {
namespace {

TEST_F(Movies, AMovieSpriteShowsAtTheRun) {
  Clip("clip.mpg");
  Run("    call msp_set(f\"clip\", 5, 100, 60, 0, 1, 0, 0) -> r1\n"
      "    call run_no_wait\n");
  EXPECT_EQ(R(1), 1);
  Frame();
  EXPECT_TRUE(Shown(Sprite(5)));
  // The middle of the clip: 100 + 64 / 2 = 132 across and 60 + 48 / 2 = 84 down.
  EXPECT_NE(Pixel(132, 84), 0u);
}

}  // namespace
}  // namespace sprites_test

namespace sprites_test {
namespace {

TEST_F(Movies, AResetLeavesNoWaitBehind) {
  Clip("clip.mpg");
  Run("    call msp_set(f\"clip\", 3, 0, 0, 0, 1, 0, 0)\n"
      "    call msp_wait(3)\n");
  // The script is now stopped inside msp_wait, so the reset comes while a wait is pending.
  EXPECT_NE(ctx->words.dwMspWaitImage, 0u);
  AdvScriptReset(ctx);
  EXPECT_EQ(ctx->words.dwMspWaitImage, 0u);
  // The next wait takes its own layer: an empty one ends at once.
  Run("    call msp_wait(7)\n"
      "    mov r1, 1\n");
  // Layer 7 has no image, so nothing is recorded to wait for. The extra frame below is for the
  // command's own yield.
  EXPECT_EQ(ctx->words.dwMspWaitImage, 0u);
  Frames(1);
  EXPECT_EQ(R(1), 1);
}

}  // namespace
}  // namespace sprites_test

namespace sprites_test {
namespace {

TEST_F(Movies, AMovieStartsWithTheBgmUnducked) {
  Clip("op.mpg");
  SoundState& s = ctx->soundState;
  s.bgmAutoVolume.bOn = 1;
  // 8000 is the stored BGM level and 2000 the level in force. movie_play must bring sound type 3
  // back to the stored one, though the automatic volume is on.
  s.nVolume[kVolBgm] = 8000;
  s.bSoundOn[kVolBgm] = 1;
  VelSoundSetVolume(2000, 3);  // ducked under a voice
  Run("    call movie_play(f\"op\", 0)\n");
  EXPECT_EQ(VelIsMovie(), 1);
  EXPECT_EQ(VelHeadlessSoundTypeVolume(3), 8000);
}

}  // namespace
}  // namespace sprites_test
