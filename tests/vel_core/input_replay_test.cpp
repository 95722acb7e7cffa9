// The VEL_INPUT replay scripts of headless program runs.
#include <gtest/gtest.h>

#include <vel/core.h>
#include "vel/headless/input_replay.h"

namespace {

using vel::input_replay::Event;

// Feeds a replay script to the parser as one string and checks the events, the error list and the
// key-name lookup behind the down and up lines. Unreadable lines are collected as errors and
// parsing goes on, so 14 lines give seven events and five errors.
TEST(InputReplay, ParsesEveryEventKindAndSkipsWhatItCannotRead) {
  const char* text =
      "# title\n"
      "60 move 640 452\n"
      "110 click 640 452   # Start\n"
      "\n"
      "120 down ctrl\n"
      "121 up CTRL\n"
      "130 wheel -3\n"
      "140 down f12\n"
      "141 down rbutton\n"
      "0 move 1 1\n"       // frames count from 1
      "150 down meta\n"    // no such key
      "151 jump 1 2\n"     // no such event
      "152 move 5\n"       // cut short
      "153 wheel 1 2\n";   // one word too many
  std::vector<std::string> errors;
  std::vector<Event> e = vel::input_replay::Parse(text, &errors);
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0].frame, 60u);
  EXPECT_EQ(e[0].kind, Event::kMove);
  EXPECT_EQ(e[0].x, 640);
  EXPECT_EQ(e[0].y, 452);
  EXPECT_EQ(e[1].kind, Event::kClick);
  EXPECT_EQ(e[2].kind, Event::kDown);
  EXPECT_EQ(e[2].bits, static_cast<uint32_t>(VEL_KEY_CTRL));
  EXPECT_EQ(e[3].kind, Event::kUp);
  EXPECT_EQ(e[3].bits, static_cast<uint32_t>(VEL_KEY_CTRL));
  EXPECT_EQ(e[4].kind, Event::kWheel);
  EXPECT_EQ(e[4].x, -3);
  // The function keys take consecutive bits from F1 upwards, so f12 is F1 shifted by 12 - 1 = 11.
  EXPECT_EQ(e[5].bits, static_cast<uint32_t>(VEL_KEY_F1) << 11);
  EXPECT_EQ(e[6].bits, static_cast<uint32_t>(VEL_KEY_MOUSE_RIGHT));
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0], "line 10: 0 move 1 1");
  EXPECT_EQ(errors[4], "line 14: 153 wheel 1 2");
}

TEST(InputReplay, KeyNames) {
  EXPECT_EQ(vel::input_replay::KeyBits("Enter"), static_cast<uint32_t>(VEL_KEY_ENTER));
  EXPECT_EQ(vel::input_replay::KeyBits("lbutton"), static_cast<uint32_t>(VEL_KEY_MOUSE_LEFT));
  EXPECT_EQ(vel::input_replay::KeyBits("f1"), static_cast<uint32_t>(VEL_KEY_F1));
  // A number outside 1 to 12, or none, gives 0 and not a shifted bit.
  EXPECT_EQ(vel::input_replay::KeyBits("f13"), 0u);
  EXPECT_EQ(vel::input_replay::KeyBits("f0"), 0u);
  EXPECT_EQ(vel::input_replay::KeyBits("f"), 0u);
}

}  // namespace
