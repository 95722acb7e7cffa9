// The message window record.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

struct EngineContext;

// The words the click waits read and write so far; the message window module adds the rest.
struct MessageWindow {
  uint32_t bClickLatch;       // a click arrived for the current line
  uint32_t TextState;         // low half: phase bits 1 reveal, 2 click wait, 4 timed; high half: variant
  uint32_t dwPhaseStart;      // when the reveal or the click wait began
  uint32_t dwPhaseTime;       // reveal duration, then the auto-mode wait (ms)
  uint32_t dwTimedWait;       // a timed click wait (wait_click ms): its length ...
  uint32_t dwTimedWaitStart;  // ... and its start
  char szVoice[32];           // the line's voice file name (the voice_call hooks match it)
};

// What texts drawn in the window's style use: font size, ruby size, {text, edge} colours.
struct MessageWindowTextStyle {
  int32_t nFontSize;
  int32_t nRubySize;
  uint32_t dwColours[2];
};
MessageWindowTextStyle AdvMessageWindowTextStyleGet(EngineContext* ctx);

// Frees the preview task and releases the window's sprites and fonts.
void AdvMessageWindowRelease(EngineContext* ctx);

// 1 while the window is shown (faces follow it).
int AdvMessageWindowShownIs(EngineContext* ctx);
