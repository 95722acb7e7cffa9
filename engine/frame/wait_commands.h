// The wait commands (group 0x07).
#pragma once

struct EngineContext;

int AdvCmdWait(EngineContext* ctx);
int AdvCmdWaitClick(EngineContext* ctx);
int AdvCmdWaitSyncBegin(EngineContext* ctx);
int AdvCmdWaitSync(EngineContext* ctx);
int AdvCmdWaitSyncEnd(EngineContext* ctx);
int AdvCmdWaitFrame(EngineContext* ctx);
// Marks bClear only when nDuration was nonzero, so the cleared command's retry ends without
// popping its arguments twice.
int AdvCmdWaitClear(EngineContext* ctx);
int AdvCmdWaitClickNoAnim(EngineContext* ctx);
int AdvCmdWaitSyncGetTime(EngineContext* ctx);
// Holds one saved wait, not a stack: a second push before the pop overwrites the first.
int AdvCmdWaitTimePush(EngineContext* ctx);
int AdvCmdWaitTimePop(EngineContext* ctx);
int AdvCmdWaitGetTime(EngineContext* ctx);
int AdvCmdWaitIsClear(EngineContext* ctx);
