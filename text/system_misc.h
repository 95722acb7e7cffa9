// Handlers of the date, memory, search-path and run-mode commands of group 0x09. Arguments in
// pop order; see the catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdGetDate(EngineContext* ctx);
int AdvCmdClearUsermemory(EngineContext* ctx);
int AdvCmdSetSystemPath(EngineContext* ctx);
int AdvCmdGetDateCode(EngineContext* ctx);
int AdvCmdGetTimeCode(EngineContext* ctx);
int AdvCmdGetExeRunMode(EngineContext* ctx);
