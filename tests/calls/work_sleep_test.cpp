// sleep inside a background block: the same refusals and cap as on the main thread, the manual
// clock moved by the work thread, and the frames going on around it.
#include <gtest/gtest.h>

#include "engine/script/work_process.h"
#include "tests/calls/calls_fixture.h"

namespace {

EngineContext* g_sleep_ctx = nullptr;

void SleepFrame(void*) { calls_test::ScriptStep(g_sleep_ctx); }
void SleepInit(void*) { VelTaskChangeNext(SleepFrame); }

class WorkSleep : public calls_test::CallsTest {
 protected:
  void TearDown() override {
    if (started_) VelHeadlessFinish();
    VelHeadlessSetWorkSync(0);
    g_sleep_ctx = nullptr;
    CallsTest::TearDown();
  }
  bool started_ = false;
};

TEST_F(WorkSleep, TheRulesHoldOnTheWorkThread) {
  ExpectError("sleep -5 ms : a negative time; not slept");
  InitVel(64, 64);
  g_sleep_ctx = ctx();
  calls_test::g_probe = calls_test::ProbeYield;
  h->Assemble(R"(
    call work_process_begin
    call get_time_ms -> r2
    call sleep(-5)
    call sleep(20000)
    call get_time_ms -> r3
    call get_script_thread_id -> r4
    call work_process_end
idle:
    call_command 0x120000, 0
    goto idle
)");
  VelHeadlessSetWorkSync(1);
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_NE(VelTaskCreate(SleepInit, nullptr, 8, nullptr, 1, 0, "script"), 0u);
  started_ = true;
  VelHeadlessStep(16);
  VelHeadlessStep(16);
  EXPECT_EQ(R(4), kPassWork);
  EXPECT_EQ(static_cast<uint32_t>(R(3) - R(2)), 10000u) << "capped, and -5 not slept";
  EXPECT_TRUE(Logged("sleep -5 ms : a negative time; not slept", 0));
  EXPECT_TRUE(Logged("sleep 20000 ms : the window cannot answer that long; slept 10000 ms", 16));
  EXPECT_EQ(VelRenderLockHeldIs(), 0);
}

}  // namespace
