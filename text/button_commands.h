// Handlers of the button commands (group 0x08).
#pragma once

struct EngineContext;

int AdvCmdBtnInit(EngineContext* ctx);
int AdvCmdBtnUninit(EngineContext* ctx);
int AdvCmdBtnSet(EngineContext* ctx);
int AdvCmdBtnHide(EngineContext* ctx);
int AdvCmdBtnShow(EngineContext* ctx);
int AdvCmdBtnRelease(EngineContext* ctx);
int AdvCmdBtnEnable(EngineContext* ctx);
int AdvCmdBtnGetPush(EngineContext* ctx);
int AdvCmdBtnLock(EngineContext* ctx);
int AdvCmdBtnUnlock(EngineContext* ctx);
int AdvCmdBtnSetHit(EngineContext* ctx);
int AdvCmdBtnGetOnmouse(EngineContext* ctx);
int AdvCmdBtnGetOffmouse(EngineContext* ctx);
int AdvCmdBtnOnmouseClear(EngineContext* ctx);
int AdvCmdBtnBlt(EngineContext* ctx);
int AdvCmdBtnSetState(EngineContext* ctx);
int AdvCmdBtnMode(EngineContext* ctx);
int AdvCmdBtnOnCheck(EngineContext* ctx);
int AdvCmdBtnSetEx(EngineContext* ctx);
int AdvCmdBtnSetInvalidTime(EngineContext* ctx);
int AdvCmdBtnRunSkip(EngineContext* ctx);
int AdvCmdBtnIsLock(EngineContext* ctx);
// The button property commands not built yet: pop their arguments, result 0, log once.
int AdvCmdBtnPropertyPending(EngineContext* ctx);
