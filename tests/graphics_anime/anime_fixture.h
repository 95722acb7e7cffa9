// .ani tests: one layer object with a sprite on a harness context, a manual clock, and
// programs written with the tools/ani assembler, stepped through the frame step directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/frame/skip_state.h"
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include "graphics/graph_object_update.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"
#include "tools/ani/ani_asm.h"

namespace anime_test {

constexpr uint32_t kT0 = 0x10000000;

class AniTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(320, 240);
    h = std::make_unique<sorvane_test::EngineHarness>();
    now = kT0;
    VelHeadlessSetTime(now);
    VelUpdateTime();
    o = Object(0);
  }
  void TearDown() override {
    AdvAnimeReleaseAll();
    h.reset();
    VelFixture::TearDown();
  }

  GraphObject* Object(int layer) {
    GraphObject* g = AdvGraphObjectAlloc(1, layer);
    g->hSprite = VelSpriteCreate(h->ctx()->hRenderTarget, 16, 16, 0);
    return g;
  }
  static std::vector<uint8_t> Asm(const std::string& text) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(ani::Assemble(text, &out, &error)) << error;
    return out;
  }
  int Load(const std::string& text, uint32_t skip = 0, GraphObject* g = nullptr) {
    const std::vector<uint8_t> b = Asm(text);
    return AdvAnimeLoadImage(b.data(), b.size(), "test", g ? g : o, skip);
  }
  // Loads and starts at the current time.
  void Run(const std::string& text) {
    ASSERT_EQ(Load(text), 1);
    AdvAnimeStart(o->hAnime);
  }
  // Moves the clock on and runs one frame step (AniFrame cleared first, as the engine does).
  void Frame(uint32_t ms = 16, uint32_t skip = 0) {
    now += ms;
    VelHeadlessSetTime(now);
    VelUpdateTime();
    AdvGraphObjectFrameClear();
    AdvAnimeFrameStep(skip);
  }
  AniProgram* P() { return AdvAnimeGet(o->hAnime); }

  std::unique_ptr<sorvane_test::EngineHarness> h;
  GraphObject* o = nullptr;
  uint32_t now = kT0;
};

}  // namespace anime_test
