// The message-box answer rules shared by every front end: which button a box "clicks" when no
// person can (headless runs and tests), and how a box reads on a terminal.
#pragma once

#include <string>

namespace platform {

// The answer of a box with button_count buttons when it cannot be shown: the test's answer when
// set (>= 0 and in range), else VEL_BOX_ANSWER ("yes" = the first button, "no" = the second),
// else the box's default button.
int BoxAnswerChoose(int test_answer, const char* env_answer, int default_button, int button_count);

// The text a box leaves on stderr when it cannot be shown (UTF-8 in, one block out).
std::string BoxTerminalText(const std::string& caption_utf8, const std::string& text_utf8);

}  // namespace platform
