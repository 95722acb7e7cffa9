// The rewind to the held save point, the history skip's end and the save-point commands,
// through scripts.
#include <gtest/gtest.h>

#include "tests/save_points/save_fixture.h"

namespace save_test {
namespace {

TEST_F(SaveTest, RewindWithoutARoutineYieldsAndResumesAtTheSavePoint) {
  Assemble(R"(
.start main
main:
    call set_load_after_process(-1)
    call save_point(0)
back:
    add temp[r0], 1
    mov user[r0], 9
)");
  AdvScriptRun(ctx_);
  ASSERT_EQ(ctx_->script.TempMemory[0], 1);
  EXPECT_EQ(ctx_->script.UserMemory[0], 9);
  ctx_->saveContext.bSavePointHeld = 0;
  VelUpdateTime();
  ASSERT_EQ(AdvSavePointRewind(ctx_), 1);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("back"));
  EXPECT_EQ(ctx_->script.runner.bYield, 1u);
  EXPECT_EQ(ctx_->script.UserMemory[0], 0);  // the state of the save point
  EXPECT_EQ(ctx_->saveContext.bSavePointHeld, 1u);
  EXPECT_EQ(ctx_->buttonManager.dwInvalidTime, 100u);
  EXPECT_EQ(ctx_->buttonManager.dwInvalidStart, VeltimeGetTime());
  EXPECT_EQ(CallDepth(), 0);
  AdvScriptRun(ctx_);
  EXPECT_EQ(ctx_->script.TempMemory[0], 2);
}

TEST_F(SaveTest, RewindRunsTheLoadAfterRoutineFirst) {
  Assemble(R"(
.start main
main:
    call set_load_after_process(routine)
    call save_point(0)
back:
    add temp[r0], 1
    goto done
routine:
    add temp[r0 + x + 1], 1
    mov temp[r0 + x + 2], temp[r0]
    ret
done:
)");
  AdvScriptRun(ctx_);
  ASSERT_EQ(ctx_->script.TempMemory[0], 1);
  ASSERT_EQ(AdvSavePointRewind(ctx_), 1);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("routine"));
  ASSERT_EQ(CallDepth(), 1);
  EXPECT_EQ(CallEntry(0)->dwOffset, Label("back"));
  AdvScriptRun(ctx_);
  EXPECT_EQ(ctx_->script.TempMemory[1], 1);
  EXPECT_EQ(ctx_->script.TempMemory[2], 1);  // the routine ran before the save point went on
  EXPECT_EQ(ctx_->script.TempMemory[0], 2);
}

TEST_F(SaveTest, RewindOrLoadBeforeAnySnapshotResetsNothing) {
  Assemble(".start main\nmain:\n    nop\n");
  ctx_->script.UserMemory[1] = 5;
  ExpectError("no save point taken yet");
  ExpectError("load error");
  ExpectError("none taken or loaded yet");
  EXPECT_EQ(AdvSavePointRewind(ctx_), 0);
  EXPECT_EQ(AdvSavePointLoad(ctx_), 0);
  EXPECT_EQ(ctx_->script.UserMemory[1], 5);
}

TEST_F(SaveTest, AHistorySkipEndTakesASavePointUnlessLocked) {
  for (uint32_t lock : {0u, 1u}) {
    SCOPED_TRACE(lock);
    Assemble(R"(
.start main
main:
    nop
stop:
    mov user[r0], 1
)");
    ctx_->saveContext.dwCursor = 0;
    ctx_->saveContext.bSavePointHeld = 0;
    ctx_->saveContext.bSavePointLock = lock;
    ctx_->saveContext.dwPrevRawSize = 40;
    ctx_->words.dwHistorySkip = 1;
    ctx_->words.dwHistorySkipTarget = Label("stop");
    AdvScriptRun(ctx_);
    EXPECT_EQ(ctx_->words.dwHistorySkip, 0u);
    EXPECT_EQ(ctx_->saveContext.dwPrevRawSize, 0u);
    EXPECT_EQ(ctx_->saveContext.bSavePointHeld, lock ? 0u : 1u);
    if (!lock) {
      EXPECT_EQ(ctx_->saveContext.dwSavePointPc, Label("stop"));
      EXPECT_EQ(WordAt(Held(), 0x100C), Label("stop"));
    }
    AdvScriptReset(ctx_);
  }
}

TEST_F(SaveTest, SavePointCommands) {
  Assemble(R"(
.start main
main:
    call save_point_lock(1)
    call save_point(0)
    call set_load_after_process(routine)
    mov temp[r0], 1
routine:
)");
  AdvScriptRun(ctx_);
  EXPECT_EQ(ctx_->saveContext.dwCursor, 0u);  // locked: nothing taken
  EXPECT_EQ(ctx_->saveContext.bSavePointLock, 1u);
  EXPECT_EQ(ctx_->saveContext.dwLoadAfterOffset, Label("routine") - kScriptCodeBase);
  EXPECT_TRUE(Logged("save_point_lock 1", 10));
  EXPECT_TRUE(Logged("save_point 0", 10));

  Assemble(R"(
.start main
main:
    call save_point_lock(0)
    call set_load_after_process(0)
    call save_point(0)
after:
    call save_point(1000)
    call save_point_clear
    call set_load_after_process(-1)
routine:
)");
  AdvScriptRun(ctx_);
  const SaveContext& s = ctx_->saveContext;
  EXPECT_NE(s.dwCursor, 0u);
  EXPECT_EQ(s.dwSavePointPc, Label("after"));  // the next instruction
  EXPECT_EQ(WordAt(Held(), 0x1010), 0u);       // label 0: offset 0
  EXPECT_EQ(s.bSavePointHeld, 0u);             // cleared again, the snapshot itself kept
  EXPECT_EQ(s.dwLoadAfterOffset, kLoadAfterNone);
  EXPECT_TRUE(Logged("save_point 1000", 10));
  EXPECT_TRUE(Logged("save_point_clear", 10));
  EXPECT_TRUE(Logged("set_load_after_process -1", 10));
}

}  // namespace
}  // namespace save_test
