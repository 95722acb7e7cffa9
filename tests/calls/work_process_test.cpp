// The work process: a script block on VEL's work thread while the main pass idles, inline
// runs while skipping or with effects off, retries that sleep, the end of the script, and
// shutdown with a live block. The frames are real headless VEL frames (the render lock held).
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>

#include "engine/script/call_stack_state.h"
#include "engine/script/work_process.h"
#include "tests/calls/calls_fixture.h"

namespace {

using calls_test::CallsTest;

EngineContext* g_ctx = nullptr;
std::atomic<int> g_frames_stopped{0};
std::atomic<int> g_idle_violations{0};
std::atomic<bool> g_uninit_saw_stop{false};
std::atomic<int> g_uninit_runs{0};

// Register 4 is written only by the main script after its block; while the block runs, a
// frame must leave it and pc alone.
void Frame(void*) {
  ScriptRunner& r = g_ctx->script.runner;
  const bool stopped = calls_test::StopIs(g_ctx);
  const uint32_t pc = r.dwPc;
  calls_test::ScriptStep(g_ctx);
  if (stopped) {
    ++g_frames_stopped;
    if (r.dwPc != pc || g_ctx->script.RegisterFile[4] != 0) ++g_idle_violations;
  }
}
void Init(void*) { VelTaskChangeNext(Frame); }
// The root task's end: the last-process routine, which must find no block running.
void Uninit(void*) {
  g_uninit_saw_stop = calls_test::StopIs(g_ctx);
  ++g_uninit_runs;
  AdvLastProcessRun(g_ctx);
}

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

class WorkProcess : public CallsTest {
 protected:
  void SetUp() override {
    CallsTest::SetUp();
    InitVel(64, 64);
    g_ctx = ctx();
    g_frames_stopped = 0;
    g_idle_violations = 0;
    g_uninit_saw_stop = false;
    g_uninit_runs = 0;
  }
  void TearDown() override {
    Finish();
    VelHeadlessSetWorkSync(0);
    CallsTest::TearDown();
    g_ctx = nullptr;
  }
  // Starts the frame loop with one task running the script step.
  void Start(bool work_sync) {
    VelHeadlessSetWorkSync(work_sync ? 1 : 0);
    ASSERT_EQ(VelHeadlessStart(), 1);
    ASSERT_NE(VelTaskCreate(Init, Uninit, 8, nullptr, 1, 0, "script"), 0u);
    started_ = true;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) VelHeadlessStep(16);
  }
  void Finish() {
    if (started_) VelHeadlessFinish();
    started_ = false;
  }
  bool started_ = false;
};

constexpr const char* kBlock = R"(
    mov r1, 1
    call work_process_begin
    call get_script_thread_id -> r2
    mov r3, 0
wl: add r3, 1
    mov r5, r3
    lt r5, 1000
    if_not_goto wdone, r5
    goto wl
wdone:
    call work_process_end
    call get_script_thread_id -> r4
    mov r6, r3
idle:
    call_command 0x120000, 0
    goto idle
)";

TEST_F(WorkProcess, RunsInlineWhileSkippingOrWithEffectsOff) {
  struct Case {
    const char* name;
    uint32_t EngineWords::*word;
    bool effects_off;
  } cases[] = {
      {"scene skip", &EngineWords::dwSceneSkip, false},
      {"skip mode", &EngineWords::dwSkip, false},
      {"effects off", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h = std::make_unique<sorvane_test::EngineHarness>();
    g_ctx = ctx();
    std::string src = kBlock;
    src.resize(src.find("idle:"));  // ends after the block: scene skip runs past yields
    h->Assemble(src);
    if (c.word) ctx()->words.*c.word = 1;
    VelEffectEnable(c.effects_off ? 0 : 1);
    EXPECT_EQ(h->Run(), 1);
    EXPECT_FALSE(calls_test::StopIs(ctx()));
    EXPECT_EQ(R(2), 0);  // the main pass ran the block
    EXPECT_EQ(R(3), 1000);
    EXPECT_EQ(R(6), 1000);
    VelEffectEnable(1);
  }
}

TEST_F(WorkProcess, BlockRunsOnTheWorkThreadWhileTheMainPassIdles) {
  h->Assemble(kBlock);
  calls_test::g_probe = calls_test::ProbeYield;
  Start(true);
  Step();  // the main pass reaches the block; the frame's end waits for the job
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), kPassWork);
  EXPECT_EQ(R(3), 1000);
  EXPECT_EQ(R(4), 0);  // the main script has not gone on yet
  EXPECT_FALSE(calls_test::StopIs(ctx()));
  EXPECT_EQ(ScriptPassId.load(), kPassMain);
  EXPECT_EQ(ctx()->script.runner.nBusy, 0);
  Step();
  EXPECT_EQ(R(4), kPassMain);
  EXPECT_EQ(R(6), 1000);
}

// Without waiting at the frame's end, frames keep coming while the block runs: none of them
// may move pc or run the main script.
TEST_F(WorkProcess, FramesDuringTheBlockLeaveTheScriptAlone) {
  std::string src = kBlock;
  src.replace(src.find("lt r5, 1000"), 11, "lt r5, 100000");
  h->Assemble(src);
  calls_test::g_probe = calls_test::ProbeYield;
  Start(false);
  Step();
  for (int i = 0; i < 200000 && calls_test::StopIs(ctx()); ++i) Step();
  VelWorkWaitIdle();
  Step();
  EXPECT_GT(g_frames_stopped.load(), 0);
  EXPECT_EQ(g_idle_violations.load(), 0);
  EXPECT_EQ(R(3), 100000);
  EXPECT_EQ(R(6), 100000);
  EXPECT_EQ(R(4), kPassMain);
}

