// Handlers of the reveal mode and speed preview commands (group 0x02). Arguments in pop order;
// see the catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdTextAnimationSetMode(EngineContext* ctx);
int AdvCmdTextTimeCheckInit(EngineContext* ctx);
int AdvCmdTextTimeCheckUninit(EngineContext* ctx);
int AdvCmdTextTimeCheckUpdate(EngineContext* ctx);
