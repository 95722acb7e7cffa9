// The engine frame's order: message dispatch first (and deferred while another owner holds
// pc), the script step's passes and their ids, the button input block.
#include <gtest/gtest.h>

#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

constexpr uint32_t kKeyF2 = VEL_KEY_F1 << 1;

// get_script_thread_id is not in the dispatch table yet: the tests put a reader of
// ScriptPassId into its slot.
int ReadPassId(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ScriptPassId.load()));
  return 1;
}

class EngineFrame : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    saved_ = CommandGroupTable[0x15];
    handlers_[4] = ReadPassId;
    CommandGroupTable[0x15] = CommandGroup{handlers_, 5};
  }
  void TearDown() override {
    CommandGroupTable[0x15] = saved_;
    FrameTest::TearDown();
  }
  CommandGroup saved_{};
  CommandHandler handlers_[5] = {};
};

// The main script counts frames in r1; the handler marks r2 and reads its pass id into r3.
constexpr const char* kCounter = R"(
loop:
    add r1, 1
    call get_script_thread_id -> r6
    call wait_frame
    goto loop
handler:
    mov r2, 1
    call get_script_thread_id -> r3
    ret
reaction:
    add r2, 1
    call get_script_thread_id -> r3
    ret
)";

TEST_F(EngineFrame, APendingMessageRunsItsHandlerAndEndsTheFrame) {
  h->Assemble(kCounter);
  Step();
  Step();
  EXPECT_EQ(R(1), 2);
  ctx()->words.dwPushKeyLatch = 0;
  PostMessage("handler");
  VelHeadlessKeyDown(VEL_KEY_F1);
  Step();
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(3), static_cast<int32_t>(kPassMain));
  EXPECT_EQ(R(1), 2);                                 // no main pass in this frame
  EXPECT_EQ(ctx()->words.dwPushKeyLatch, 0u);         // the later steps did not run
  EXPECT_EQ(ctx()->messageBlock.bPending, 0u);
  EXPECT_EQ(ctx()->messageBlock.slots[3].bFlag, 1u);  // get_message takes the slot
  Step();
  EXPECT_EQ(R(1), 3);  // the ret brought the main script back where it stood
  VelHeadlessKeyUp(VEL_KEY_F1);
  VelHeadlessKeyDown(kKeyF2);
  Step();
  EXPECT_EQ(ctx()->words.dwPushKeyLatch, static_cast<uint32_t>(kKeyF2));
}

TEST_F(EngineFrame, WindowModeKeyPostsSlotZero) {
  h->Assemble(kCounter);
  Step();
  VelHeadlessWindowModeKey();
  Step();
  const ScriptMessageBlock& m = ctx()->messageBlock;
  EXPECT_EQ(m.bPending, 1u);  // no handler set: it stays pending
  EXPECT_EQ(m.slots[0].bFlag, 1u);
  EXPECT_EQ(m.slots[0].nParam, 1);  // stored window mode 0
  EXPECT_EQ(R(1), 2);
}

int g_async_calls = 0;
void AsyncLine(EngineContext*) { ++g_async_calls; }

// While an asynchronous line or the work process owns pc, a message waits: the handler would
// otherwise move the pc they are using.
TEST_F(EngineFrame, MessagesWaitWhileAnotherOwnerHoldsPc) {
  h->Assemble(kCounter);
  Step();
  g_async_calls = 0;
  AsyncLineCallback = AsyncLine;
  PostMessage("handler");
  Step();
  Step();
  EXPECT_EQ(g_async_calls, 2);  // the script step only calls it
  EXPECT_EQ(R(2), 0);
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(ctx()->messageBlock.bPending, 1u);
  AsyncLineCallback = nullptr;

  std::atomic_ref<uint32_t>(ctx()->script.runner.bStop).store(1);
  Step();
  EXPECT_EQ(R(2), 0);
  EXPECT_EQ(R(1), 1);
  std::atomic_ref<uint32_t>(ctx()->script.runner.bStop).store(0);
  Step();
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(1), 1);
}

