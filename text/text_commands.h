// Handlers of the layout settings commands (group 0x02) and the font commands (group 0x09).
// Arguments in pop order; see the catalogue rows.
#pragma once

struct EngineContext;

// Group 0x02: layout settings.
int AdvCmdTextSetLineInterval(EngineContext* ctx);
int AdvCmdTextSetSpacing(EngineContext* ctx);
int AdvCmdTextSetProportional(EngineContext* ctx);

// Group 0x09: the VEL font.
int AdvCmdLoadFont(EngineContext* ctx);
int AdvCmdUnloadFont(EngineContext* ctx);
int AdvCmdSetFontType(EngineContext* ctx);
int AdvCmdSetFontColor(EngineContext* ctx);
int AdvCmdLoadFontEx(EngineContext* ctx);
int AdvCmdSetFontSize(EngineContext* ctx);
int AdvCmdGetFontSize(EngineContext* ctx);
int AdvCmdGetFontType(EngineContext* ctx);
int AdvCmdSetFontEffect(EngineContext* ctx);
int AdvCmdGetFontEffect(EngineContext* ctx);
int AdvCmdGetFontColor(EngineContext* ctx);
