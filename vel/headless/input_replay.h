// VEL_INPUT=<file>: a headless program run replays scripted input, one event per line:
//   <frame> move X Y | down KEY | up KEY | click X Y | wheel N
// Frames count from 1 (the first frame the program runs); X, Y are base-screen pixels; KEY is
// esc, enter, space, ctrl, shift, alt, backspace, up, down, left, right, f1..f12, lbutton,
// rbutton or mbutton; a click is a move with a left press and release in that frame; wheel N is
// positive toward the user. '#' starts a comment. A line that does not parse is reported once
// and skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <vel/api.h>

namespace vel::input_replay {

struct Event {
  uint32_t frame;
  enum Kind { kMove, kDown, kUp, kClick, kWheel } kind;
  uint32_t bits;
  int x, y;
};

// Exported for the tests. Parses a script; bad lines are appended to `errors` as "line N: text".
VEL_API std::vector<Event> Parse(const std::string& text, std::vector<std::string>* errors);
// The key bit of a name, 0 for an unknown one.
VEL_API uint32_t KeyBits(const std::string& name);

}  // namespace vel::input_replay
