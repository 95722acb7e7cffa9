// Loading a slot: the steps after the restore, and files refused without touching the game.
#include <gtest/gtest.h>

#include <random>

#include "engine/frame/skip_state.h"
#include "graphics/action.h"
#include "tests/save_files/save_files_fixture.h"

namespace save_files_test {
namespace {

using save_test::BlockOffset;
using save_test::PutWord;
using save_test::WordAt;

// The saved point is `line2` with temp[0] still 0. The first pass makes temp[0] 1, saves, changes
// user[0] to 22 and loads. Temp words are not restored, so the second pass makes it 2, the `eq`
// fails and the script leaves by `done`. If temp were restored, the script would save and load
// without end.
TEST_F(SaveFileTest, LoadThroughTheScriptReturnsToTheSavedLineAfterTheLoadAfterRoutine) {
  Assemble(R"(
.start main
main:
    call set_load_after_process(routine)
    mov user[r0], 11
    mov r6, 509
    mov sys[r6], 5
    call save_point(0)
line2:
    add temp[r0], 1
    mov r5, temp[r0]
    eq r5, 1
    if_not_goto done, r5
    call save(1, 1)
    mov user[r0], 22
    mov sys[r6], 6
line4:
    call load(1)
    mov user[r0], 99
done:
    goto finish
routine:
    add temp[r0 + x + 1], 1
    mov temp[r0 + x + 2], temp[r0]
    ret
finish:
)");
  // Two action contexts run at the save point; a load ends them.
  for (int i : {7, 8}) {
    // These contexts are running when the save point is taken, yet they must be stopped after the
    // load.
    ctx_->actions.contexts[i].bRun = 1;
    ctx_->actions.contexts[i].nMode = kActionRun;
    ctx_->actions.contexts[i].dwTime = 100000;
  }
  VelUpdateTime();
  AdvScriptRun(ctx_);
  const ScriptState& sc = ctx_->script;
  EXPECT_EQ(sc.TempMemory[0], 2) << "line 2 ran again";
  EXPECT_EQ(sc.TempMemory[1], 1) << "the routine ran once";
  // The routine copies temp[0] into temp[2]. A value of 1 means it ran before `line2` raised
  // temp[0] to 2.
  EXPECT_EQ(sc.TempMemory[2], 1) << "the routine ran before line 2 went on";
  EXPECT_EQ(sc.UserMemory[0], 11);
  // The script set this word to 6 after the save point, so 5 shows that the load brought it back.
  EXPECT_EQ(sc.SystemMemory[509], 5);
  EXPECT_EQ(ctx_->actions.contexts[7].bRun, 0u);
  EXPECT_EQ(ctx_->actions.contexts[8].bRun, 0u);
  EXPECT_EQ(ctx_->buttonManager.dwInvalidTime, 100u);
  EXPECT_EQ(ctx_->buttonManager.dwInvalidStart, VeltimeGetTime());
  // The fixture starts with -1 as the newest slot, and the script's save(1, 1) makes it 1.
  EXPECT_EQ(Newest(), 1);
  const SaveContext& s = ctx_->saveContext;
  EXPECT_EQ(s.bSavePointHeld, 1u);
  EXPECT_EQ(WordAt(Held(), 0x100C), Label("line2")) << "the loaded point is held again";
}

// kTwoPointScript sets the load-after process to -1, so the load pushes no call and the script
// position is the saved line itself.
TEST_F(SaveFileTest, LoadWithoutARoutineYieldsAndDropsThePreviousSnapshotAndTheLatch) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  Cmd(AdvCmdSave, {2, 1});
  // The size alone decides whether a previous snapshot counts as kept, so no coded data is needed
  // here.
  ctx_->saveContext.dwPrevRawSize = 10;
  AdvanceLatch.dwArmed = 1;
  AdvanceLatch.dwBits = 3;
  TextWaitFinished[0] = TextWaitFinished[1] = 1;
  EXPECT_EQ(Cmd(AdvCmdIsPrevData, {}), 1);
  Cmd(AdvCmdLoad, {2});
  EXPECT_EQ(ctx_->script.runner.bYield, 1u);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("saved"));
  EXPECT_EQ(CallDepth(), 0);
  EXPECT_EQ(Cmd(AdvCmdIsPrevData, {}), 0);
  EXPECT_EQ(AdvanceLatch.dwArmed, 0u);
  EXPECT_EQ(AdvanceLatch.dwBits, 0u);
  EXPECT_EQ(AdvanceLatch.dwEnabled, 1u);
  // The OR is 0 only when both flags have been cleared.
  EXPECT_EQ(TextWaitFinished[0] | TextWaitFinished[1], 0);
}

// Damage done to a good save file.
struct Damage {
  const char* name;
  // The thumbnail's size is passed in because the blocks after it start at an offset that depends
  // on it.
  void (*apply)(std::vector<uint8_t>& b, uint32_t thumb_bytes);
};

