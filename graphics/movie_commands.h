// Group 0x0b: full-screen movies and movie sprites on layers. Main thread.
#pragma once

#include <cstddef>

struct EngineContext;

int AdvCmdMoviePlay(EngineContext* ctx);
int AdvCmdMspSet(EngineContext* ctx);
int AdvCmdMspCls(EngineContext* ctx);
int AdvCmdMspWait(EngineContext* ctx);
int AdvCmdMspLock(EngineContext* ctx);
int AdvCmdMspUnlock(EngineContext* ctx);
int AdvCmdMspPlay(EngineContext* ctx);
int AdvCmdMspStop(EngineContext* ctx);
int AdvCmdMovieSetVolumeType(EngineContext* ctx);
int AdvCmdMovieSetVolume(EngineContext* ctx);
int AdvCmdMovieGetVolume(EngineContext* ctx);
int AdvCmdMovieMute(EngineContext* ctx);
int AdvCmdMspGetState(EngineContext* ctx);
int AdvCmdMspSetVolume(EngineContext* ctx);

// Cuts a file name at the last '.' of its last path component (CP932: a trail byte may be
// '\\' or '.'), in place. "op." gives "op"; a dotted folder keeps its dot.
void AdvMovieNameCut(char* name);
