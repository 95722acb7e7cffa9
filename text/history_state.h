// The history log: view head, count and entries.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

struct HistoryLog {
  int32_t bRecordOff;  // lines are not recorded while set (enable_history 0, lines without history)
};
