// The per-pixel reveal record of a text sprite and the process-wide reveal mode. The layout
// reads them (row stride, line height, whether the mode is the default one); the message
// window allocates the planes and the reveal fills them.
// Plain data: zero is the initial state (the mode's defaults are set where it is defined).
#pragma once

#include <cstdint>

struct TextRevealMask {
  uint32_t bReady;          // an index has been built for the current text
  uint8_t* lpAlpha;         // saved alpha plane, nStride x nRows bytes
  uint32_t* lpIndex;        // time index per pixel, nStride x nRows values
  int32_t nStride;          // pixels per row: the width raised to a multiple of 4, plus 8
  int32_t nRows;
  int32_t nLineHeight;      // rows per text line for the default mode
  int32_t nDefLineHeight;   // the line height at allocation; nLineHeight is reset to it per page
  uint32_t dwBytes;         // nStride x nRows
};

struct TextRevealModeState {
  int32_t nRevealType;       // 0 by default
  int32_t bRevealFade;       // 1 by default
  int32_t bRevealSpaceSkip;  // 0 by default
};
extern TextRevealModeState TextRevealMode;

// Type 0 with fade on and space-skip off.
inline bool TextRevealModeDefaultIs() {
  return TextRevealMode.nRevealType == 0 && TextRevealMode.bRevealFade != 0 && TextRevealMode.bRevealSpaceSkip == 0;
}
