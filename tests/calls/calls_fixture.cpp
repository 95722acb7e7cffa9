#include "tests/calls/calls_fixture.h"

#include "engine/script/command_catalog.h"
#include "engine/script/script_state.h"

namespace calls_test {

std::atomic<CommandHandler> g_probe{nullptr};
std::atomic<int> g_probe_calls{0};
int g_retry_limit = 0;

namespace {
int Probe(EngineContext* ctx) {
  CommandHandler f = g_probe.load();
  return f ? f(ctx) : 1;
}
}  // namespace

int ProbeYield(EngineContext* ctx) {
  ctx->script.runner.bYield = 1;
  return 1;
}

int ProbePushPoint(EngineContext* ctx) {
  AdvResultSet(ctx, AdvScriptPointPush(ctx));
  return 1;
}

int ProbeRetry(EngineContext* ctx) {
  if (g_probe_calls.fetch_add(1) < g_retry_limit) {
    ctx->script.runner.bYield = 1;
    AdvCommandRetry(ctx);
  }
  return 1;
}

void ScriptStep(EngineContext* ctx) {
  if (AdvScriptMessageDispatch(ctx)) return;
  if (StopIs(ctx)) return;
  if (AdvScriptThreadPass(ctx) == 0) return;
  ScriptPassId.store(kPassMain);
  AdvScriptRun(ctx);
}

void CallsTest::SetUp() {
  VelFixture::SetUp();
  h = std::make_unique<sorvane_test::EngineHarness>();
  g_probe = nullptr;
  g_probe_calls = 0;
  g_retry_limit = 0;
  ScriptPassId.store(kPassMain);
  // As the engine's init does; it also links the dispatch tables' module into this program.
  AdvCommandRegisterAll();
  // Slot 0x120000 is empty in the catalogue: the probe goes there for the test's length.
  saved_ = CommandGroupTable[0x12];
  for (uint32_t i = 0; i < saved_.dwSlots && i < 130; ++i) handlers_[i] = saved_.lpHandlers[i];
  handlers_[0] = Probe;
  CommandGroupTable[0x12] = CommandGroup{handlers_, saved_.dwSlots};
}

void CallsTest::TearDown() {
  CommandGroupTable[0x12] = saved_;
  h.reset();
  VelFixture::TearDown();
}

}  // namespace calls_test
