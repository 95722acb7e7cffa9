// Handlers of the input commands of group 0x09 (mouse, keys, key cancel, focus). Arguments
// in pop order; see the catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdGetMousePos(EngineContext* ctx);
int AdvCmdKeyCanncel(EngineContext* ctx);
int AdvCmdClearPushKeyLatch(EngineContext* ctx);
int AdvCmdGetPushKeyLatch(EngineContext* ctx);
int AdvCmdGetPullKey(EngineContext* ctx);
int AdvCmdGetOnKey(EngineContext* ctx);
int AdvCmdGetPushKey(EngineContext* ctx);
int AdvCmdInputClear(EngineContext* ctx);
int AdvCmdGetAsyncKey(EngineContext* ctx);
int AdvCmdSetCursorPos(EngineContext* ctx);
int AdvCmdIsActive(EngineContext* ctx);
