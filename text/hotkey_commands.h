// Handlers of the hotkey slot commands (group 0x0c). Arguments in pop order; see the
// catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdSystemBtnSet(EngineContext* ctx);
int AdvCmdSystemBtnRelease(EngineContext* ctx);
int AdvCmdSystemBtnEnable(EngineContext* ctx);
