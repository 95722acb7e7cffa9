// Group 0x11 action commands built so far. Each pops its arguments in script order and
// returns 1.
#pragma once

struct EngineContext;

int AdvCmdActionRun(EngineContext* ctx);
int AdvCmdActionSyncRun(EngineContext* ctx);
int AdvCmdActionStraight(EngineContext* ctx);
int AdvCmdActionWait(EngineContext* ctx);
int AdvCmdIsActionRun(EngineContext* ctx);
