// History saves: names and numbers, files as the held snapshot, the counter raised past what a
// crash left, history_load's refusals that change nothing, and the reads of a history save.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio/bgm_commands.h"
#include "audio/sound_frame.h"
#include "engine/script/history_skip.h"
#include "save/history_save.h"
#include "tests/save_files/save_files_fixture.h"
#include "tests/support/wav_fixture.h"
#include "vel/file/file_control.h"
#include "vel/headless/control.h"

namespace save_files_test {
namespace {

using save_test::WordAt;

// hist 1 holds user[0] = 11 at `first`, hist 2 user[0] = 22 at `second`.
constexpr const char* kHistScript = R"(
.start main
main:
    call set_load_after_process(routine)
    mov user[r0], 11
    call save_point(0)
first:
    call history_save
    mov user[r0], 22
    call save_point(0)
second:
    call history_save
    mov user[r0], 33
    goto done
routine:
    add temp[r0], 1
    ret
done:
)";

// Tests here drive the real history_save and history_load commands, mostly through kHistScript.
// System word 511 counts the highest history number used and word 509 holds the current one. Both
// are checked after a save or a load.
class HistorySaveTest : public SaveFileTest {
 protected:
  void SetUp() override {
    SaveFileTest::SetUp();
    // Without this flag history_save writes no file and counts nothing, so the fixture turns it on
    // and the test of the off state clears it again.
    ctx_->words.bFaceBtnEnable = 1;
  }
  // The number is printed as eight lowercase hex digits, so Hist(0xb) ends in /hist0000000b.dat.
  // Tests must pass numbers, not decimal-looking text.
  std::string Hist(uint32_t n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/hist%08x.dat", n);
    return dir_ + name;
  }
  // Casting to unsigned lets the words be compared with literals such as 0xbu without mixing
  // signs.
  uint32_t Sys(int i) { return static_cast<uint32_t>(ctx_->script.SystemMemory[i]); }
  // A failed ASSERT leaves this helper but not the test that called it. The value 33 is set after
  // both history_save calls, so reaching it shows that the script ran through both.
  void Play() {
    Assemble(kHistScript);
    AdvScriptRun(ctx_);
    ASSERT_EQ(ctx_->script.UserMemory[0], 33);
  }
};

TEST_F(HistorySaveTest, TwoSavesGiveConsecutiveLowercaseNamesHoldingTheHeldSnapshot) {
  // Starting from 9 makes both new names end in a letter digit, which is what shows the hex case.
  ctx_->script.SystemMemory[511] = 0x9;  // the next two are 0000000a and 0000000b
  std::snprintf(ctx_->saveContext.szSaveText, kSaveTextBytes, "the save text");
  Play();
  // The whole folder is compared, so a temporary file left behind by a save would fail here too.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"hist0000000a.dat", "hist0000000b.dat"}));
  EXPECT_EQ(Sys(511), 0xbu);
  EXPECT_EQ(Sys(509), 0xbu);
  // The save mark follows the counter: after the second save all three words hold 0xb.
  EXPECT_EQ(ctx_->words.dwSaveMark, 0xbu);
  EXPECT_TRUE(Logged("history_save " + std::string(SaveFolderPath) + "\\hist0000000b.dat", 10));
  const std::vector<uint8_t> file = FileBytes(Hist(0xb));
  // No save point is taken after `second`, so the snapshot still held when the script ends is the
  // one the second file was written from.
  EXPECT_EQ(file, Held()) << "the held snapshot, with this moment's thumbnail and save text";
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 8), "the save text");
  // Offset 0x100C holds the script position. The first file must keep `first` although a later
  // point replaced it as the held one.
  EXPECT_EQ(WordAt(FileBytes(Hist(0xa)), 0x100C), Label("first"));
}

