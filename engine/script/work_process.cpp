#include "engine/script/work_process.h"

#include <atomic>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/flow_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>
#include "platform/sleep.h"

namespace {

void WorkEntry(void* param) { AdvScriptWorkRun(static_cast<EngineContext*>(param)); }

}  // namespace

void AdvScriptWorkRun(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  std::atomic_ref<int32_t> busy(r.nBusy);
  auto stop = AdvScriptStopFlag(r);
  // The main thread's run that started this block is still unwinding.
  while (busy.load(std::memory_order_acquire) != 0) platform::SleepUs(1000);
  ScriptPassId.store(kPassWork, std::memory_order_relaxed);
  busy.fetch_add(1, std::memory_order_acq_rel);
  unsigned ended_steps = 0, ended_waits = 0;
  bool running = true;
  while (running) {
    VelRenderLockEnter();
    bool yielded = false;
    if (stop.load(std::memory_order_acquire) == 0) {
      running = false;
    } else if (r.lpImage == nullptr || r.dwPc > r.dwImageSize || r.dwImageSize - r.dwPc < 4) {
      VelDebugPrintf(0, 0, "[%u]work process reached the end of the script without work_process_end", r.dwPc);
      stop.store(0, std::memory_order_release);
      running = false;
    } else if (VelEndIs() && (++ended_steps > kWorkEndGraceSteps || ended_waits > kWorkEndGraceWaits)) {
      VelDebugPrintf(0, 0, "[%u]work process stopped: the program is ending", r.dwPc);
      stop.store(0, std::memory_order_release);
      running = false;
    } else {
      AdvScriptWorkStep(ctx);
      yielded = r.bYield != 0;
      if (yielded && VelEndIs()) ++ended_waits;
      running = stop.load(std::memory_order_acquire) != 0;
    }
    if (!running) {
      // Given back inside the lock: the main thread's next frame finds pc, busy and the pass
      // id as the block left them.
      ScriptPassId.store(kPassMain, std::memory_order_relaxed);
      busy.fetch_sub(1, std::memory_order_acq_rel);
    }
    VelRenderLockLeave();
    // A command that waits (retries) must not spin a core.
    if (running && yielded) platform::SleepUs(1000);
  }
}

int AdvCmdWorkProcessBegin(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  auto stop = AdvScriptStopFlag(r);
  // Already in the background (or skipping, or effects off): the block's words just run on.
  if (stop.load(std::memory_order_acquire) != 0) return 1;
  if (isAdvSkipIs(ctx) != 0 || VelEffectEnableIs() == 0) return 1;
  stop.store(1, std::memory_order_release);
  r.bYield = 1;
  if (!VelAttachWorkProcess(WorkEntry, ctx)) {
    stop.store(0, std::memory_order_release);
    r.bYield = 0;
    VelDebugPrintf(16, 0, "work_process_begin : no work thread, the block runs on the main thread");
  }
  return 1;
}

int AdvCmdWorkProcessEnd(EngineContext* ctx) {
  AdvScriptStopFlag(ctx->script.runner).store(0, std::memory_order_release);
  return 1;
}
