// set_save_mark and clear_save_mark: the mark words, the save point at the next instruction
// (not under the lock), the history save written either way; and the mosaic query.
#include <gtest/gtest.h>

#include "engine/library/platform_query_commands.h"
#include "save/history_save.h"
#include "tests/save_files/save_files_fixture.h"

namespace save_files_test {
namespace {

constexpr const char* kMarkScript = R"(
.start main
main:
    call set_load_after_process(-1)
    mov user[r0], 11
    call save_point(0)
first:
    mov user[r0], 22
    call set_save_mark
marked:
    mov user[r0], 33
    goto done
done:
)";

class SaveMarkTest : public SaveFileTest {
 protected:
  void Play(bool face_buttons, bool locked) {
    ctx_->words.bFaceBtnEnable = face_buttons ? 1 : 0;
    Assemble(kMarkScript);
    ctx_->words.dwSaveMarkWords[0] = ctx_->words.dwSaveMarkWords[1] = 0xAAAA;
    if (locked) {
      // Run to `first` (the save point there is taken), then lock.
      ctx_->script.runner.dwPc = Label("first");
      ASSERT_EQ(AdvSavePointTake(ctx_, Label("first")), 1);
      ctx_->saveContext.bSavePointLock = 1;
    }
    AdvScriptRun(ctx_);
    ASSERT_EQ(ctx_->script.UserMemory[0], 33);
  }
  uint32_t HeldPc() { return save_test::WordAt(Held(), 0x100C); }
};

TEST_F(SaveMarkTest, TheMarkAndTheSavePointAreTheNextInstruction) {
  Play(false, false);
  EXPECT_EQ(ctx_->words.dwSaveMark, Label("marked"));
  EXPECT_EQ(ctx_->words.dwSaveMarkWords[0], 0u);
  EXPECT_EQ(ctx_->words.dwSaveMarkWords[1], 0u);
  EXPECT_EQ(ctx_->saveContext.dwSavePointPc, Label("marked"));
  EXPECT_EQ(HeldPc(), Label("marked"));
  EXPECT_TRUE(Listing().empty()) << "no history save with face buttons off";
}

TEST_F(SaveMarkTest, UnderTheLockOnlyTheMarkMovesButTheHistorySaveIsWritten) {
  ctx_->script.SystemMemory[kSystemWordHistoryCounter] = 0x20;
  Play(true, true);
  EXPECT_EQ(ctx_->saveContext.dwSavePointPc, Label("first")) << "no save point under the lock";
  EXPECT_EQ(HeldPc(), Label("first"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"hist00000021.dat"}));
  EXPECT_EQ(FileBytes(dir_ + "/hist00000021.dat"), Held()) << "the save point held before the lock";
  // The history save makes its number the mark, as at every scene start.
  EXPECT_EQ(ctx_->words.dwSaveMark, 0x21u);
  EXPECT_EQ(ctx_->words.dwSaveMarkWords[0], 0u);
}

TEST_F(SaveMarkTest, WithFaceButtonsTheHistorySaveHoldsTheMarkedPoint) {
  Play(true, false);
  ASSERT_EQ(Listing(), (std::vector<std::string>{"hist00000001.dat"}));
  EXPECT_EQ(save_test::WordAt(FileBytes(dir_ + "/hist00000001.dat"), 0x100C), Label("marked"));
}

TEST_F(SaveMarkTest, ClearSaveMarkZeroesTheThreeWords) {
  ctx_->words.dwSaveMark = 5;
  ctx_->words.dwSaveMarkWords[0] = 6;
  ctx_->words.dwSaveMarkWords[1] = 7;
  EXPECT_EQ(AdvCmdClearSaveMark(ctx_), 1);
  EXPECT_EQ(ctx_->words.dwSaveMark, 0u);
  EXPECT_EQ(ctx_->words.dwSaveMarkWords[0], 0u);
  EXPECT_EQ(ctx_->words.dwSaveMarkWords[1], 0u);
}

TEST_F(SaveMarkTest, ThumbnailMosaicIsTheSettingOrTheSwitch) {
  for (int all = 0; all < 2; ++all)
    for (int mosaic = 0; mosaic < 2; ++mosaic) {
      root_->settings.bAllMosaicThumbnails = all;
      ctx_->saveContext.bMosaic = static_cast<uint32_t>(mosaic);
      EXPECT_EQ(Cmd(AdvCmdIsThumbnailMosaic, {}), all | mosaic) << all << mosaic;
    }
  root_->settings.bAllMosaicThumbnails = 0;
  ctx_->saveContext.bMosaic = 0;
}

}  // namespace
}  // namespace save_files_test