TEST_F(HistorySaveTest, NothingIsWrittenWithFaceButtonsOffOrWithoutAHeldSavePoint) {
  ctx_->words.bFaceBtnEnable = 0;
  Play();
  EXPECT_TRUE(Listing().empty());
  EXPECT_EQ(Sys(511), 0u);
  EXPECT_EQ(Sys(509), 0u);

  // With the buttons on again, a missing save point is the one reason left for history_save to
  // refuse.
  ctx_->words.bFaceBtnEnable = 1;
  // The lock comes before save_point(0), so that call takes nothing and history_save finds no
  // point to write.
  Assemble(R"(
.start main
main:
    call save_point_lock(1)
    call save_point(0)
    call history_save
)");
  // Play ran save points of its own. The reset and the zero cursor, which is the snapshot's
  // length, make sure none of them can serve the second script.
  AdvSaveContextReset(ctx_);
  ctx_->saveContext.dwCursor = 0;
  AdvScriptRun(ctx_);
  EXPECT_TRUE(Listing().empty());
  EXPECT_EQ(Sys(511), 0u) << "nothing counted";
  EXPECT_TRUE(Logged("history_save : no save point held", 16));
}

TEST_F(HistorySaveTest, AStaleCounterIsRaisedAtInitAndExistingFilesAreNeverReplaced) {
  Play();  // hist 1 and 2
  const std::vector<uint8_t> one = FileBytes(Hist(1));
  // Copies of a good file under 3 to 5 stand for saves made after the counter was last stored.
  for (uint32_t n = 3; n <= 5; ++n) FilePut(Hist(n), one);
  FilePut(dir_ + "/hist00000006.dat.tmp-999999", {1, 2, 3});  // a writer long gone
  // The suffix of a temporary name is a process id. The parent of this test is still running, so
  // its id marks a write in progress, while 999999 stands for a writer that has gone.
  const std::string live = dir_ + "/hist00000009.dat.tmp-" + std::to_string(::getppid());
  FilePut(live, {4});  // a running process's write in progress stays
  FilePut(dir_ + "/save001.dat.tmp-999999", {1, 2, 3});  // not a history write: left alone
  // The name has no hex number in it and must not disturb the search for the highest one.
  FilePut(dir_ + "/histXYZ.dat", {1});
  std::vector<std::vector<uint8_t>> before;
  for (uint32_t n = 1; n <= 5; ++n) before.push_back(FileBytes(Hist(n)));
  // A restart whose system.dat says 2, as after a crash.
  ctx_->script.SystemMemory[511] = 2;
  // The highest finished file is hist 5, so 2 becomes 5. The temporaries numbered 6 and 9 do not
  // count, or the result would be higher.
  AdvHistoryCounterRaise(ctx_);
  EXPECT_EQ(Sys(511), 5u);
  EXPECT_TRUE(Logged("history counter raised from 2 to 5", 16));
  EXPECT_FALSE(Exists(dir_ + "/hist00000006.dat.tmp-999999"));
  EXPECT_TRUE(Exists(dir_ + "/save001.dat.tmp-999999"));
  EXPECT_TRUE(Exists(live));
  ::unlink(live.c_str());
  ClearLogs();
  // A new point is taken after the raise so that the snapshot stores the counter 5. The point held
  // since Play was taken when just one history save had been counted.
  AdvSavePointTake(ctx_, Label("second"));
  AdvHistorySave(ctx_);
  ASSERT_TRUE(Exists(Hist(6)));
  for (uint32_t n = 1; n <= 5; ++n) EXPECT_EQ(FileBytes(Hist(n)), before[n - 1]) << n;
  // The load has to succeed before the restored words mean anything: the file gives counter 5, and
  // 5 + 1 makes the current number 6.
  ASSERT_EQ(AdvHistoryLoad(ctx_, 6), 1);
  EXPECT_EQ(ctx_->words.dwRestoredHistoryCounter, 5u) << "block 5 holds the raised counter";
  EXPECT_EQ(Sys(509), 6u) << "loading hist 6 makes the current number 6";

  // A file that appeared under the next number is stepped past.
  FilePut(Hist(7), one);
  // Number 7 is taken, so the save goes to hist 8 and word 511 follows to 8. The bytes of hist 7
  // must stay as they were put.
  AdvHistorySave(ctx_);
  EXPECT_EQ(FileBytes(Hist(7)), one);
  EXPECT_TRUE(Exists(Hist(8)));
  EXPECT_EQ(Sys(511), 8u);
}

