// The history log (the newest 128 lines, newest first) and the backlog view built from it.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

#include <vel/vel.h>

constexpr int kHistoryEntryCount = 128;
constexpr int kHistoryNameBytes = 64;
constexpr int kHistoryTextBytes = 384;
constexpr int kHistoryVoiceBytes = 32;
constexpr int kHistoryImageBytes = 32;

// One recorded line; also the unit of the history snapshot block, so its layout is fixed.
struct HistoryEntry {
  char szHistName[kHistoryNameBytes];    // speaker; 0x00 0x81 = no speaker
  char szHistText[kHistoryTextBytes];    // the expanded text
  char szHistVoice[kHistoryVoiceBytes];  // voice file name; empty = none
  uint32_t dwHistPoint;                  // pc of the line (or of the held save point)
  uint32_t dwHistNo;                     // history save number when committed
  uint32_t bHistVoiceBtn;                // voice-button flag when opened
};
static_assert(sizeof(HistoryEntry) == 492, "a history entry is a file record");

// The backlog view: what is built for each shown line, and the layout the script chose.
struct HistoryView {
  const char* lpLineVoice[kHistoryEntryCount];  // the shown entry's voice name
  VelHandle hLineName[kHistoryEntryCount];
  VelHandle hLineText[kHistoryEntryCount];
  VelHandle hLineMark[kHistoryEntryCount];
  VelHandle hHighlight;
  VelHandle hVoiceBtn[kHistoryEntryCount];
  VelHandle hFaceBtn[kHistoryEntryCount];
  VelHandle hLineIcon[kHistoryEntryCount];
  VelHandle hVoiceBtnSound[2];  // the voice-button group's sounds (never played here)
  VelHandle hFavRefuseSound;    // played by the favourites when a line cannot be added
  uint32_t dwLineColor, dwLineHoverColor;
  int32_t nNameX, nNameY, nTextX, nTextY, nMarkX, nMarkY;
  int32_t nVoiceBtnX, nVoiceBtnY;
  int32_t dwVoiceBtnLabel;  // label number
  VelHandle hFaceSound;
  int32_t nVoiceBtnGroup;
  int32_t nFaceBtnGroup;
  int32_t dwFaceLabelA, dwFaceLabelB;  // label numbers
  int32_t nFaceBtnX, nFaceBtnY;
  char szFaceImage[kHistoryImageBytes];
  uint32_t dwFaceCallOffset;  // routine run after a history skip ends; 0 none
  int32_t nIconX, nIconY;
  char szIconImage[kHistoryImageBytes];
  int32_t nLineGap;
  int32_t rcView[4];  // left, top, right, bottom
  uint32_t dwSpare;
  int32_t nTotalHeight;
  int32_t nMaxTop;
  int32_t nTop;
  int32_t bMarkSet;
  char szMarkImage[kHistoryImageBytes];
  int32_t nLineCount;
};

struct HistoryLog {
  uint32_t dwSpare;
  int32_t bRecordOff;  // lines are not recorded while set (enable_history 0, lines without history)
  HistoryView view;
  int32_t nHistCount;  // committed entries, 0..128
  int32_t bViewOpen;   // the backlog is open (the layout passes over link tags)
  HistoryEntry Entry[kHistoryEntryCount];  // 0 the newest
};
