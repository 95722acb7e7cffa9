// Glossary links in text: what the layout recorded of each "<d>" link, and the two per-line
// routines. Plain data: zero is the initial state. Not part of save points.
#pragma once

#include <cstdint>

constexpr int kTipsEntryCount = 32;
constexpr int kTipsTextBytes = 2047;

struct TipsEntry {
  int32_t nTipId;  // -1 when the tag had no number
  int32_t nStartX, nStartY;
  int32_t nFirstEndX, nFirstEndY;
  int32_t nSecondStartX, nSecondStartY;
  int32_t nSecondEndX, nSecondEndY;
  int32_t nCloseSize;
  int32_t nLineHeight;
  uint8_t bWrapped;
  uint32_t nFontType, nFontSize, nFontEffect;
  char szWord[kTipsTextBytes];
  char szFirstPart[kTipsTextBytes];
  char szSecondPart[kTipsTextBytes];
};

struct TipsArea {
  int32_t nTipsCount;     // links recorded since the last reset; entry of the next one
  uint32_t dwOpenLabel;   // code offsets of the routines, 0 = none
  uint32_t dwCloseLabel;
  uint8_t bOpenArmed;
  uint8_t bCloseArmed;
  TipsEntry Entry[kTipsEntryCount];
  uint8_t bTipsOpen;      // the open routine ran for this line and the close one has not
  uint8_t bTipsColour;
  uint32_t dwTipsColour, dwTipsEdgeColour;
};