TEST_F(HistorySaveTest, HistoryLoadRestoresWithoutTheLoadAfterRoutineAndKeepsAnArmedSkip) {
  Play();
  ctx_->script.TempMemory[0] = 0;
  // The skip is armed with a target before the load, because a successful load keeps both words
  // while a refused one clears the skip.
  ctx_->words.dwHistorySkip = 1;
  ctx_->words.dwHistorySkipTarget = Label("second");
  EXPECT_EQ(Cmd(AdvCmdIsHistorySave, {1}), 1);
  EXPECT_EQ(Cmd(AdvCmdIsHistorySave, {9}), 0);
  // The command gives -1 for a restored save and 0 for a refused one.
  EXPECT_EQ(Cmd(AdvCmdHistoryLoad, {1}), -1);
  EXPECT_EQ(ctx_->script.UserMemory[0], 11);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("first"));
  EXPECT_EQ(ctx_->script.runner.bYield, 1u);
  // A routine to run would show as an entry on the call stack, as it does at the end of a skip
  // with a backlog jump.
  EXPECT_EQ(CallDepth(), 0) << "the load-after routine does not run";
  EXPECT_EQ(Sys(509), 1u) << "counter 0 in the file, + 1";
  EXPECT_EQ(ctx_->words.dwHistorySkip, 1u);
  EXPECT_EQ(ctx_->words.dwHistorySkipTarget, Label("second"));
  EXPECT_EQ(ctx_->buttonManager.dwInvalidTime, 100u);
  EXPECT_EQ(WordAt(Held(), 0x100C), Label("first")) << "held again";
  EXPECT_TRUE(Logged("history_load ok [", 10));

  // Locked: the restored point itself stays held.
  ctx_->saveContext.bSavePointLock = 1;
  ctx_->words.dwHistorySkip = 0;
  EXPECT_EQ(Cmd(AdvCmdHistoryLoad, {2}), -1);
  // The lock stops save_point from taking a point, but not a load from holding the one it
  // restored: the held position moves from `first` to `second`.
  EXPECT_EQ(WordAt(Held(), 0x100C), Label("second"));
  EXPECT_EQ(ctx_->saveContext.bSavePointHeld, 1u);
}

TEST_F(HistorySaveTest, AMissingOrDamagedHistorySaveChangesNothingButClearsAnArmedSkip) {
  Play();
  const std::vector<uint8_t> good = FileBytes(Hist(2));
  // Each case uses a number that Play did not write, so hist 1 and hist 2 stay good throughout.
  struct Case {
    const char* name;
    uint32_t n;
    std::vector<uint8_t> bytes;  // empty: no file
    const char* line;
  };
  std::vector<uint8_t> extra = good;
  extra.push_back(0);
  std::vector<uint8_t> thumb = good;
  // The word at 0x101C is the thumbnail's byte count. Adding 4 breaks its match with width x
  // height x 4 while the file's length stays right.
  save_test::PutWord(thumb, 0x101C, WordAt(thumb, 0x101C) + 4);
  const Case cases[] = {
      {"missing", 9, {}, "- path not enough length or not found"},
      {"cut at 100", 3, std::vector<uint8_t>(good.begin(), good.begin() + 100), "load error ["},
      {"cut halfway", 4, std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "load error ["},
      {"one byte extra", 5, extra, "load error ["},
      {"N not w x h x 4", 6, thumb, "load error ["},
  };
  ExpectError("history_load [");
  ExpectError("load error [");
  ExpectError("snapshot block");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) FilePut(Hist(c.n), c.bytes);
    ctx_->words.dwHistorySkip = 1;
    ctx_->words.dwHistorySkipTarget = 0x1234;
    // Cleared first, so that a yield requested by a refused load would show up in the comparison
    // below.
    ctx_->script.runner.bYield = 0;
    auto* snap = new EngineContext;
    // A raw copy takes the padding along with the members, which the memcmp over the whole context
    // depends on.
    std::memcpy(snap, ctx_, sizeof *snap);
    // The copy becomes the expected state. It differs from the present one in the skip flag alone,
    // so the target 0x1234 has to survive the refusal.
    snap->words.dwHistorySkip = 0;
    ClearLogs();
    EXPECT_EQ(Cmd(AdvCmdHistoryLoad, {static_cast<int32_t>(c.n)}), 0);
    EXPECT_TRUE(Logged(c.line, 0));
    EXPECT_TRUE(Logged("the history skip is cancelled", 16));
    // The command's own argument and result slots.
    std::memcpy(snap->script.IntStack, ctx_->script.IntStack, sizeof snap->script.IntStack);
    // Cmd presets register 5 and the handler writes its result there. These slots change through
    // the call itself, so they are taken over before comparing.
    snap->script.RegisterFile[5] = ctx_->script.RegisterFile[5];
    snap->script.nResultIndex = ctx_->script.nResultIndex;
    snap->script.dwScratch = ctx_->script.dwScratch;
    EXPECT_EQ(std::memcmp(snap, ctx_, sizeof *snap), 0) << "the context is as it was, the skip cleared";
    delete snap;
    if (!c.bytes.empty()) {
      EXPECT_EQ(FileBytes(Hist(c.n)), c.bytes) << "the file is left as it is";
    }
  }
}

