// Timers, the sleep, and the debug and allocation queries of group 0x12.
#include <cstdint>

#include "engine/engine_context.h"
#include "engine/library/platform_query_commands.h"
#include "engine/script/interpreter.h"
#include <vel/vel.h>

namespace {

uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }

void Result(EngineContext* ctx, uint32_t value) { AdvResultSet(ctx, static_cast<int32_t>(value)); }

}  // namespace

int AdvCmdGetTime10ms(EngineContext* ctx) {
  Result(ctx, VeltimeGetTime() / 10u);
  return 1;
}

int AdvCmdGetTimeMs(EngineContext* ctx) {
  Result(ctx, VelTimeGetSystem());
  return 1;
}

int AdvCmdSleep(EngineContext* ctx) {
  int32_t ms = AdvStackPop(ctx);
  if (ms < 0) {
    // Taken as unsigned this is weeks: the game would hang.
    VelDebugPrintf(0, 0, "[%u]sleep %d ms : a negative time; not slept", Pc(ctx), ms);
    return 1;
  }
  if (ms > kSleepLimitMs) {
    VelDebugPrintf(16, 0, "[%u]sleep %d ms : the window cannot answer that long; slept %d ms", Pc(ctx), ms,
                   kSleepLimitMs);
    ms = kSleepLimitMs;
  }
  // In a background block the main thread keeps drawing meanwhile: it must not wait for our lock.
  const bool unlock = VelIsWorkThreadId() && VelRenderLockHeldIs();
  if (unlock) VelRenderLockLeave();
  VelSleep(static_cast<uint32_t>(ms));
  if (unlock) VelRenderLockEnter();
  return 1;
}

int AdvCmdGetStartupFlag(EngineContext* ctx) {
  // A start-up word nothing in the program sets.
  Result(ctx, 0);
  return 1;
}

int AdvCmdIsDebug(EngineContext* ctx) {
  AdvResultSet(ctx, VelDebugIs());
  return 1;
}

int AdvCmdGetAllocCount(EngineContext* ctx) {
  AdvResultSet(ctx, VelGetAllocCount());
  return 1;
}

int AdvCmdGetChangeWindowModeTime(EngineContext* ctx) {
  const uint32_t t = VelGetChangeWindowModeTime();
  Result(ctx, t);
  VelDebugPrintf(10, 0, "get_change_window_mode_time %d", static_cast<int32_t>(t));
  return 1;
}
