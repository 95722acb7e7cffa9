// The button property commands that are not built yet: each takes its arguments off the
// stack so the script's stack stays balanced, gives 0 and says once that it did nothing.
#include <atomic>
#include <cstdint>

#include "engine/engine_context.h"
#include "engine/script/command_catalog.h"
#include "engine/script/interpreter.h"
#include "text/button_commands.h"

namespace {

struct Pending {
  uint32_t code;
  int args;
};
constexpr Pending kPending[] = {
    {0x080006, 4}, {0x080007, 6}, {0x080009, 5}, {0x08000a, 5}, {0x08000b, 2}, {0x08000c, 2},
    {0x08000d, 3}, {0x08000e, 4}, {0x080010, 3}, {0x080012, 3}, {0x080015, 4}, {0x080018, 2},
    {0x08001c, 3}, {0x08001e, 2}, {0x08001f, 3}, {0x080020, 2}, {0x080021, 2}, {0x080022, 2},
    {0x080023, 2}, {0x080025, 2}, {0x080027, 2}, {0x080028, 3},
};
constexpr int kPendingCount = sizeof kPending / sizeof kPending[0];
std::atomic<bool> g_logged[kPendingCount];

}  // namespace

int AdvCmdBtnPropertyPending(EngineContext* ctx) {
  const uint32_t code = ctx->script.runner.dwLastCode;
  for (int i = 0; i < kPendingCount; ++i) {
    if (kPending[i].code != code) continue;
    for (int k = 0; k < kPending[i].args; ++k) AdvStackPop(ctx);
    AdvResultSet(ctx, 0);
    if (!g_logged[i].exchange(true, std::memory_order_relaxed)) {
      const char* name = command_catalog::NameOfCode(code);
      VelDebugPrintf(16, 0, "%s : not built yet", name ? name : "btn");
    }
    return 1;
  }
  AdvResultSet(ctx, 0);
  return 1;
}