TEST_F(HistorySaveTest, HistsaveGetUsermemoryReadsThroughTheCheckedReader) {
  Play();
  EXPECT_EQ(Cmd(AdvCmdHistsaveGetUsermemory, {2, 0}), 22);
  EXPECT_TRUE(Logged("[22] histsave_get_usermemory", 10));
  // The value is what Cmd put in the result register beforehand. Finding it again shows that the
  // handler wrote no result, although it still returned 1.
  EXPECT_EQ(Cmd(AdvCmdHistsaveGetUsermemory, {9, 0}), 0x7E7E7E7E) << "missing: no result";
  EXPECT_TRUE(Logged("No SaveData. Therefore disregards", 10));
  std::vector<uint8_t> cut = FileBytes(Hist(2));
  // This leaves the head of 0x1024 bytes and 8 bytes after it, too short for the user words behind
  // the thumbnail.
  cut.resize(0x1024 + 8);
  FilePut(Hist(3), cut);
  ExpectError("damaged");
  EXPECT_EQ(Cmd(AdvCmdHistsaveGetUsermemory, {3, 0}), 0x7E7E7E7E) << "damaged: no result";
}

TEST_F(HistorySaveTest, TheSkipEndWithABacklogJumpRestoresThereAndRunsTheJumpRoutine) {
  Assemble(R"(
.start main
main:
    call set_load_after_process(-1)
    mov user[r0], 11
    call save_point(0)
line:
    mov user[r0], 22
    goto done
jump:
    ret
done:
)");
  AdvScriptRun(ctx_);
  // The backlog keeps an offset from the start of the code, while labels are absolute positions,
  // hence the subtraction.
  ctx_->historyLog.view.dwFaceCallOffset = Label("jump") - kScriptCodeBase;
  ctx_->words.dwHistorySkip = 1;
  ctx_->script.runner.dwPc = Label("line");
  // Any size other than 0 counts as a kept previous snapshot. The skip's end must set it back to
  // 0.
  ctx_->saveContext.dwPrevRawSize = 8;
  AdvHistorySkipEnd(ctx_);
  EXPECT_EQ(ctx_->saveContext.dwPrevRawSize, 0u);
  EXPECT_EQ(ctx_->words.dwHistorySkip, 0u);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("jump"));
  // The entry is read next, so it must exist. It returns to `line`, which means the jump routine's
  // `ret` goes on from the restored position.
  ASSERT_EQ(CallDepth(), 1);
  EXPECT_EQ(CallEntry(0)->dwOffset, Label("line"));
  EXPECT_EQ(ctx_->saveContext.bSavePointHeld, 1u);
  EXPECT_EQ(WordAt(Held(), 0x100C), Label("line"));
  EXPECT_TRUE(Logged("force run_no_wait", 10));
}

