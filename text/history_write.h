// What the line flow records in the history log. The log's entries are not kept yet: the
// writes are accepted and dropped (logged once).
#pragma once

#include <cstdint>

struct HistoryLog;

enum : int {
  kHistoryName = 1,     // the speaker name (nullptr: the no-name mark)
  kHistoryText = 2,     // the line's text so far
  kHistoryVoice = 3,    // the voice name
  kHistoryOpen = 4,     // a new entry
  kHistoryCommit = 5,   // the entry is complete at this instruction
  kHistoryCommitEx = 6, // complete, tied to the held save point
};

void AdvHistoryWrite(HistoryLog* log, const char* text, int kind);
