// The .ani program slots (global, outside the context).
#pragma once

#include <cstdint>

struct EngineContext;
struct GraphObject;

void AdvAnimeReleaseAll();
// Loads the program "<name>.ani" for the object; its handle (slot + 1) goes into hAnime.
// 1 loaded, 0 not.
int AdvAnimeLoad(const char* name, GraphObject* obj);
// Frees the program behind a handle (0 and stale handles are ignored).
void AdvAnimeRelease(uint32_t handle);
// Starts a loaded program.
void AdvAnimeStart(uint32_t handle);
// A program waiting to start (state 4) is set running (state 2) and stepped once.
void AdvAnimeRunOnce(uint32_t handle);
