// The demo played with examples/demo/input/libfiles.txt: the title's Gallery shows the pictures
// of the scenes seen with their captions from gallery.dat, the opening option is switched into
// DEMO.INI, Back closes the gallery and Readme asks for readme.html beside the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/startup/startup_globals.h"
#include "engine/system/system_data.h"
#include "tests/frame/demo_replay_fixture.h"
#include "tests/library/library_fixture.h"

namespace {

using frame_test::DemoReplay;

class DemoGallery : public DemoReplay {
 protected:
  DemoGallery() : DemoReplay("libfiles.txt") {}
  void SetUp() override {
    DemoReplay::SetUp();
    AdvStrCopy(ProgramFolder, kAdvPathMax, library_test::Cp932Backslash(SORVANE_BUILD_DIR).c_str());
    records_.hAccessNameList = VelListCreate();
    records_.lpAccessTable = table_;
    records_.dwAccessTableSize = sizeof table_;
    AdvSystemFilesBind(&records_);
  }
  void TearDown() override {
    AdvSystemFilesBind(nullptr);
    VelListRelease(records_.hAccessNameList);
    ProgramFolder[0] = 0;
    DemoReplay::TearDown();
  }
  SystemFileRecords records_{};
  uint8_t table_[1024] = {};
};

TEST_F(DemoGallery, TheGalleryLightsTheSeenSceneAndTheOptionsAreKept) {
  Assemble();
  // Scene 1 was seen in an earlier play (and is new); the branches were not.
  const int32_t day = static_cast<int32_t>(h->Symbol("libfiles_day"));
  AdvAccessSet(day);
  const ButtonGroup& gallery = ctx()->buttonManager.Group[10];
  int opened = 0, closed = 0, asked = 0;
  for (int frame = 1; frame <= 900 && !asked; ++frame) {
    Step();
    if (gallery.bInit && !opened) opened = frame;
    if (opened && !gallery.bInit && !closed) closed = frame;
    if (closed && Logged("app_exec  README.HTML", 10)) asked = frame;
  }
  ASSERT_GT(opened, 0) << "the Gallery button did not open the gallery";
  ASSERT_GT(closed, opened) << "Back did not close it";
  ASSERT_GT(asked, closed) << "the Readme button was not clicked";
  // The caption of the lit picture came from gallery.dat; "NEW" was shown once and cleared.
  bool caption = false;
  for (int i = 0; i < kStringSlotCount; ++i)
    caption = caption || std::strcmp(ctx()->stringVariables.szSlots[i], "丘の道") == 0;
  EXPECT_TRUE(caption);
  EXPECT_EQ(AdvAccessGet(day), 1);
  EXPECT_EQ(AdvAccessGet(static_cast<int32_t>(h->Symbol("libfiles_cafe"))), 0);
  // The option was switched off and written; the run never starts a browser.
  EXPECT_EQ(library_test::ReadBytes(save_dir_ + "/DEMO.INI"), "[Options]\r\nShowOpening=0\r\n");
  EXPECT_TRUE(Logged("headless, not started: xdg-open " + std::string(SORVANE_BUILD_DIR) + "/readme.html", 16));
}

}  // namespace
