// Handlers of the skip and auto commands (group 0x09). Arguments in pop order; see the
// catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdSkipSet(EngineContext* ctx);
int AdvCmdSkipIs(EngineContext* ctx);
int AdvCmdAutoSet(EngineContext* ctx);
int AdvCmdAutoIs(EngineContext* ctx);
int AdvCmdAutoSetTime(EngineContext* ctx);
int AdvCmdAutoGetTime(EngineContext* ctx);
int AdvCmdSkipUnreadSet(EngineContext* ctx);
int AdvCmdSkipUnreadIs(EngineContext* ctx);
int AdvCmdSceneSkip(EngineContext* ctx);
int AdvCmdSceneSkipCancel(EngineContext* ctx);
int AdvCmdHistorySkip(EngineContext* ctx);
int AdvCmdHistorySkipCancel(EngineContext* ctx);
int AdvCmdHistorySkipIs(EngineContext* ctx);
int AdvCmdAdvSkipSet(EngineContext* ctx);
