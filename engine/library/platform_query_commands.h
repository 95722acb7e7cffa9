// Group 0x12: the platform queries, timers, the skip latch, the save mark, the engine words the
// script owns, and the occupied slots without a definition.
#pragma once

#include <cstdint>

struct EngineContext;

// Timers and debug (time_commands.cpp).
int AdvCmdGetTime10ms(EngineContext* ctx);
int AdvCmdGetTimeMs(EngineContext* ctx);
int AdvCmdSleep(EngineContext* ctx);
int AdvCmdGetStartupFlag(EngineContext* ctx);
int AdvCmdIsDebug(EngineContext* ctx);
int AdvCmdGetAllocCount(EngineContext* ctx);
int AdvCmdGetChangeWindowModeTime(EngineContext* ctx);

// Longest sleep a script gets: the window cannot answer while the thread running it sleeps.
constexpr int32_t kSleepLimitMs = 10000;

// Machine, display and input queries (system_queries.cpp).
int AdvCmdIsNetwork(EngineContext* ctx);
int AdvCmdIsTouch(EngineContext* ctx);
int AdvCmdTouchEnable(EngineContext* ctx);
int AdvCmdTouchMode(EngineContext* ctx);
int AdvCmdIsTouchMode(EngineContext* ctx);
int AdvCmdSetPow(EngineContext* ctx);
int AdvCmdSetWindowTitle(EngineContext* ctx);
int AdvCmdIs3d(EngineContext* ctx);
int AdvCmdGet3dParamA(EngineContext* ctx);
int AdvCmdGet3dParamB(EngineContext* ctx);
int AdvCmdGet3dFlag(EngineContext* ctx);
int AdvCmdGetAdapterInfo(EngineContext* ctx);
int AdvCmdGetTextureMemory(EngineContext* ctx);
int AdvCmdGetMemoryStatus(EngineContext* ctx);
int AdvCmdGetDiskSpace(EngineContext* ctx);
int AdvCmdGetOsVersion(EngineContext* ctx);

// The Windows version get_os_version reports, by selector 0..8 (see system_queries.cpp).
constexpr int kOsVersionFields = 9;
extern const uint32_t OsVersionTable[kOsVersionFields];

// Skip latch, save mark and engine words (skip_save_commands.cpp).
int AdvCmdBeginSkip(EngineContext* ctx);
int AdvCmdEndSkip(EngineContext* ctx);
int AdvCmdGetBeginSkipKeystate(EngineContext* ctx);
int AdvCmdIsSceneSkip(EngineContext* ctx);
int AdvCmdSetSaveMark(EngineContext* ctx);
int AdvCmdClearSaveMark(EngineContext* ctx);
int AdvCmdIsThumbnailMosaic(EngineContext* ctx);
int AdvCmdSetScriptWord(EngineContext* ctx);
int AdvCmdGetUserFlag(EngineContext* ctx);
int AdvCmdSetUserFlag(EngineContext* ctx);

// A global byte only get_user_flag and set_user_flag use: 0 at start, never saved.
extern uint8_t bUserFlag;

// The occupied slots no command is known for (0x12000a, 0x12000f, 0x120011): their arguments
// are unknown, so nothing is popped and no result written; a level-0 line once per code.
int AdvCmdUnnamedSlot(EngineContext* ctx);
