// Graphics through the real program: pictures loaded from files and made from colours on
// layers (a file named by its graphic.dat preset), the display queue's run, an eased move and
// a fade, an .ani program, a Gaussian blur, a layer's raster wave, screen
// effects (a white flash, snow), a full-screen movie with its sound and a movie sprite, as
// frames a player sees.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/program_harness.h"
#include "tools/ani/ani_asm.h"
#include "tools/gdat/gdat.h"
#include "tools/movie_gen/movie_gen.h"

namespace {

using e2e::GameFolder;
using e2e::Play;
using e2e::Shot;

const std::vector<std::string> kFirstStart = {"[file open error]"};

constexpr uint32_t kBack = 0x204060, kRed = 0xFF0000, kGreen = 0x00FF00;

// Each stage holds long enough to be seen in the frames whatever the start-up took; the test
// finds each by what it shows.
const char* const kStageScript = u8R"(
.stamp 0x5EED0201
.file back "stage"
.file white "#FFFFFFFF"
.file edge "edge"
.file red "#FFFF0000"
.file green "#FF00FF00"
.file slide "slide"
.file flake "flake"
.file clip "clip"
start:
    ; The backdrop from a BMP file, named by its preset; a red and a green box made from
    ; colours, the green one on a lower layer, under the red where they overlap; a white box
    ; not seen yet.
    call sp_set_ex(back, 0, 0, 0, 0)
    call sp_create(20, red, 100, 100, 200, 100)
    call sp_create(10, green, 250, 150, 100, 100)
    call sp_create(25, white, 900, 500, 100, 100)
    call sp_set_alpha(25, 0)
    call run(0, 0, 0)
    call debug_trace("e2e: placed", 0, 0, 0, 0, 0, 0, 0)
    call wait(480, 0)
    ; The red box glides 400 px right in 480 ms, slowing down (cubic out), while the white one
    ; fades in to half.
    call action_ease_move(0, 20, 400, 0, 0, 26, 480)
    call action_alpha(1, 25, 128, 480)
    call action_sync_run(0, 480)
    call debug_trace("e2e: moved", 0, 0, 0, 0, 0, 0, 0)
    call wait(480, 0)
    ; The green box runs an .ani program: 300 px down in 320 ms, then it holds.
    call sp_set_anime(10, slide, 0)
    call wait(800, 0)
    ; A black and white picture, blurred.
    call sp_set_ex(edge, 30, 100, 500, 0)
    call sp_gaussianblur(30, 30, 6, 0)
    call run(0, 0, 0)
    call wait(480, 0)
    ; Its rows wave sideways (10 px, 0.3 rad a row, a second a period), then stand straight.
    call fx_raster_start(30, 1000, 30, 1000)
    call wait(480, 0)
    call fx_raster_stop(30, 0)
    call wait(160, 0)
    ; A white flash over everything, then snow falling over the stage for a while.
    call flush(255, 255, 255, 320)
    call snow(flake, 0, 0, 255)
    call wait(1600, 0)
    call effect_stop(4, 0)
    call wait(320, 0)
    ; A full-screen movie; the script goes on after it.
    call movie_play(clip, 0)
    call debug_trace("e2e: movie done", 0, 0, 0, 0, 0, 0, 0)
    ; The same movie as a looping sprite in a corner of the stage, silent.
    call msp_set(clip, 40, 900, 60, 0, 1, 0, 0) -> r41
    call msp_set_volume(40, 0) -> r42
    call run_no_wait
    call debug_trace("e2e: movie sprite %d", r41, 0, 0, 0, 0, 0, 0)
idle:
    call wait_frame
    goto idle
)";

// The left edge of the first run of `rgb` in row y, -1 when none.
int LeftOf(const Shot& s, int y, uint32_t rgb) {
  for (int x = 0; x < s.w; ++x)
    if (s.At(x, y) == rgb) return x;
  return -1;
}

using e2e::Near;

class ProgramGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(g.Assemble(kStageScript, &err)) << err;
    g.Put("data/back.bmp", e2e::SolidBmp(1280, 720, kBack));
    std::vector<GraphicRecord> presets;
    std::vector<uint8_t> gdat;
    ASSERT_TRUE(gdat::ParseList("stage file=back\n", &presets, &err)) << err;
    ASSERT_TRUE(gdat::Build(presets, false, &gdat, &err)) << err;
    g.Put("data/graphic.dat", gdat);
    // Black on the left half, white on the right.
    std::vector<uint8_t> edge = e2e::SolidBmp(200, 40, 0x000000);
    for (size_t i = 54; i < edge.size(); i += 3)
      if (((i - 54) % 600) / 3 >= 100) edge[i] = edge[i + 1] = edge[i + 2] = 0xFF;
    g.Put("data/edge.bmp", edge);
    g.Put("data/flake.bmp", e2e::SolidBmp(8, 8, 0xFFFFFF));
    std::vector<uint8_t> ani;
    ASSERT_TRUE(ani::Assemble("move 0 300 0 320\nwait forever\n", &ani, &err)) << err;
    g.Put("data/slide.ani", ani);
    // One second of magenta with a 440 Hz tone.
    movie_gen::Spec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 25;
    spec.colors.assign(25, 0xFFFF00FF);
    spec.sound = [](int64_t first, int n, float* lr) {
      for (int i = 0; i < n; ++i) lr[2 * i] = lr[2 * i + 1] = movie_gen::Tone(440, 0.5, first + i, 44100);
    };
    ASSERT_TRUE(movie_gen::Write(spec, g.game() + "/data/clip.mpg", &err)) << err;
  }
  GameFolder g{"e2e_graphics"};
};

