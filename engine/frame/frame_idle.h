// Whether the engine has anything to do in the frames to come without an input: a line
// waiting for its click, and nothing running beside it.
#pragma once

#include <cstdint>

struct EngineContext;

// True when the next frames would change nothing until an input comes or the VEL clock
// reaches *wake (lowered when a timed state ends on its own; left as VEL_IDLE_NO_WAKE when
// none does). Reads state only.
bool AdvEngineIdleIs(EngineContext* ctx, uint32_t* wake);
// Lowers *wake to `at` (VEL clock) when that comes sooner.
void AdvIdleWakeAt(uint32_t at, uint32_t* wake);
