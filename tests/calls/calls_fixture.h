// Shared pieces of the call-stack, thread, message and work-process tests: an engine harness,
// a stand-in for the frame's script step, and a test command in the empty slot 0x120000
// (reached with `call_command 0x120000, 0`) whose behaviour each test picks.
#pragma once

#include <atomic>
#include <memory>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_message.h"
#include "engine/script/script_thread.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace calls_test {

// The test command: nullptr = does nothing.
extern std::atomic<CommandHandler> g_probe;
// Common probes.
int ProbeYield(EngineContext* ctx);       // waits one frame
int ProbePushPoint(EngineContext* ctx);   // a text line: pushes a script point, result = its value
// Retries g_retry_limit times (yield + rewind), then completes; counts calls in g_probe_calls.
int ProbeRetry(EngineContext* ctx);
extern std::atomic<int> g_probe_calls;
extern int g_retry_limit;

// The script part of one engine frame, in the frame's order: message dispatch, nothing while a
// background block runs, the thread pass, the main pass.
void ScriptStep(EngineContext* ctx);

inline bool StopIs(EngineContext* ctx) {
  return std::atomic_ref<uint32_t>(ctx->script.runner.bStop).load() != 0;
}

class CallsTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  EngineContext* ctx() { return h->ctx(); }
  int32_t R(int n) { return ctx()->script.RegisterFile[n]; }
  // pc of a label.
  uint32_t LabelPc(const char* name) {
    return ctx()->script.runner.dwCodeBase + AdvLabelOffsetGet(ctx(), static_cast<int32_t>(h->Symbol(name)));
  }
  int CallDepth() { return VelListGetDataCount(ctx()->hEngineList, kEngineListCallStack); }
  std::unique_ptr<sorvane_test::EngineHarness> h;

 private:
  CommandGroup saved_{};
  CommandHandler handlers_[130]{};
};

}  // namespace calls_test