// The entries cover wrong lengths, wrong values in the head and a wrong count deep inside a block.
// Each one is applied to its own copy of a good file.
const Damage kDamages[] = {
    {"empty", [](std::vector<uint8_t>& b, uint32_t) { b.clear(); }},
    {"cut at 100", [](std::vector<uint8_t>& b, uint32_t) { b.resize(100); }},
    {"cut at the thumbnail", [](std::vector<uint8_t>& b, uint32_t) { b.resize(0x1024); }},
    {"cut halfway", [](std::vector<uint8_t>& b, uint32_t) { b.resize(b.size() / 2); }},
    {"one byte extra", [](std::vector<uint8_t>& b, uint32_t) { b.push_back(0); }},
    {"over 2 MB", [](std::vector<uint8_t>& b, uint32_t) { b.resize(0x200001); }},
    {"random bytes",
     [](std::vector<uint8_t>& b, uint32_t) {
       // A fixed seed gives the same bytes on every run. The length stays right, so the contents
       // alone must cause the refusal.
       std::mt19937 rng(25);
       for (uint8_t& c : b) c = static_cast<uint8_t>(rng());
     }},
    {"another script's pc", [](std::vector<uint8_t>& b, uint32_t) { PutWord(b, 0x100C, 0x00F00000); }},
    {"thumbnail bytes not w x h x 4", [](std::vector<uint8_t>& b, uint32_t) { PutWord(b, 0x101C, WordAt(b, 0x101C) + 4); }},
    {"call-stack count flipped",
     [](std::vector<uint8_t>& b, uint32_t thumb) {
       // The first word of block 21 is the call-stack count. Flipping bit 16 changes it by 65536.
       const size_t at = BlockOffset(21, thumb);
       PutWord(b, at, WordAt(b, at) ^ 0x00010000u);
     }},
};

TEST_F(SaveFileTest, ARefusedFileLeavesTheGameAtItsHeldSavePointAndOtherSlotsStillLoad) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);  // held at "saved", user 11
  Cmd(AdvCmdSave, {3, 0});
  const std::vector<uint8_t> good = FileBytes(Slot(3));
  // With temp[0] set, the second run passes `if_not_goto` and takes the point at `later`. The
  // first run jumped to `done` before reaching it.
  ctx_->script.TempMemory[0] = 1;
  ctx_->script.runner.dwPc = Label("saved");
  AdvScriptRun(ctx_);  // held at "later", user 33
  // The script goes on to 44 after holding 33, so live state and held state differ.
  ASSERT_EQ(ctx_->script.UserMemory[0], 44);
  const uint32_t thumb = ctx_->saveContext.dwThumbBytes;
  ExpectError("load error [");
  ExpectError("snapshot block");
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> bad = good;
    d.apply(bad, thumb);
    FilePut(Slot(5), bad);
    const std::vector<uint8_t> held = Held();
    ClearLogs();
    // The mark 99 is in neither the held point (33) nor the good file (11), so reading 33
    // afterwards proves a return to the held point.
    ctx_->script.UserMemory[0] = 99;
    EXPECT_EQ(AdvSaveLoad(ctx_, 5), 0);
    EXPECT_TRUE(Logged("load error [", 0));
    EXPECT_TRUE(Logged("snapshot block", 0)) << "the reason is told";
    EXPECT_EQ(ctx_->script.UserMemory[0], 33) << "back at the held save point";
    EXPECT_EQ(ctx_->script.runner.dwPc, Label("later"));
    EXPECT_EQ(WordAt(Held(), 0x100C), Label("later"));
    EXPECT_EQ(Held().size(), held.size());
  }
  // A missing file: told, and back to the held point as well.
  ::unlink(Slot(5).c_str());
  ctx_->script.UserMemory[0] = 99;
  EXPECT_EQ(AdvSaveLoad(ctx_, 5), 0);
  EXPECT_EQ(ctx_->script.UserMemory[0], 33);
  ExpectError("error : load file no [1001]");
  // Number 1000 means the previous snapshot, so 1001 is the first one refused as a number.
  EXPECT_EQ(AdvSaveLoad(ctx_, 1001), 0);
  ExpectError("load error");
  EXPECT_EQ(AdvSaveLoad(ctx_, 1000), 0) << "no previous snapshot is kept";
  EXPECT_EQ(ctx_->script.UserMemory[0], 33);

  // The refusals must not have harmed the loader's state: the good slot still brings back 11 at
  // `saved`.
  ASSERT_EQ(AdvSaveLoad(ctx_, 3), 1);
  EXPECT_EQ(ctx_->script.UserMemory[0], 11);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("saved"));
}

// No save point was taken, so there is nothing to return to after the failure. The script simply
// runs its next lines and user[1] becomes 2.
TEST_F(SaveFileTest, ALoadFailingBeforeAnySnapshotOnlyLogsAndTheScriptGoesOn) {
  Assemble(R"(
.start main
main:
    mov user[r0], 1
    call load(4)
    mov r7, 1
    mov user[r7], 2
)");
  ExpectError("load error [");
  AdvScriptRun(ctx_);
  EXPECT_EQ(ctx_->script.UserMemory[0], 1);
  EXPECT_EQ(ctx_->script.UserMemory[1], 2);
  EXPECT_EQ(ctx_->saveContext.bSavePointHeld, 0u);
}

}  // namespace
}  // namespace save_files_test
