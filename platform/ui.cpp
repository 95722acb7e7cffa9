/*
 * Picks a box's answer by falling through test answer, environment and default button, and formats
 * its terminal line.
 */
#include "platform/ui.h"

#include <cstring>

namespace platform {

int BoxAnswerChoose(int test_answer, const char* env_answer, int default_button, int button_count) {
  // With at least one button, the final fallback 0 is a valid answer.
  if (button_count < 1) button_count = 1;
  auto in_range = [&](int b) { return b >= 0 && b < button_count; };
  if (in_range(test_answer)) return test_answer;
  if (env_answer != nullptr) {
    if (std::strcmp(env_answer, "yes") == 0) return 0;
    // On a one-button box "no" has no button to name and falls through to the default.
    if (std::strcmp(env_answer, "no") == 0 && button_count > 1) return 1;
  }
  return in_range(default_button) ? default_button : 0;
}

std::string BoxTerminalText(const std::string& caption_utf8, const std::string& text_utf8) {
  return "[" + caption_utf8 + "] " + text_utf8 + "\n";
}

}  // namespace platform
