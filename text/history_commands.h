// Handlers of the history and backlog commands (group 0x0e). Arguments in pop order; see the
// catalogue rows.
#pragma once

// Declares the history command handlers, which share one signature and take their arguments from
// the script stack rather than as parameters. The int returned is not the script's value, which
// goes through AdvResultSet; it is 1, except that AdvCmdHistoryGetText returns 0 for a reference
// that is not a string. Only a pointer to EngineContext is passed, so the forward declaration is
// enough here.
struct EngineContext;

int AdvCmdHistoryInit(EngineContext* ctx);
int AdvCmdHistoryBegin(EngineContext* ctx);
int AdvCmdHistoryEnd(EngineContext* ctx);
int AdvCmdHistoryGetCount(EngineContext* ctx);
int AdvCmdHistorySetTop(EngineContext* ctx);
int AdvCmdHistoryGetHeight(EngineContext* ctx);
int AdvCmdHistoryCheck(EngineContext* ctx);
int AdvCmdHistoryGetTop(EngineContext* ctx);
int AdvCmdHistoryGetMaxTop(EngineContext* ctx);
int AdvCmdHistoryGetLineCount(EngineContext* ctx);
int AdvCmdHistorySetRect(EngineContext* ctx);
int AdvCmdHistoryClear(EngineContext* ctx);
int AdvCmdHistorySet(EngineContext* ctx);
int AdvCmdHistoryEnableVoiceBtn(EngineContext* ctx);
int AdvCmdHistorySetVoiceBtnFlag(EngineContext* ctx);
int AdvCmdHistorySetVoiceBtn(EngineContext* ctx);
int AdvCmdHistorySetVoiceSoundRelease(EngineContext* ctx);
int AdvCmdHistorySetFaceCall(EngineContext* ctx);
int AdvCmdHistorySetFaceSound(EngineContext* ctx);
int AdvCmdHistorySetFaceSoundRelease(EngineContext* ctx);
int AdvCmdHistoryGetText(EngineContext* ctx);
int AdvCmdHistoryGetValue(EngineContext* ctx);
int AdvCmdHistorySetFaceBtn(EngineContext* ctx);
int AdvCmdHistoryClearFaceBtn(EngineContext* ctx);
int AdvCmdHistoryEnableFaceBtn(EngineContext* ctx);
int AdvCmdHistorySetIcon(EngineContext* ctx);
