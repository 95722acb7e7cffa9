// Handlers of the background-voice commands of group 0x0d. Arguments in pop order; see the
// catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdBgvPlay(EngineContext* ctx);
int AdvCmdBgvStop(EngineContext* ctx);
int AdvCmdBgvEnable(EngineContext* ctx);
int AdvCmdBgvPause(EngineContext* ctx);
int AdvCmdBgvMute(EngineContext* ctx);
int AdvCmdSetBgvVolume(EngineContext* ctx);
int AdvCmdGetBgvVolume(EngineContext* ctx);
int AdvCmdSetBgvAutoVolume(EngineContext* ctx);
