// The wait commands' state. Plain data: zero is the initial state.
#pragma once

#include <cstdint>

#include "engine/frame/engine_frame.h"

struct WaitState {
  uint32_t dwStart;        // when the running wait began
  int32_t nDuration;       // its length in ms: 0 idle, -1 endless
  int32_t nSyncDuration;   // wait_sync: ms after the sync base
  uint32_t dwSyncBase;     // wait_sync_begin's time
  uint32_t dwSavedStart;   // wait_time_push / wait_time_pop
  int32_t nSavedDuration;
  int32_t nMethod;         // nonzero: skip or an advance key ends the wait
  uint32_t bClear;         // a wait was cleared by wait_clear
};
