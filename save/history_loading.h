// Set while a history save is being loaded: restores then bring nothing back to life that the
// history view does not show (the BGM stays silent).
#pragma once

#include <cstdint>

extern uint32_t bHistoryLoading;