TEST_F(ProgramGraphics, StagesShowInTheFramesAndTheMovieIsHeard) {
  constexpr int kFrames = 540;
  const Play p = g.Run(kFrames, "", "", 2);
  ASSERT_EQ(p.status, 0) << p.log;
  EXPECT_EQ(e2e::UnexpectedErrors(p, kFirstStart), "") << p.log;
  EXPECT_EQ(p.traces, (std::vector<std::string>{"placed", "moved", "movie done", "movie sprite 1"})) << p.log;

  int placed = -1, moved = -1, slid = -1, blurred = -1, white = -1, snowy = -1, movie = -1, sprite = -1;
  int waved = -1, straight = -1;
  std::vector<int> red_left;  // the red box's left edge, frame by frame, once placed
  std::vector<int> white_r;   // the white box's red channel over the backdrop, the same frames
  Shot snow_a;
  int snow_changes = 0;
  for (int f = 2; f <= kFrames; f += 2) {
    const Shot s = g.Frame(f);
    ASSERT_FALSE(s.Empty()) << "frame " << f;
    ASSERT_EQ(s.w, 1280);
    ASSERT_EQ(s.h, 720);
    if (placed < 0 && s.At(150, 150) == kRed && s.At(20, 20) == kBack && s.At(300, 220) == kGreen &&
        s.At(270, 170) == kRed && s.At(950, 550) == kBack)
      placed = f;
    if (placed > 0 && moved < 0) {
      red_left.push_back(LeftOf(s, 150, kRed));
      white_r.push_back(static_cast<int>(s.At(950, 550) >> 16));
    }
    if (placed > 0 && moved < 0 && s.At(150, 150) == kBack && s.At(550, 150) == kRed && LeftOf(s, 150, kRed) == 500)
      moved = f;
    if (slid < 0 && s.At(300, 520) == kGreen && s.At(300, 220) == kBack) slid = f;
    // The blur's edge: greys between the black and the white halves, pure colours away from it.
    if (blurred < 0 && s.At(120, 520) == 0x000000 && s.At(280, 520) == 0xFFFFFF) {
      const uint32_t mid = s.At(200, 520) & 0xFF;
      if (mid > 40 && mid < 215) blurred = f;
    }
    // The wave: some rows of the picture shifted left past its edge at x 100, some not.
    int shifted = 0;
    for (int y = 500; y < 540; ++y) shifted += s.At(95, y) == 0x000000;
    if (blurred > 0 && waved < 0 && shifted > 3 && shifted < 37) waved = f;
    if (waved > 0 && straight < 0 && shifted == 0 && s.At(95, 520) == kBack) straight = f;
    if (white < 0 && s.CountNot(0, 0, 1280, 720, 0xFFFFFF) == 0) white = f;
    // Snow: white flakes over the backdrop's empty top band, moving from frame to frame.
    const bool flakes = s.CountNear(0, 0, 1280, 90, 0xFFFFFF, 60) > 0 && s.CountNear(0, 0, 1280, 90, kBack, 0) > 100000;
    if (white > 0 && movie < 0 && flakes) {
      if (snowy < 0) snowy = f;
      if (!snow_a.Empty() && snow_a.px != s.px) ++snow_changes;
      snow_a = s;
    }
    // The movie fills the screen's height at its own 4:3, black bars at the sides.
    if (movie < 0 && Near(s.At(640, 360), 0xFF00FF, 40) && Near(s.At(170, 10), 0xFF00FF, 40) &&
        s.At(150, 360) == 0x000000 && s.At(1130, 360) == 0x000000)
      movie = f;
    // After it, the movie sprite at its place over the stage.
    if (movie > 0 && sprite < 0 && Near(s.At(930, 80), 0xFF00FF, 40) && s.At(890, 80) == kBack &&
        s.At(20, 20) == kBack)
      sprite = f;
  }
  EXPECT_GT(placed, 0) << "the placed stage never showed";
  ASSERT_GT(moved, placed) << "the red box never reached 500";
  // Cubic out: the box covers more ground in its first frames than in its last ones.
  std::vector<int> steps;
  for (size_t i = 1; i < red_left.size(); ++i)
    if (red_left[i] != red_left[i - 1]) steps.push_back(red_left[i] - red_left[i - 1]);
  ASSERT_GE(steps.size(), 5u) << "the move should take several frames";
  EXPECT_GT(steps.front(), 2 * steps.back());
  for (int step : steps) EXPECT_GT(step, 0);
  // Half white over the backdrop after the move, having passed through the shades between.
  const uint32_t half = g.Frame(moved + 20).At(950, 550);
  EXPECT_TRUE(Near(half, 0x90A0B0, 3)) << std::hex << half;
  int shades = 0;
  for (size_t i = 1; i < white_r.size(); ++i) {
    EXPECT_GE(white_r[i], white_r[i - 1]);
    shades += white_r[i] > 0x20 && white_r[i] < 0x8E;
  }
  EXPECT_GE(shades, 3);
  EXPECT_GT(slid, moved) << "the .ani program did not move the green box";
  EXPECT_GT(blurred, slid) << "no blurred edge";
  EXPECT_GT(waved, blurred) << "the rows never waved";
  EXPECT_GT(straight, waved) << "the rows did not stand straight again";
  EXPECT_GT(white, straight) << "no white flash";
  EXPECT_GT(snowy, white) << "no snow";
  EXPECT_GT(snow_changes, 10) << "the snow does not fall";
  EXPECT_GT(movie, snowy) << "the movie was not shown";
  EXPECT_GT(sprite, movie) << "the movie sprite was not shown";

  // The movie's tone is in the sound the run played: loud while it shows, silent before.
  const e2e::Audio a = g.Sound();
  ASSERT_GT(a.rate, 0u);
  const double at = (movie - 1) * 0.016;
  EXPECT_LT(a.Rms(0.2, at - 0.5), 0.001);
  EXPECT_GT(a.Rms(at + 0.1, at + 0.6), 0.05);
}

}  // namespace
