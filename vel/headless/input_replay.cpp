// Parsing of the VEL_INPUT replay scripts of headless program runs.
#include "vel/headless/input_replay.h"

#include <cctype>
#include <sstream>

#include <vel/core.h>

namespace vel::input_replay {

uint32_t KeyBits(const std::string& name) {
  static const struct {
    const char* name;
    uint32_t bits;
  } kKeys[] = {
      {"esc", VEL_KEY_ESC},         {"enter", VEL_KEY_ENTER}, {"space", VEL_KEY_SPACE},
      {"ctrl", VEL_KEY_CTRL},       {"shift", VEL_KEY_SHIFT}, {"alt", VEL_KEY_ALT},
      {"backspace", VEL_KEY_BACKSPACE}, {"up", VEL_KEY_UP},   {"down", VEL_KEY_DOWN},
      {"left", VEL_KEY_LEFT},       {"right", VEL_KEY_RIGHT}, {"lbutton", VEL_KEY_MOUSE_LEFT},
      {"rbutton", VEL_KEY_MOUSE_RIGHT}, {"mbutton", VEL_KEY_MOUSE_MIDDLE},
  };
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& k : kKeys)
    if (lower == k.name) return k.bits;
  if (lower.size() >= 2 && lower[0] == 'f') {
    int n = 0;
    for (size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(lower[i])) || n > 12) return 0;
      n = n * 10 + (lower[i] - '0');
    }
    if (n >= 1 && n <= 12) return static_cast<uint32_t>(VEL_KEY_F1) << (n - 1);
  }
  return 0;
}

std::vector<Event> Parse(const std::string& text, std::vector<std::string>* errors) {
  std::vector<Event> out;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string raw = line;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    long long frame = 0;
    std::string what;
    if (!(words >> frame)) {
      std::string rest;
      if (std::istringstream(line) >> rest && errors) errors->push_back("line " + std::to_string(number) + ": " + raw);
      continue;
    }
    Event e{};
    bool ok = frame >= 1 && frame <= 0xFFFFFFFFll && static_cast<bool>(words >> what);
    e.frame = static_cast<uint32_t>(frame);
    if (ok && (what == "move" || what == "click")) {
      e.kind = what == "move" ? Event::kMove : Event::kClick;
      ok = static_cast<bool>(words >> e.x >> e.y);
    } else if (ok && (what == "down" || what == "up")) {
      e.kind = what == "down" ? Event::kDown : Event::kUp;
      std::string key;
      ok = static_cast<bool>(words >> key) && (e.bits = KeyBits(key)) != 0;
    } else if (ok && what == "wheel") {
      e.kind = Event::kWheel;
      ok = static_cast<bool>(words >> e.x);
    } else {
      ok = false;
    }
    std::string extra;
    if (ok && (words >> extra)) ok = false;
    if (ok) {
      out.push_back(e);
    } else if (errors) {
      errors->push_back("line " + std::to_string(number) + ": " + raw);
    }
  }
  return out;
}

}  // namespace vel::input_replay
