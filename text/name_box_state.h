// The player-name box.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

struct EngineContext;

constexpr int kPlayerNameBytes = 32;

struct NameInputBox;

// The accepted player name; its last three fields are saved with every save point.
struct PlayerName {
  NameInputBox* lpNameBox;  // the open box, null when none
  int32_t nNameMaxBytes;    // 2 x the character limit the box was opened with
  char szPlayerName[kPlayerNameBytes];  // CP932; a full 32-byte name has no NUL
  int32_t nNameLength;
  uint32_t bNameChanged;
};

// The open name box (VelMemoryAlloc kind 1).
struct NameInputBox {
  uint32_t hField;     // the VEL text field, 0 when it could not be made
  int32_t nBoxState;   // 0 none, 1 editing, 2 accepted
  int32_t nWinWidth, nWinHeight, nWinMode;  // what the drawn values were computed for
  int32_t nBoxX, nBoxY, nBoxW, nBoxH, nBoxFontHeight;  // the script's, base-screen pixels
  int32_t nDrawX, nDrawY, nDrawW, nDrawH, nDrawFontHeight;  // scaled to the window
  int32_t nMaxBytes;   // the field's byte limit
  char szAccepted[kPlayerNameBytes + 1];  // the text the check accepted
};

// Closes the name box when it is open (the field, then the record).
void AdvNameBoxDestroy(EngineContext* ctx);
// The player name: at most min(nNameLength, 32) bytes and never past a NUL, NUL-terminated
// (a per-thread copy, valid until the next call on the thread).
const char* AdvPlayerNameGet(EngineContext* ctx);

// The layout arithmetic against a given window: 1 when the drawn values changed.
int AdvNameBoxLayoutFor(NameInputBox* box, int screenW, int screenH, int winW, int winH, int mode, int posX,
                        int posY);
