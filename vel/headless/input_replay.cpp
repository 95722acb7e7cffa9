// Headless input replay (VEL_INPUT=<file>): lines "<frame> move x y | down KEY | up KEY |
// click x y | wheel n | window_key | text "..." | edit "..." [start [length]] |
// finger down|move|up n x y", '#' starts a comment (outside quotes). window_key is Alt+Enter,
// the window-mode key. text commits UTF-8 to a focused text field, edit sets its composition
// ("" ends it); \" and \\ are escaped. The keys delete, home and end edit a field only. A
// finger line moves touch finger n (0..65535) in base-screen pixels; a file with finger lines
// reports a touch device. Frame 1 is the first frame the loop runs; the events of a frame
// reach the input model before that frame's pump. A click is a move and a left-button press
// on its frame and the release on the next.
//
// A line "after TEXT" starts a section whose frames count from the frame after a log line (of
// any level) containing TEXT appeared, once the section before it has begun. Sections make a
// scene's input independent of how long the scenes before it took, so input files compose.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <vel/vel.h>
#include <vel/ui.h>
#include "platform/cp932.h"
#include "vel/core/internal.h"

namespace vel {
namespace {

enum class Op { kMove, kDown, kUp, kWheel, kText, kEdit, kFieldKey, kModeKey, kFinger };

struct Event {
  uint32_t frame;  // within its section
  Op op;
  int a, b;
  uint32_t bits;
  size_t section = 0;
  std::string text = {};
};

// Section 0 starts at frame 0; each later one when its text has been logged.
struct Section {
  std::string text;  // CP932, as lines are logged
  uint32_t anchor = 0;
  bool started = false;
};

std::vector<Event> g_events;
std::vector<Section> g_sections;
std::vector<size_t> g_next;  // per section: its next event
// The section waiting for its text, and whether a log line (any thread) has shown it.
std::mutex g_wait_mutex;
size_t g_waiting = 0;
std::atomic<bool> g_seen{false};
std::atomic<bool> g_has_fingers{false};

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

// Keys that edit a focused text field (the game keys among them as well).
struct FieldKeyName {
  const char* name;
  int key;
};
constexpr FieldKeyName kFieldKeys[] = {
    {"backspace", VEL_FIELD_KEY_BACKSPACE}, {"delete", VEL_FIELD_KEY_DELETE}, {"left", VEL_FIELD_KEY_LEFT},
    {"right", VEL_FIELD_KEY_RIGHT},         {"home", VEL_FIELD_KEY_HOME},     {"end", VEL_FIELD_KEY_END},
    {"tab", VEL_FIELD_KEY_TAB},
};

int FieldKeyOf(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const FieldKeyName& k : kFieldKeys)
    if (name == k.name) return k.key;
  return 0;
}

// A quoted text at the start of s (after blanks); *rest gets what follows. False when unclosed.
bool Quoted(const std::string& s, std::string* out, std::string* rest) {
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos || s[i] != '"') return false;
  out->clear();
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      *out += s[++i];
    } else if (s[i] == '"') {
      *rest = s.substr(i + 1);
      return true;
    } else {
      *out += s[i];
    }
  }
  return false;
}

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
  std::string line = raw;
  {
    // '#' outside quotes starts the comment.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (quoted && line[i] == '\\' && i + 1 < line.size()) {
        ++i;
      } else if (line[i] == '"') {
        quoted = !quoted;
      } else if (line[i] == '#' && !quoted) {
        line.resize(i);
        break;
      }
    }
  }
  std::istringstream in(line);
  std::string word;
  if (!(in >> word)) return true;  // blank or comment
  char* end = nullptr;
  const unsigned long frame = std::strtoul(word.c_str(), &end, 10);
  if (*end != 0 || frame == 0) return false;
  const uint32_t f = static_cast<uint32_t>(frame);
  std::string op;
  if (!(in >> op)) return false;
  Event e{f, Op::kMove, 0, 0, 0, 0};
  if (op == "text" || op == "edit") {
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string rest;
    if (!Quoted(after, &e.text, &rest)) return false;
    e.op = op == "text" ? Op::kText : Op::kEdit;
    std::istringstream tail(rest);
    if (e.op == Op::kEdit) {
      // Default: the caret after the whole composition, no target segment.
      e.a = 1 << 20;
      e.b = 0;
      int v;
      if (tail >> v) {
        e.a = v;
        if (tail >> v) e.b = v;
      }
    }
    std::string extra;
    if (tail >> extra) return false;
    out->push_back(e);
    return true;
  }
  if ((op == "down" || op == "up")) {
    std::string key;
    std::istringstream peek(line);
    std::string skip;
    peek >> skip >> skip >> key;
    if (const int fk = FieldKeyOf(key)) {
      uint32_t bits = 0;
      if (op == "down") out->push_back({f, Op::kFieldKey, fk, 0, 0, 0});
      if (!KeyBits(key, &bits)) {  // a field key only
        std::string extra;
        return !(peek >> extra);
      }
    }
  }
  if (op == "move" || op == "click") {
    if (!(in >> e.a >> e.b)) return false;
    out->push_back(e);
    if (op == "click") {
      out->push_back({f, Op::kDown, 0, 0, VEL_KEY_MOUSE_LEFT, 0});
      out->push_back({f + 1, Op::kUp, 0, 0, VEL_KEY_MOUSE_LEFT, 0});
    }
  } else if (op == "down" || op == "up") {
    std::string key;
    if (!(in >> key) || !KeyBits(key, &e.bits)) return false;
    e.op = op == "down" ? Op::kDown : Op::kUp;
    out->push_back(e);
  } else if (op == "window_key") {
    e.op = Op::kModeKey;
    out->push_back(e);
  } else if (op == "finger") {
    // action, finger number, x, y: bits hold the action above the number.
    std::string action;
    int n = -1;
    if (!(in >> action >> n >> e.a >> e.b) || n < 0 || n > 0xFFFF) return false;
    const int code = action == "down" ? VEL_FINGER_DOWN : action == "move" ? VEL_FINGER_MOVE : action == "up" ? VEL_FINGER_UP : -1;
    if (code < 0) return false;
    e.op = Op::kFinger;
    e.bits = static_cast<uint32_t>(code) << 16 | static_cast<uint32_t>(n);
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
  g_sections.assign(1, Section{"", 0, true});
  g_next.assign(1, 0);
  g_seen = false;
  g_has_fingers = false;
  g_waiting = 1;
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
    const size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 6, "after ") == 0) {
      std::string text = line.substr(start + 6);
      text.erase(0, text.find_first_not_of(" \t"));
      text.erase(text.find_last_not_of(" \t") + 1);
      if (text.empty()) {
        VelDebugPrintf(0, 0, "VEL_INPUT : line %d ignored: %s", number, line.c_str());
        continue;
      }
      g_sections.push_back(Section{platform::Utf8ToCp932(text), 0, false});
      g_next.push_back(0);
      continue;
    }
    const size_t before = g_events.size();
    if (!ParseLine(line, &g_events)) {
      VelDebugPrintf(0, 0, "VEL_INPUT : line %d ignored: %s", number, line.c_str());
      continue;
    }
    for (size_t i = before; i < g_events.size(); ++i) g_events[i].section = g_sections.size() - 1;
  }
  for (const Event& e : g_events)
    if (e.op == Op::kFinger) g_has_fingers = true;
  std::stable_sort(g_events.begin(), g_events.end(), [](const Event& x, const Event& y) {
    return x.section != y.section ? x.section < y.section : x.frame < y.frame;
  });
  // g_next[s]: the first event of section s.
  for (size_t s = 0, i = 0; s < g_sections.size(); ++s) {
    while (i < g_events.size() && g_events[i].section < s) ++i;
    g_next[s] = i;
  }
}

