// The text-input command: a modal dialog where the player types a text, with a width counter.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

// Bytes the edit holds at most (its buffer of 1024 with the NUL), whatever the script's limit.
constexpr int kEditMaxBytes = 1023;

// The dialog's state for the run: the script's width limit, the text (initial, then accepted)
// and title, the edit's own copy and the counter line.
struct EditDialogState {
  int32_t nEditLimit;
  char strEditText[2 * 4096];
  char strEditTitle[4096];
  char szEditBuf[kEditMaxBytes + 1];
  char szEditCounter[64];
};
extern EditDialogState EditDialog;

// Width in half-width units: CR 0, LF 1, a byte below 0x80 1, a byte of 0x80 or more 2 with
// the byte after it.
int32_t EditTextWidth(const char* text);
// The counter line for a text against the limit ("%d/%d", or "%d/%d(over %d)" past it) into
// out; true when OK may be pressed (0 < width <= limit).
bool AdvEditCounter(const char* text, int32_t limit, char* out, size_t cap);

int AdvCmdEdit(EngineContext* ctx);
