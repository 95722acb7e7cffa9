// Fuzz entry for the message window's snapshot block: the check pass, then the rebuild (sprites,
// planes, text laid out again), then the release, so every value the reader lets through is used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "graphics/graph_object.h"
#include "platform/byte_io.h"
#include "text/message_window_snapshot.h"
#include "vel/headless/control.h"

namespace {

struct World {
  EngineContext* ctx = nullptr;
  World() {
    VelHeadlessEnable(1);
    VelInitParams p;
    VelDefaultCreate(&p);
    p.nScreenWidth = p.nWindowWidth = 320;
    p.nScreenHeight = p.nWindowHeight = 240;
    VelInit(&p);
    VelHeadlessFontCellFace(1);
    ctx = static_cast<EngineContext*>(std::calloc(1, sizeof(EngineContext)));
    ctx->hRenderTarget = VelRenderInit();
    VelRenderSetActive(ctx->hRenderTarget);
  }
  // VEL's work thread must be joined before the program ends.
  ~World() {
    MessageWindowRelease(ctx);
    std::free(ctx);
    VelUninit();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  platform::ByteReader check(data, size);
  if (MessageWindowRestore(w.ctx, check, false)) {
    platform::ByteReader in(data, size);
    MessageWindowRestore(w.ctx, in, true);
    platform::ByteWriter out;
    MessageWindowStore(w.ctx, out);
  }
  MessageWindowRelease(w.ctx);
  while (GraphObject* o = AdvGraphObjectFirst()) AdvGraphObjectRelease(o);
  return 0;
}
