// Handlers of the choice commands (group 0x06).
#pragma once

// Declares the handlers that set up, build, run and query the script's choice blocks; each returns
// an int, and a malformed block is reported as 0.
struct EngineContext;

int AdvCmdSelectInit(EngineContext* ctx);
int AdvCmdBeginSelect(EngineContext* ctx);
int AdvCmdSelect(EngineContext* ctx);
int AdvCmdEndSelect(EngineContext* ctx);
int AdvCmdSelectClear(EngineContext* ctx);
int AdvCmdSelectSetOffset(EngineContext* ctx);
int AdvCmdSelectSetProcess(EngineContext* ctx);
int AdvCmdSelectLock(EngineContext* ctx);
int AdvCmdGetSelectOnKey(EngineContext* ctx);
int AdvCmdGetSelectPullKey(EngineContext* ctx);
int AdvCmdGetSelectPushKey(EngineContext* ctx);