// A game folder with one music file, the sound on at full volume and the recording output, so
// what a history load leaves playing can be heard.
class HistoryBgmTest : public HistorySaveTest {
 protected:
  void SetUp() override {
    VelHeadlessSoundRecord(1);
    HistorySaveTest::SetUp();
    game_ = sorvane_test::MakeTempDir("history_bgm");
    std::filesystem::create_directories(game_ + "/data");
    FilePut(game_ + "/data/BGMA.wav", sorvane_test::QuarterWav(48000 * 4));
    VelFileSetProgramFolder(game_.c_str());
    VelSystemPathSet("data");
    SoundState& s = ctx_->soundState;
    // Every sound type is on and loud, so a silent Peak can be put down to the music not playing.
    for (int i = 0; i < kVolCount; ++i) {
      s.nVolume[i] = 10000;
      s.bSoundOn[i] = 1;
    }
    VelSoundSetVolume(10000, kSoundTypeBgm);  // as the settings apply it at start
  }
  // The music is released while the engine context still exists. The base class takes that down
  // afterwards.
  void TearDown() override {
    AdvBgmReleaseAll(ctx_);
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    HistorySaveTest::TearDown();
    VelHeadlessSoundRecord(0);
  }
  // The context receives a bare pointer into images_.vFile, which stays the owner. Assembling
  // again may move that list, so the pointer has to be set anew after each Assemble.
  void AssembleWithFiles(const std::string& src) {
    Assemble(src);
    ctx_->dataLists.lpFileList = images_.vFile.data();
    ctx_->dataLists.dwFileListSize = static_cast<uint32_t>(images_.vFile.size());
  }
  // The loudest sample mixed over the next `ms`.
  float Peak(uint32_t ms) {
    VelHeadlessSoundRecord(1);  // drops what was kept
    VelHeadlessSoundRender(ms);
    uint32_t n = 0;
    const float* f = VelHeadlessSoundFrames(&n);
    float peak = 0;
    // A frame holds two floats, left and right, hence 2 * n. With no frames the peak stays exactly
    // 0.
    for (uint32_t i = 0; i < 2 * n; ++i) peak = std::max(peak, std::fabs(f[i]));
    return peak;
  }
  std::string game_;
};

TEST_F(HistoryBgmTest, TheMusicPlayingAtTheSaveComesBackSilentUntilBgmPlay) {
  AssembleWithFiles(R"(
.file unused "!"
.file bgm "BGMA"
.start main
main:
    call save_point(0)
    call history_save
    mov user[r0], 1
)");
  const int32_t bgm = static_cast<int32_t>(LabelNumber("bgm"));  // file 0 means none
  Cmd(AdvCmdBgmPlay, {-1, bgm, 1, 0, 0, 0, 0});
  // Sound is proved before the save, so the silence after the load cannot come from a broken
  // setup.
  EXPECT_GT(Peak(100), 0.1f) << "the music plays at the save";
  AdvScriptRun(ctx_);
  ASSERT_EQ(ctx_->script.UserMemory[0], 1);
  ASSERT_TRUE(Exists(Hist(1)));

  ASSERT_EQ(Cmd(AdvCmdHistoryLoad, {1}), -1);
  const BgmChannel& c = ctx_->soundState.bgmChannels[0];
  // The handle is used by the next checks, so an unopened channel ends the test here.
  ASSERT_NE(c.hSound, 0u) << "the music is opened again";
  EXPECT_EQ(c.dwFileId, static_cast<uint32_t>(bgm));
  EXPECT_EQ(VelSoundPlayIs(c.hSound), 0);
  EXPECT_EQ(Peak(500), 0.0f) << "silent after a history load";

  // The script's own bgm_play of the same music starts it.
  Cmd(AdvCmdBgmPlay, {-1, bgm, 1, 0, 0, 0, 0});
  EXPECT_GT(Peak(100), 0.1f) << "bgm_play starts it";
}

}  // namespace
}  // namespace save_files_test