void InputReplayLogLine(const char* line) {
  if (g_sections.size() <= 1 || g_seen.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  if (g_waiting < g_sections.size() && std::strstr(line, g_sections[g_waiting].text.c_str()) != nullptr)
    g_seen.store(true, std::memory_order_release);
}

bool InputReplayPending() {
  std::lock_guard<std::mutex> lock(g_wait_mutex);
  if (g_seen.load(std::memory_order_acquire)) return true;
  for (size_t s = 0; s < g_sections.size() && g_sections[s].started; ++s)
    if (g_next[s] < g_events.size() && g_events[g_next[s]].section == s) return true;
  return false;
}

void InputReplayFrame(uint32_t frame) { InputReplayFrame(frame, InputModelSink()); }

void InputReplayFrame(uint32_t frame, const InputSink& sink) {
  if (g_seen.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(g_wait_mutex);
    g_sections[g_waiting].started = true;
    g_sections[g_waiting].anchor = frame - 1;  // its frame 1 is this frame
    ++g_waiting;
    g_seen.store(false, std::memory_order_release);
  }
  for (size_t s = 0; s < g_sections.size() && g_sections[s].started; ++s) {
    size_t& next = g_next[s];
    while (next < g_events.size() && g_events[next].section == s && g_sections[s].anchor + g_events[next].frame <= frame) {
      const Event& e = g_events[next++];
      switch (e.op) {
        case Op::kMove: sink.mouse_move(e.a, e.b); break;
        case Op::kDown: sink.key_down(e.bits); break;
        case Op::kUp: sink.key_up(e.bits); break;
        case Op::kWheel: sink.wheel(e.a); break;
        case Op::kText: sink.text_input(e.text.c_str()); break;
        case Op::kEdit: sink.text_editing(e.text.c_str(), e.a, e.b); break;
        case Op::kFieldKey: sink.field_key(e.a); break;
        case Op::kModeKey: sink.window_mode_key(); break;
        case Op::kFinger: FingerFromBase(static_cast<int>(e.bits >> 16), e.bits & 0xFFFF, e.a, e.b); break;
      }
    }
  }
}

bool InputReplayHasFingers() { return g_has_fingers.load(); }

}  // namespace vel
