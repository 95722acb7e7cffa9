// The script thread and its pass, the message block and its dispatch, the memory stack, and
// the checks on stored offsets.
#include <gtest/gtest.h>

#include "engine/script/call_stack_state.h"
#include "tests/calls/calls_fixture.h"

namespace {

using calls_test::CallsTest;
using calls_test::ScriptStep;

class Thread : public CallsTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ScriptStep(ctx());
      ASSERT_GE(ctx()->scriptThread.nRunning, 0);
    }
  }
};

// The thread runs once per frame from the frame after create_thread, as ScriptPassId 1, and
// its ret gives pc back to the main script.
TEST_F(Thread, RunsEveryFrameFromTheNextFrame) {
  h->Assemble(R"(
.start main
thr:
    add r10, 1
    call get_script_thread_id -> r11
    call lsize -> r12
    ret
main:
    call create_thread(thr)
    call get_thread -> r13
    call get_script_thread_id -> r14
loop:
    add r2, 1
    call_command 0x120000, 0
    goto loop
)");
  calls_test::g_probe = calls_test::ProbeYield;
  Frames(1);
  EXPECT_EQ(R(10), 0);
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(13), static_cast<int32_t>(h->Symbol("thr")));
  EXPECT_EQ(R(14), 0);
  Frames(4);
  EXPECT_EQ(R(10), 4);
  EXPECT_EQ(R(2), 5);
  EXPECT_EQ(R(11), 1);
  EXPECT_EQ(R(12), 1);  // the thread's return entry
  EXPECT_EQ(CallDepth(), 0);
  EXPECT_EQ(ctx()->scriptThread.nRunning, 0);
  EXPECT_FALSE(Logged("ret [", 10));  // thread returns are not traced
}

TEST_F(Thread, ExitThreadThenCreateThreadStartsAgain) {
  h->Assemble(R"(
.start main
thr:
    add r10, 1
    call exit_thread
    ret
main:
    call create_thread(thr)
    call_command 0x120000, 0
    call_command 0x120000, 0
    call_command 0x120000, 0
    call create_thread(thr)
idle:
    call_command 0x120000, 0
    goto idle
)");
  calls_test::g_probe = calls_test::ProbeYield;
  Frames(2);  // frame 2: the thread ran once and left
  EXPECT_EQ(R(10), 1);
  EXPECT_EQ(ctx()->scriptThread.bActive, 0u);
  EXPECT_EQ(ctx()->scriptThread.nRunning, 0);
  Frames(2);  // frame 4 creates it again
  EXPECT_EQ(R(10), 1);
  Frames(1);
  EXPECT_EQ(R(10), 2);
  EXPECT_EQ(CallDepth(), 0);
}

// exit_thread and create_thread inside the body: the body's ret must not leave a count that
// keeps the new thread from starting.
TEST_F(Thread, RecreatedInsideItsOwnBody) {
  h->Assemble(R"(
.start main
thr:
    add r10, 1
    call exit_thread
    call create_thread(thr)
    ret
main:
    call create_thread(thr)
idle:
    call_command 0x120000, 0
    goto idle
)");
  calls_test::g_probe = calls_test::ProbeYield;
  Frames(4);
  EXPECT_EQ(R(10), 3);
  EXPECT_EQ(ctx()->scriptThread.nRunning, 0);
}

TEST_F(Thread, EnableThreadReturnsThePreviousFlag) {
  h->Assemble(R"(
.start main
thr:
    add r10, 1
    ret
main:
    call create_thread(thr)
    call enable_thread(0) -> r1
    call_command 0x120000, 0
    call_command 0x120000, 0
    call enable_thread(1) -> r2
idle:
    call_command 0x120000, 0
    goto idle
)");
  calls_test::g_probe = calls_test::ProbeYield;
  Frames(3);  // frame 3 enables it again
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 0);
  EXPECT_EQ(R(10), 0);  // disabled for frames 2 and 3
  Frames(1);
  EXPECT_EQ(R(10), 1);
}

TEST_F(Thread, SetThreadEntryPushesAResumeEntry) {
  h->Assemble(R"(
.start main
other:
    nop
main:
    call set_thread_entry(8)
    mov r1, 1
)");
  h->Run();
  EXPECT_EQ(ctx()->scriptThread.dwEntryOffset, 8u);
  ASSERT_EQ(VelListGetDataCount(ctx()->hEngineList, kEngineListThreadResume), 1);
  auto* e = static_cast<DataEntry*>(VelListGetData(ctx()->hEngineList, kEngineListThreadResume, 0));
  EXPECT_EQ(e->dwKind, kDataEntryGosub);
  EXPECT_EQ(e->dwOffset, LabelPc("main") + 20);  // after the push and the call
}

// Offsets the engine keeps and jumps to later are checked when they are stored.
TEST_F(Thread, StoredOffsetsOutsideTheScriptAreRefused) {
  ExpectError("outside the script");
  // Label 1 is a real offset, label 2 lies far beyond the image.
  const uint32_t kPush = 0x0001001F, kCall = 0x00010017;
  h->LoadCode({kPush, 2, kCall, 0x150000, 0,     // create_thread(2)
               kPush, 2, kCall, 0x170000, 0,     // create_message(2)
               kPush, 2, kCall, 0x120023, 0,     // set_last_process(2)
               kPush, 0x5000, kCall, 0x120051, 0,  // set_thread_entry(0x5000)
               0x00010016},
              {0, 0x10000});
  h->Run();
  EXPECT_EQ(ctx()->scriptThread.bActive, 0u);
  EXPECT_EQ(ctx()->messageBlock.dwHandlerOffset, 0u);
  EXPECT_EQ(ctx()->script.runner.dwLastProcessOffset, 0u);
  EXPECT_EQ(ctx()->scriptThread.dwEntryOffset, 0u);
  EXPECT_EQ(VelListGetDataCount(ctx()->hEngineList, kEngineListThreadResume), 0);
  EXPECT_TRUE(Logged("create_thread : offset 65536 outside the script", 0));
  EXPECT_TRUE(Logged("set_thread_entry : offset 20480 outside the script", 0));
}

