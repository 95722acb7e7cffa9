// The demo's input files (examples/demo/input/*.txt) for tests that step the engine themselves:
// the same lines VEL_INPUT replays, "after TEXT" sections included, handed out frame by frame.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp932.h"

namespace sorvane_test {

struct InputEvent {
  std::string what;  // move, click, down, up, wheel
  int a = 0, b = 0;
  std::string key;   // down and up
};

class InputScript {
 public:
  explicit InputScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    sections_.push_back(Section{});
    sections_[0].anchor = 0;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line = line.substr(0, line.find('#'));
      const size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos) continue;
      if (line.compare(start, 6, "after ") == 0) {
        std::string text = line.substr(start + 6);
        text.erase(0, text.find_first_not_of(" \t"));
        text.erase(text.find_last_not_of(" \t") + 1);
        sections_.push_back(Section{platform::Utf8ToCp932(text), -1, {}, 0});
        continue;
      }
      std::istringstream l(line);
      int frame = 0;
      InputEvent e;
      l >> frame >> e.what;
      if (e.what == "down" || e.what == "up") l >> e.key;
      else l >> e.a >> e.b;
      sections_.back().events.emplace_back(frame, e);
    }
  }
  bool empty() const {
    for (const Section& s : sections_)
      if (!s.events.empty()) return false;
    return true;
  }
  // The events due at `frame` (ask once per frame, in order, before stepping it). seen(text)
  // tells whether a log line containing the CP932 text was logged: a section's frames count from
  // the frame after that line, once the section before it has begun.
  template <class Seen>
  std::vector<InputEvent> Due(int frame, Seen seen) {
    if (waiting_ < sections_.size() && seen(sections_[waiting_].text)) sections_[waiting_++].anchor = frame - 1;
    std::vector<InputEvent> out;
    for (Section& s : sections_) {
      if (s.anchor < 0) break;
      while (s.next < s.events.size() && s.anchor + s.events[s.next].first <= frame) out.push_back(s.events[s.next++].second);
    }
    return out;
  }
  // Every section that has begun has handed out all its events (the next may not have begun).
  bool Idle() const {
    for (const Section& s : sections_)
      if (s.anchor >= 0 && s.next < s.events.size()) return false;
    return true;
  }
  // Every event handed out.
  bool Done() const {
    for (const Section& s : sections_)
      if (s.next < s.events.size()) return false;
    return true;
  }

 private:
  struct Section {
    std::string text;
    int anchor = -1;
    std::vector<std::pair<int, InputEvent>> events;
    size_t next = 0;
  };
  std::vector<Section> sections_;
  size_t waiting_ = 1;
};

}  // namespace sorvane_test
