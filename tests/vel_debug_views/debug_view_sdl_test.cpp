// The debug views on the real SDL driver under SDL's dummy video driver: each view opens its own
// window, draws what it is given, takes its own events, and closing it hides only it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <vel/ui.h>
#include "tests/support/sdl_dummy.h"
#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::VelFixture;

// u8 literals are plain chars here (-fno-char8_t): UTF-8 beside the CP932 ones.
const char* U8(const char* s) { return s; }

class DebugViewsSdl : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    sdl_.Enter(true);
    InitVel(320, 180);
    VelHeadlessStart();
  }
  void TearDown() override {
    VelDebugWindowSetState(0);
    VelFixture::TearDown();
    sdl_.Leave();
  }
  static std::vector<SDL_Window*> Windows() {
    std::vector<SDL_Window*> out;
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) out.push_back(w);
    return out;
  }
  static SDL_Window* Titled(const char* utf8) {
    for (SDL_Window* w : Windows())
      if (std::strcmp(SDL_GetWindowTitle(w), utf8) == 0) return w;
    return nullptr;
  }
  // The view's picture as ARGB.
  static std::vector<uint32_t> Picture(SDL_Window* w) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (s == nullptr) return {};
    std::vector<uint32_t> px(static_cast<size_t>(s->w) * s->h);
    SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888, px.data(), s->w * 4);
    return px;
  }
  static size_t InkOf(SDL_Window* w) {
    size_t n = 0;
    for (uint32_t p : Picture(w)) n += (p & 0xFFFFFF) < 0x808080;
    return n;
  }
  static bool Hidden(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN) != 0; }
  static void PushWindowEvent(SDL_Window* w, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w);
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  // A change of the table: the views read their words again in the next frame, not only at
  // their next timed redraw.
  static void Frame(bool reread = true) {
    if (reread) VelDebugWindowSetState(VelDebugWindowGetState());
    ASSERT_EQ(VelHeadlessStep(16), 1);
  }
  sorvane_test::SdlDummyDriver sdl_;
};

// Headless runs open nothing: the calls note it once and the state stays one stored word.
class DebugViewsHeadless : public VelFixture {};

TEST_F(DebugViewsHeadless, NothingOpensAndTheStateIsAStoredWord) {
  InitVel(320, 180);
  VelHeadlessStart();
  int32_t words[4] = {};
  void* p = words;
  VelDebugWindowCreate(10, "履歴", 1);
  VelDebugWindowCreate(11, "ユーザーメモリ", 3);
  VelDebugSetData(11, &p, 4);
  VelDebugWindowSetState(0x55);  // with views, bits without a view would read back 0
  EXPECT_EQ(VelDebugWindowGetState(), 0x55);
  VelDebugPrintf(10, 0, "a trace line");
  ASSERT_EQ(VelHeadlessStep(16), 1);
  int notes = 0;
  for (const auto& l : Logs()) notes += l.text == "debug windows are not available; debug views ignored";
  EXPECT_EQ(notes, 1);
  VelDebugWindowSetState(0);
}