class Messages : public CallsTest {};

TEST_F(Messages, LowestSlotFirstThenNone) {
  ExpectError("get_message_param : slot 8 out of range");
  h->Assemble(R"(
    call get_message -> r1
    call get_message_param(5) -> r4
    call get_message -> r2
    call get_message -> r3
    call get_message_param(8) -> r5
    call get_message_param(2) -> r6
)");
  AdvScriptMessagePost(ctx(), 5, 55);
  AdvScriptMessagePost(ctx(), 2, 22);
  EXPECT_EQ(ctx()->messageBlock.bPending, 1u);
  h->Run();
  EXPECT_EQ(R(1), 2);
  EXPECT_EQ(R(2), 5);
  EXPECT_EQ(R(3), -1);
  EXPECT_EQ(R(4), 55);
  EXPECT_EQ(R(5), 0);
  EXPECT_EQ(R(6), 22);  // the parameter stays after the flag is taken
  EXPECT_TRUE(Logged("get_message  0x0002", 10));
}

// The handler runs at the start of the frame, returns with ret (which yields) to where the
// script stood, and the frame's script step does not run that frame.
TEST_F(Messages, DispatchRunsTheHandlerAndReturns) {
  h->Assemble(R"(
.start main
    nop                      ; offset 0 would mean "no handler"
handler:
    call get_message -> r1
    call get_message_param(r1) -> r2
    add r3, 1
    ret
main:
    call create_message(handler)
idle:
    add r4, 1
    call_command 0x120000, 0
    goto idle
)");
  calls_test::g_probe = calls_test::ProbeYield;
  EXPECT_EQ(AdvScriptMessageDispatch(ctx()), 0);  // no handler yet
  ScriptStep(ctx());
  EXPECT_EQ(R(4), 1);
  const uint32_t pc = ctx()->script.runner.dwPc;
  EXPECT_EQ(AdvScriptMessageDispatch(ctx()), 0);  // nothing pending
  AdvScriptMessagePost(ctx(), kMessageSelect, 1);
  ScriptStep(ctx());
  EXPECT_EQ(R(1), 2);
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(4), 1);  // the frame ended with the handler
  EXPECT_EQ(ctx()->script.runner.dwPc, pc);
  EXPECT_EQ(ctx()->messageBlock.bPending, 0u);
  EXPECT_EQ(CallDepth(), 0);
  ScriptStep(ctx());
  EXPECT_EQ(R(4), 2);
}

TEST_F(Messages, CreateMessageClearsTheBlockAndLabelZeroMeansNoHandler) {
  ExpectError("message slot 8 out of range");
  h->Assemble(R"(
    call create_message(0)
)");
  AdvScriptMessagePost(ctx(), 3, 1);
  AdvScriptMessagePost(ctx(), 8, 1);
  h->Run();
  EXPECT_EQ(ctx()->messageBlock.bPending, 0u);
  EXPECT_EQ(ctx()->messageBlock.slots[3].bFlag, 0u);
  AdvScriptMessagePost(ctx(), 1, 0);
  EXPECT_EQ(AdvScriptMessageDispatch(ctx()), 0);
  EXPECT_EQ(ctx()->messageBlock.bPending, 1u);  // stays pending until a handler is set
}

class MemoryStack : public CallsTest {};

TEST_F(MemoryStack, ThirtyThreePushesLogOnce) {
  ExpectError("push memory stack over");
  h->Assemble(R"(
    mov r1, 0
again:
    call push_memory_stack
    add r1, 1
    mov r2, r1
    lt r2, 33
    if_not_goto out, r2
    goto again
out:
)");
  h->Run();
  int overs = 0;
  for (const auto& l : Logs()) overs += l.text == "push memory stack over";
  EXPECT_EQ(overs, 1);
  EXPECT_EQ(ctx()->callStack.nMemoryStackDepth, kMemoryStackSlots);
}

TEST_F(MemoryStack, PopRestoresTheFirst256Words) {
  ExpectError("pop memory stack none");
  h->Assemble(R"(
    call push_memory_stack
    call_command 0x120000, 0
    call pop_memory_stack
    call pop_memory_stack
)");
  int32_t* temp = ctx()->script.TempMemory;
  for (int i = 0; i < 300; ++i) temp[i] = i + 1;
  calls_test::g_probe = [](EngineContext* c) {
    for (int i = 0; i < 300; ++i) c->script.TempMemory[i] = -1;
    return 1;
  };
  h->Run();
  EXPECT_EQ(temp[0], 1);
  EXPECT_EQ(temp[255], 256);
  EXPECT_EQ(temp[256], -1);
  EXPECT_EQ(temp[299], -1);
  EXPECT_EQ(ctx()->callStack.nMemoryStackDepth, 0);
  EXPECT_EQ(ctx()->callStack.MemoryStack[0][0], 0);  // the slot is cleared
  EXPECT_TRUE(Logged("pop memory stack none", 0));
}

}  // namespace
