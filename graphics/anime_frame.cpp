// The engine frame's .ani step: the skip flags are read once here, never per opcode, since
// asking them also feeds the advance latch.
#include "graphics/anime_frame.h"

#include "engine/frame/skip_state.h"
#include "graphics/anime.h"

void AdvAnimeFrame(EngineContext* ctx) {
  AdvAnimeBind(ctx);
  AdvAnimeFrameStep(ctx ? isAdvSkipIs(ctx) : 0);
}
