// The demo played with examples/demo/input/settings.txt: the title's Settings button opens the
// settings screen, the BGM knob is dragged from 20 % to 80 %, the effect knob from half to a quarter
// (its click plays when it is let go), the skip-unread toggle goes On and Back closes the screen. No error is logged on the way (the fixture fails on one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/sound_state.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/graphic_data.h"
#include "save/save_point.h"
#include "tests/frame/demo_replay_fixture.h"
#include "tools/sasm/sasm.h"
#include "text/button_state.h"
#include "text/message_window_state.h"
#include "text/select.h"
#include "vel/file/file_control.h"

namespace buttons_test {
namespace {

using frame_test::DemoReplay;

class DemoSettings : public DemoReplay {
 protected:
  DemoSettings() : DemoReplay("settings.txt") {}
};

TEST_F(DemoSettings, InputFileDragsTheVolumeFlipsTheToggleAndGoesBack) {
  Assemble();
  const ButtonGroup& screen = ctx()->buttonManager.Group[6];
  int opened = 0, closed = 0, volumeAtOpen = -1, seAtOpen = -1, knobMoves = 0, lastKnob = -1;
  uint32_t toggle = 0;
  bool clicked = false;  // an effect channel held a sound while the screen was open
  for (int frame = 1; frame <= 600 && !closed; ++frame) {
    Step();
    if (screen.bInit && !opened) {
      opened = frame;
      volumeAtOpen = ctx()->soundState.nVolume[kVolBgm] / 100;
      seAtOpen = ctx()->soundState.nVolume[kVolSe0] / 100;
    }
    if (!opened) continue;
    if (screen.bInit) {
      toggle = screen.nToggle;
      for (const SeChannel& c : ctx()->soundState.seChannels) clicked = clicked || c.hSound != 0;
      if (const GraphObject* knob = screen.Entry[0].lpObject) {
        if (knob->a.nLinkPos[0] != lastKnob) ++knobMoves;
        lastKnob = knob->a.nLinkPos[0];
      }
    } else {
      closed = frame;
    }
  }
  ASSERT_GT(opened, 0) << "the Settings button did not open the screen";
  ASSERT_GT(closed, opened) << "Back did not close it";
  EXPECT_EQ(volumeAtOpen, 20);
  EXPECT_GE(knobMoves, 10) << "the knob followed the mouse";
  EXPECT_GE(lastKnob, 310);
  const int volume = ctx()->soundState.nVolume[kVolBgm] / 100;  // bgm_get_volume
  EXPECT_GE(volume, 78);
  EXPECT_LE(volume, 82);
  EXPECT_EQ(seAtOpen, 50);
  const int se = ctx()->soundState.nVolume[kVolSe0] / 100;  // se_get_volume(0)
  EXPECT_GE(se, 23);
  EXPECT_LE(se, 27);
  EXPECT_TRUE(clicked) << "the effect knob's click did not play";
  EXPECT_EQ(toggle, 1u);
  EXPECT_EQ(MessageWindowSettings(ctx())->bSkipUnread, 1);  // skip_unread_is
  EXPECT_TRUE(Logged("btn_set_toggle  6, 3, 1", 10));
}

}  // namespace
}  // namespace buttons_test
