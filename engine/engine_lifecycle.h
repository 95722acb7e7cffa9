// The engine's init and uninit: every module's set-up and release, in one fixed order.
#pragma once

#include <cstdint>

struct EngineContext;

constexpr uint32_t kAdvEngineInitFailed = 0x80004005u;

// 0 on success. On failure the step's text is logged at level 0, VelEnd is called and the
// result is kAdvEngineInitFailed; what was set up stays for AdvEngineUninit to release.
uint32_t AdvEngineInit(EngineContext* ctx);
// Releases everything AdvEngineInit (and the game since) set up; safe after a failed init.
void AdvEngineUninit(EngineContext* ctx);
