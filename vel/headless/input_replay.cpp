// Headless input replay (VEL_INPUT=<file>): lines "<frame> move x y | down KEY | up KEY |
// click x y | wheel n", '#' starts a comment. Frame 1 is the first frame the loop runs; the
// events of a frame reach the input model before that frame's pump. A click is a move and a
// left-button press on its frame and the release on the next.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "vel/core/internal.h"

namespace vel {
namespace {

enum class Op { kMove, kDown, kUp, kWheel };

struct Event {
  uint32_t frame;
  Op op;
  int a, b;
  uint32_t bits;
};

std::vector<Event> g_events;
size_t g_next = 0;

struct KeyName {
  const char* name;
  uint32_t bits;
};
constexpr KeyName kKeys[] = {
    {"esc", VEL_KEY_ESC},         {"enter", VEL_KEY_ENTER},
    {"space", VEL_KEY_SPACE},     {"ctrl", VEL_KEY_CTRL},
    {"shift", VEL_KEY_SHIFT},     {"alt", VEL_KEY_ALT},
    {"backspace", VEL_KEY_BACKSPACE}, {"up", VEL_KEY_UP},
    {"down", VEL_KEY_DOWN},       {"left", VEL_KEY_LEFT},
    {"right", VEL_KEY_RIGHT},     {"mouse_left", VEL_KEY_MOUSE_LEFT},
    {"mouse_right", VEL_KEY_MOUSE_RIGHT}, {"mouse_middle", VEL_KEY_MOUSE_MIDDLE},
};

bool KeyBits(std::string name, uint32_t* bits) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const KeyName& k : kKeys)
    if (name == k.name) {
      *bits = k.bits;
      return true;
    }
  if (name.size() >= 2 && name[0] == 'f') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12 && name == "f" + std::to_string(n)) {
      *bits = static_cast<uint32_t>(VEL_KEY_F1) << (n - 1);
      return true;
    }
  }
  return false;
}

// One line into events; false on a line that cannot be read.
bool ParseLine(const std::string& raw, std::vector<Event>* out) {
  std::string line = raw.substr(0, raw.find('#'));
  std::istringstream in(line);
  std::string word;
  if (!(in >> word)) return true;  // blank or comment
  char* end = nullptr;
  const unsigned long frame = std::strtoul(word.c_str(), &end, 10);
  if (*end != 0 || frame == 0) return false;
  const uint32_t f = static_cast<uint32_t>(frame);
  std::string op;
  if (!(in >> op)) return false;
  Event e{f, Op::kMove, 0, 0, 0};
  if (op == "move" || op == "click") {
    if (!(in >> e.a >> e.b)) return false;
    out->push_back(e);
    if (op == "click") {
      out->push_back({f, Op::kDown, 0, 0, VEL_KEY_MOUSE_LEFT});
      out->push_back({f + 1, Op::kUp, 0, 0, VEL_KEY_MOUSE_LEFT});
    }
  } else if (op == "down" || op == "up") {
    std::string key;
    if (!(in >> key) || !KeyBits(key, &e.bits)) return false;
    e.op = op == "down" ? Op::kDown : Op::kUp;
    out->push_back(e);
  } else if (op == "wheel") {
    if (!(in >> e.a)) return false;
    e.op = Op::kWheel;
    out->push_back(e);
  } else {
    return false;
  }
  std::string rest;
  return !(in >> rest);
}

}  // namespace

void InputReplayLoad() {
  g_events.clear();
  g_next = 0;
  const char* path = std::getenv("VEL_INPUT");
  if (path == nullptr || *path == 0) return;
  std::ifstream file(path);
  if (!file) {
    VelDebugPrintf(0, 0, "VEL_INPUT : cannot open %s", path);
    return;
  }
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ParseLine(line, &g_events)) VelDebugPrintf(0, 0, "VEL_INPUT : line %d ignored: %s", number, line.c_str());
  }
  std::stable_sort(g_events.begin(), g_events.end(),
                   [](const Event& x, const Event& y) { return x.frame < y.frame; });
}

void InputReplayFrame(uint32_t frame) {
  const InputSink& sink = InputModelSink();
  while (g_next < g_events.size() && g_events[g_next].frame <= frame) {
    const Event& e = g_events[g_next++];
    switch (e.op) {
      case Op::kMove: sink.mouse_move(e.a, e.b); break;
      case Op::kDown: sink.key_down(e.bits); break;
      case Op::kUp: sink.key_up(e.bits); break;
      case Op::kWheel: sink.wheel(e.a); break;
    }
  }
}

}  // namespace vel
