// Handlers of the glossary commands: the link commands of group 0x02 and the glossary table's
// commands of group 0x12. Arguments in pop order; see the catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdTipsSetCall(EngineContext* ctx);
int AdvCmdTipsGetLast(EngineContext* ctx);
int AdvCmdTipsGetStr(EngineContext* ctx);
int AdvCmdTipsGetParam(EngineContext* ctx);
int AdvCmdTipsReset(EngineContext* ctx);
int AdvCmdTipsSearch(EngineContext* ctx);
int AdvCmdTipsSetColor(EngineContext* ctx);
int AdvCmdTipsStop(EngineContext* ctx);
int AdvCmdTipsGetFlag(EngineContext* ctx);
int AdvCmdTipsInit(EngineContext* ctx);
int AdvCmdTipsPause(EngineContext* ctx);

int AdvCmdTipsCsvRead(EngineContext* ctx);
int AdvCmdTipsCsvGet(EngineContext* ctx);
int AdvCmdTipsCsvSearch(EngineContext* ctx);
int AdvCmdTipsCsvSort(EngineContext* ctx);
int AdvCmdTipsAccSet(EngineContext* ctx);
int AdvCmdTipsAccSave(EngineContext* ctx);
