// Engine words shared by several modules (skip and auto words, latches, unwind count, ...).
// Plain data: zero is the initial state. Each owner adds the words it reads and writes.
#pragma once

#include <cstdint>

// run_stack: while collecting, run requests are kept (the last one only) instead of applied.
struct RunStackState {
  uint8_t bRunStack;
  uint32_t nRunPending;  // 0 none, 1 run, 2 run_no_wait
  uint32_t nRunEffect;
  uint32_t dwRunTime;
  uint32_t dwRunParam;
};

struct EngineWords {
  int32_t nSpritePriorityBase;
  uint32_t dwKeyCancelMask;
  uint32_t dwKeyCancelSwitch;
  uint32_t dwPushKeyLatch;       // OR of the pushed keys since get_push_key_latch read it
  uint32_t dwSkip;               // skip mode (the skip byte)
  uint32_t dwAuto;               // auto mode
  uint32_t dwSceneSkip;          // forced scene skip
  uint32_t dwSceneSkipParam;     // 0: the scene skip stops at the first unread line
  uint32_t dwHistorySkip;        // forced history skip
  uint32_t dwHistorySkipTarget;  // pc where the history skip ends
  uint32_t dwUnwindCount;        // lpop: frames to unwind at the next ret
  uint32_t dwBeginSkip;
  uint32_t dwLatchedAdvance;
  uint32_t dwUnread;
  RunStackState runStack;
  uint32_t dwSaveMark;                // pc of the last set_save_mark
  uint32_t dwSaveMarkWords[2];        // kept beside the save mark; saved with every save point
  uint32_t dwRestoredHistoryNo;       // SystemMemory 509 and 511 as the restored snapshot had them
  uint32_t dwRestoredHistoryCounter;
  uint32_t bVoiceBtnEnable;  // backlog voice buttons wanted
  uint32_t bVoiceBtnOn;      // the voice-button flag each new history entry takes
  uint32_t bFaceBtnEnable;   // backlog face buttons (and history saves) wanted
  uint32_t bIconEnable;      // backlog line icons wanted
  uint32_t dwScriptWord;     // set_script_word: kept, never read, never saved
  uint32_t dwMspWaitImage;            // msp_wait: pool index + 1 of the picture it waits on; 0 none
};