TEST_F(WorkProcess, ARetryingCommandSleepsInsteadOfSpinning) {
  h->Assemble(R"(
    call work_process_begin
    call_command 0x120000, 0
    mov r1, 1
    call work_process_end
)");
  calls_test::g_probe = calls_test::ProbeRetry;
  calls_test::g_retry_limit = 5;
  Start(true);
  const double t0 = NowMs();
  Step();
  const double elapsed = NowMs() - t0;
  EXPECT_EQ(calls_test::g_probe_calls.load(), 6);
  EXPECT_EQ(R(1), 1);
  EXPECT_GE(elapsed, 5.0);  // five 1 ms sleeps at least
}

TEST_F(WorkProcess, StopsAtTheEndOfTheScript) {
  ExpectError("work process reached the end of the script without work_process_end");
  h->Assemble(R"(
    call work_process_begin
    mov r1, 1
)");
  Start(true);
  Step();
  EXPECT_EQ(R(1), 1);
  EXPECT_FALSE(calls_test::StopIs(ctx()));
  EXPECT_EQ(ScriptPassId.load(), kPassMain);
  Step(2);  // the main pass finds the end of the script and stays there
  EXPECT_EQ(ctx()->script.runner.dwPc, ctx()->script.runner.dwImageSize);
}

// The program ends while a block runs: the block finishes first, then the root task's end
// runs the last-process routine, which sees the block's results.
TEST_F(WorkProcess, ShutdownWaitsForTheBlockThenRunsTheLastProcess) {
  h->Assemble(R"(
.start main
    nop
last:
    mov r8, r3
    ret
main:
    call set_last_process(last)
    call work_process_begin
    mov r3, 0
wl: add r3, 1
    mov r5, r3
    lt r5, 100000
    if_not_goto wdone, r5
    goto wl
wdone:
    call work_process_end
idle:
    call_command 0x120000, 0
    goto idle
)");
  calls_test::g_probe = calls_test::ProbeYield;
  Start(false);
  Step();
  Finish();
  EXPECT_EQ(g_uninit_runs.load(), 1);
  EXPECT_FALSE(g_uninit_saw_stop.load());
  EXPECT_EQ(R(3), 100000);
  EXPECT_EQ(R(8), 100000);
  EXPECT_TRUE(Logged("set_last_process 0x", 10));
}

// A block that never ends cannot hold the program open.
TEST_F(WorkProcess, AnEndlessBlockIsStoppedAtShutdown) {
  ExpectError("work process stopped: the program is ending");
  h->Assemble(R"(
    call work_process_begin
spin:
    add r1, 1
    goto spin
)");
  Start(false);
  Step(3);
  Finish();
  EXPECT_FALSE(calls_test::StopIs(ctx()));
  EXPECT_EQ(ctx()->script.runner.nBusy, 0);
  EXPECT_GT(R(1), 0);
}

// One assembled script using the thread, a message to itself, gosub/ret and a background
// block, through real frames.
TEST_F(WorkProcess, ThreadMessageGosubAndBackgroundBlockTogether) {
  h->Assemble(R"(
.start main
    nop
on_msg:
    call get_message -> r40
    call get_message_param(r40) -> r41
    call get_message -> r42
    ret
thr:
    add r30, 1
    call get_script_thread_id -> r31
    ret
sub1:
    gosub sub2
    add r11, 2
    ret
sub2:
    mov r11, 3
    ret
main:
    call create_message(on_msg)
    call create_thread(thr)
    gosub sub1
    call work_process_begin
    mov r20, 0
wl: add r20, 1
    mov r25, r20
    lt r25, 1000
    if_not_goto wdone, r25
    goto wl
wdone:
    call get_script_thread_id -> r21
    call push_memory_stack
    call work_process_end
    call get_script_thread_id -> r22
    call lsize -> r23
idle:
    add r24, 1
    call_command 0x120000, 0
    goto idle
)");
  calls_test::g_probe = calls_test::ProbeYield;
  Start(true);
  Step();  // main: message handler, thread, gosub; the block runs after the frame
  EXPECT_EQ(R(11), 5);
  EXPECT_EQ(R(20), 1000);
  EXPECT_EQ(R(21), kPassWork);
  EXPECT_EQ(R(30), 0);
  Step();  // the thread's first frame; the main script goes on after the block
  EXPECT_EQ(R(30), 1);
  EXPECT_EQ(R(31), kPassThread);
  EXPECT_EQ(R(22), kPassMain);
  EXPECT_EQ(R(23), 0);
  EXPECT_EQ(R(24), 1);
  AdvScriptMessagePost(ctx(), kMessageSelect, 7);
  Step();  // the handler takes the frame
  EXPECT_EQ(R(40), kMessageSelect);
  EXPECT_EQ(R(41), 7);
  EXPECT_EQ(R(42), -1);
  EXPECT_EQ(R(30), 1);
  EXPECT_EQ(R(24), 1);
  Step(3);
  EXPECT_EQ(R(30), 4);
  EXPECT_EQ(R(24), 4);
  EXPECT_EQ(CallDepth(), 0);
  EXPECT_EQ(ctx()->scriptThread.nRunning, 0);
  EXPECT_EQ(ctx()->callStack.nMemoryStackDepth, 1);
  EXPECT_FALSE(calls_test::StopIs(ctx()));
}

}  // namespace
