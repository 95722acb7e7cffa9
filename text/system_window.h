// Handlers of the window, display, cursor and settings-word commands of group 0x09. Arguments
// in pop order; see the catalogue rows.
#pragma once

#include <cstdint>

struct EngineContext;

int AdvCmdChangeWindowMode(EngineContext* ctx);
int AdvCmdEffectEnable(EngineContext* ctx);
int AdvCmdGetWindowMode(EngineContext* ctx);
int AdvCmdIsEffectEnable(EngineContext* ctx);
int AdvCmdChangeWindowSize(EngineContext* ctx);
int AdvCmdChangeAspectMode(EngineContext* ctx);
int AdvCmdAspectPositionEnable(EngineContext* ctx);
int AdvCmdIsAspectPositionEnable(EngineContext* ctx);
int AdvCmdGetAspectMode(EngineContext* ctx);
int AdvCmdGetMonitorSize(EngineContext* ctx);
int AdvCmdGetWindowPos(EngineContext* ctx);
int AdvCmdGetSystemMetrics(EngineContext* ctx);
int AdvCmdSetAllMosaicThumbnail(EngineContext* ctx);
int AdvCmdEnableWindowChange(EngineContext* ctx);
int AdvCmdIsEnableWindowChange(EngineContext* ctx);
int AdvCmdSetCursor(EngineContext* ctx);
int AdvCmdSetHideCursorTime(EngineContext* ctx);
int AdvCmdGetHideCursorTime(EngineContext* ctx);

// The desktop metric a script asks for by its Windows number (0 for one not kept, logged at
// level 16 the first time each number is asked for).
int32_t AdvSystemMetricGet(int32_t index);