EngineContext* g_reacting = nullptr;
uint32_t g_label_pc = 0;
int g_thread_calls = 0;
int g_thread_result = 1;

// A reaction as the button and hotkey modules make it: return point, pc at the label.
int React(EngineContext* ctx) {
  if (ctx != g_reacting) return 0;
  g_reacting = nullptr;
  AdvDataEntryPush(ctx, ctx->script.runner.dwPc, kDataEntryClick);
  ctx->script.runner.dwPc = g_label_pc;
  return 1;
}
// The thread pass as the thread module runs it.
int Thread(EngineContext* ctx) {
  ++g_thread_calls;
  ScriptPassId = kPassThread;
  ctx->script.RegisterFile[7] = static_cast<int32_t>(ScriptPassId.load());
  return g_thread_result;
}

TEST_F(EngineFrame, ReactionsRunInTheirOwnPassesAndEndTheStep) {
  h->Assemble(kCounter);
  g_label_pc = LabelPc("reaction");
  ScriptFramePollOverride.lpfnButtonFrame = React;
  ScriptFramePollOverride.lpfnHotkeyFrame = React;
  Step();
  EXPECT_EQ(R(6), static_cast<int32_t>(kPassMain));

  AdvanceLatch.dwArmed = 1;
  TextWaitFinished[0] = TextWaitFinished[1] = 1;
  g_reacting = ctx();  // the button poll takes it
  Step();
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(3), static_cast<int32_t>(kPassButton));
  EXPECT_EQ(R(1), 1);  // no main pass after a reaction
  EXPECT_EQ(AdvanceLatch.dwArmed, 0u);
  EXPECT_EQ(TextWaitFinished[0] | TextWaitFinished[1], 0);
  Step();
  EXPECT_EQ(R(1), 2);
  EXPECT_EQ(R(6), static_cast<int32_t>(kPassMain));

  ScriptFramePollOverride.lpfnButtonFrame = nullptr;  // nothing from the buttons
  g_reacting = ctx();                                 // the hotkey poll takes it
  Step();
  EXPECT_EQ(R(2), 2);
  EXPECT_EQ(R(3), static_cast<int32_t>(kPassHotkey));
  EXPECT_EQ(R(1), 2);

  ctx()->buttonManager.bRunSkip = 1;
  g_reacting = ctx();
  Step();
  EXPECT_EQ(R(2), 2);  // not polled
  EXPECT_EQ(R(1), 3);
}

TEST_F(EngineFrame, ThreadPassRunsBeforeTheMainPass) {
  h->Assemble(kCounter);
  g_thread_calls = 0;
  g_thread_result = 1;
  ScriptFramePollOverride.lpfnThreadPass = Thread;
  Step();
  EXPECT_EQ(g_thread_calls, 1);
  EXPECT_EQ(R(7), static_cast<int32_t>(kPassThread));
  EXPECT_EQ(R(6), static_cast<int32_t>(kPassMain));  // the main pass is pass 0 again
  EXPECT_EQ(R(1), 1);
  g_thread_result = 0;  // the thread started the work process: the step ends
  Step();
  EXPECT_EQ(g_thread_calls, 2);
  EXPECT_EQ(R(1), 1);
}

TEST_F(EngineFrame, ButtonInputBlockEndsOnceItsTimeHasPassed) {
  h->Assemble(kCounter);
  Step();
  ButtonManager& b = ctx()->buttonManager;
  b.dwInvalidStart = VeltimeGetTime();
  b.dwInvalidTime = 100;
  for (int i = 0; i < 6; ++i) Step();  // 96 ms
  EXPECT_EQ(b.dwInvalidTime, 100u);
  Step();
  EXPECT_EQ(b.dwInvalidTime, 0u);
  b.dwInvalidTime = 0xFFFFFFFF;  // a sound wait's block ends with its wait
  for (int i = 0; i < 3; ++i) Step(1000000);
  EXPECT_EQ(b.dwInvalidTime, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace frame_test
