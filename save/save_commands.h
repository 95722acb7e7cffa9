// Handlers of the save-point commands of group 0x0a. Arguments in pop order; see the
// catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdSavePoint(EngineContext* ctx);
int AdvCmdSetLoadAfterProcess(EngineContext* ctx);
int AdvCmdSavePointClear(EngineContext* ctx);
int AdvCmdSavePointLock(EngineContext* ctx);