TEST_F(DebugViewsSdl, EachViewIsItsOwnWindowShowingItsWords) {
  SDL_Window* game = Windows().at(0);
  VelDebugWindowCreate(11, "ユーザーメモリ", 3);
  VelDebugWindowCreate(10, "履歴", 1);
  int32_t words[64] = {1, -1, 0x7FFFFFFF};
  void* p = words;
  VelDebugSetData(11, &p, 64);
  Frame();
  EXPECT_EQ(Windows().size(), 3u);
  SDL_Window* memory = Titled(U8(u8"ユーザーメモリ"));
  ASSERT_NE(memory, nullptr) << "the CP932 title, in UTF-8";
  ASSERT_NE(Titled(U8(u8"履歴")), nullptr);
  EXPECT_NE(memory, game);
  EXPECT_TRUE(SDL_GetWindowFlags(memory) & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(Hidden(memory));
  EXPECT_EQ(VelDebugWindowGetState(), 0x3);
  const std::vector<uint32_t> before = Picture(memory);
  const size_t rows_ink = InkOf(memory);
  EXPECT_GT(rows_ink, 0u);

  words[1] = 123456789;  // read at draw time
  Frame();
  EXPECT_NE(Picture(memory), before);
  p = nullptr;  // one line saying so
  Frame();
  EXPECT_GT(InkOf(memory), 0u);
  EXPECT_LT(InkOf(memory) * 4, rows_ink);
  EXPECT_FALSE(VelEndIs());
}

TEST_F(DebugViewsSdl, TraceLinesShowInHistoryAndTheOthersInOutput) {
  VelDebugWindowCreate(10, "履歴", 1);
  VelDebugWindowCreate(16, "output", 1);
  int32_t x = 4, t = 9;
  VelDebugSetEBP(&x);
  VelDebugSetESP(&t);
  Frame();
  SDL_Window* history = Titled(U8(u8"履歴"));
  SDL_Window* output = Titled("output");
  ASSERT_NE(history, nullptr);
  ASSERT_NE(output, nullptr);
  std::vector<uint32_t> h = Picture(history), o = Picture(output);
  EXPECT_GT(InkOf(history), 0u) << "the frame line at the top";

  VelDebugPrintf(10, 0, "a trace line from the script");
  Frame();
  EXPECT_NE(Picture(history), h);
  EXPECT_EQ(Picture(output), o);
  h = Picture(history);

  VelDebugPrintf(16, 0, "a note for the output");
  Frame();
  EXPECT_EQ(Picture(history), h);
  EXPECT_NE(Picture(output), o);

  x = 5;  // the frame word is read at draw time
  Frame();
  EXPECT_NE(Picture(history), h);

  // Lines come from any thread while the views draw.
  o = Picture(output);
  std::thread worker([] {
    for (int i = 0; i < 300; ++i) VelDebugPrintf(11, 0, "worker line %d", i);  // an Output line stderr does not print
  });
  for (int i = 0; i < 5; ++i) Frame();
  worker.join();
  Frame();
  EXPECT_NE(Picture(output), o);
}

TEST_F(DebugViewsSdl, ClosingAViewHidesOnlyItAndTheGameGoesOn) {
  SDL_Window* game = Windows().at(0);
  VelDebugWindowCreate(11, "ユーザーメモリ", 3);
  VelDebugWindowCreate(16, "output", 1);
  Frame();
  SDL_Window* memory = Titled(U8(u8"ユーザーメモリ"));
  ASSERT_NE(memory, nullptr);

  // Its keys, clicks and wheel are not the game's.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SDL_GetWindowID(memory);
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = SDL_GetWindowID(memory);
  wheel.wheel.y = -2;
  SDL_PushEvent(&wheel);
  Frame(false);
  EXPECT_EQ(VelInputGetKeyOn() & VEL_KEY_ESC, 0u);
  EXPECT_EQ(VelInputGetWheel(), 0);

  PushWindowEvent(memory, SDL_WINDOWEVENT_CLOSE);
  Frame(false);
  EXPECT_TRUE(Hidden(memory));
  EXPECT_FALSE(VelEndIs());
  EXPECT_EQ(VelDebugWindowGetState(), 0x40) << "bit 1 (view 11) is off";
  Frame(false);

  VelDebugWindowSetState(0x42);
  Frame(false);
  EXPECT_FALSE(Hidden(memory));
  VelDebugWindowSetState(0x2);
  Frame(false);
  EXPECT_TRUE(Hidden(Titled("output")));
  EXPECT_EQ(VelDebugWindowGetState(), 0x2);

  // With views open SDL no longer quits on the game window's close by itself.
  PushWindowEvent(game, SDL_WINDOWEVENT_CLOSE);
  VelHeadlessStep(16);
  EXPECT_TRUE(VelEndIs());
}

TEST_F(DebugViewsSdl, AViewOfManyWordsScrollsWithTheWheel) {
  VelDebugWindowCreate(12, "システムメモリ", 3);
  std::vector<int32_t> words(1024);
  for (int i = 0; i < 1024; ++i) words[i] = i * 7;
  void* p = words.data();
  VelDebugSetData(12, &p, 1024);
  Frame();
  SDL_Window* view = Titled(U8(u8"システムメモリ"));
  ASSERT_NE(view, nullptr);
  const std::vector<uint32_t> top = Picture(view);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = SDL_GetWindowID(view);
  wheel.wheel.y = -1;  // toward the user: further down
  SDL_PushEvent(&wheel);
  Frame(false);
  const std::vector<uint32_t> down = Picture(view);
  EXPECT_NE(down, top);
  wheel.wheel.y = 1;
  SDL_PushEvent(&wheel);
  Frame(false);
  EXPECT_EQ(Picture(view), top);
  wheel.wheel.y = 10;  // never above the first row
  SDL_PushEvent(&wheel);
  Frame(false);
  EXPECT_EQ(Picture(view), top);
  if (const char* bmp = std::getenv("SORVANE_DEBUG_VIEW_BMP")) SDL_SaveBMP(SDL_GetWindowSurface(view), bmp);
}

}  // namespace
