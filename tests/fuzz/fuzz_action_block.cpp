// Fuzz entry for the action snapshot block: arbitrary bytes restored into an engine context,
// the restored contexts run for a few frames and are released. Whatever the bytes say, the
// runner may only meet line indexes, counts, types and object indexes it can trust, and a
// restored state saved again must read back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/action.h"
#include "graphics/action_frame.h"
#include "platform/byte_io.h"
#include "tests/support/engine_harness.h"
#include "vel/headless/control.h"

namespace {
void Quiet(int, const char*, void*) {}

std::vector<uint8_t> SaveStable(ActionManager& m) {
  for (ActionContext& c : m.contexts) c.dwStartTime = 0;  // set to the clock by every load
  platform::ByteWriter w;
  AdvActionStateSave(w, m);
  return w.Take();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VelHeadlessSetLogHook(Quiet, nullptr);
  sorvane_test::EngineHarness h;
  EngineContext* ctx = h.ctx();
  platform::ByteReader r(data, size);
  AdvActionStateLoad(r, ctx->actions);
  if (r.Pos() > size) std::abort();
  const std::vector<uint8_t> first = SaveStable(ctx->actions);
  {
    platform::ByteReader again(first.data(), first.size());
    auto* copy = static_cast<ActionManager*>(std::calloc(1, sizeof(ActionManager)));
    if (AdvActionStateLoad(again, *copy) != 1 || again.Pos() != first.size()) std::abort();
    if (SaveStable(*copy) != first) std::abort();
    std::free(copy);
  }
  for (int frame = 0; frame < 3; ++frame) {
    VelHeadlessAdvanceTime(40);
    VelUpdateTime();
    AdvActionFrame(ctx);
  }
  AdvActionReleaseAll(ctx);
  VelHeadlessSetLogHook(nullptr, nullptr);
  return 0;
}
