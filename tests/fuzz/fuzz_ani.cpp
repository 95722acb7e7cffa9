// Fuzz entry for .ani programs: any bytes loaded for an object with a sprite, run for 120
// frames of 16 ms, loaded again under scene skip, and released. Every read of the image must
// stay inside it, and a wait-less loop must not hang a frame.
#include <cstdint>
#include <cstdlib>

#include "engine/frame/skip_state.h"
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include "tests/support/engine_harness.h"
#include "vel/headless/control.h"

namespace {
void Quiet(int, const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VelHeadlessSetLogHook(Quiet, nullptr);
  {
    sorvane_test::EngineHarness h;
    GraphObject* o = AdvGraphObjectAlloc(1, 0);
    o->hSprite = VelSpriteCreate(h.ctx()->hRenderTarget, 16, 16, 0);
    if (AdvAnimeLoadImage(data, size, "fuzz", o, 0)) AdvAnimeStart(o->hAnime);
    for (int frame = 0; frame < 120; ++frame) {
      VelHeadlessAdvanceTime(16);
      VelUpdateTime();
      AdvAnimeFrameStep(0);
    }
    AdvAnimeRelease(o->hAnime);
    if (o->hAnime != 0) std::abort();
    AdvAnimeLoadImage(data, size, "fuzz", o, kSkipFlagsScene);
    VelHeadlessAdvanceTime(16);
    VelUpdateTime();
    AdvAnimeFrameStep(kSkipFlagsScene);
    AdvAnimeReleaseAll();
    if (AniPrograms.head.lpNext != nullptr || o->hAnime != 0) std::abort();
  }
  VelHeadlessSetLogHook(nullptr, nullptr);
  return 0;
}
