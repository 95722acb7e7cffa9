// Group 0x04 (BGM, master volume, raw sound queries) and the BGM helpers the frame upkeep and
// the save points use. Each handler pops its arguments in script order and returns 1 unless its
// row says otherwise.
#pragma once

#include <cstdint>

struct EngineContext;
struct BgmChannel;

// Fade-in of bgm_play / bgm_play2: (flags & 4) x time, divided by 16 while skipping. A negative
// time counts as 0.
uint32_t AdvBgmFadeInTime(uint32_t flags, int32_t time, uint32_t skip_flags);
// The channel volume (percent) a record's running fade has reached now; nVolume without one.
int32_t AdvBgmFadeVolumeNow(const BgmChannel& c);
// bgm_play on channel -1: drops records whose deck went idle and follows a single deck.
void AdvBgmFold(EngineContext* ctx);

int AdvCmdBgmPlay(EngineContext* ctx);
int AdvCmdBgmStop(EngineContext* ctx);
int AdvCmdBgmSetVolume(EngineContext* ctx);
int AdvCmdBgmGetVolume(EngineContext* ctx);
int AdvCmdBgmGetAutoVolume(EngineContext* ctx);
int AdvCmdBgmSetVolumeUsers(EngineContext* ctx);
int AdvCmdBgmSetAutoVolume(EngineContext* ctx);
int AdvCmdBgmPause(EngineContext* ctx);
int AdvCmdGetBgmFilename(EngineContext* ctx);
int AdvCmdBgmLoad(EngineContext* ctx);
int AdvCmdBgmPlay2(EngineContext* ctx);
int AdvCmdSetMasterVolume(EngineContext* ctx);
int AdvCmdGetMasterVolume(EngineContext* ctx);
int AdvCmdMuteMasterVolume(EngineContext* ctx);
int AdvCmdBgmMute(EngineContext* ctx);
int AdvCmdMuteBgmAutoVolume(EngineContext* ctx);
int AdvCmdGetBgmStatus(EngineContext* ctx);
int AdvCmdGetBgmPos(EngineContext* ctx);
int AdvCmdGetBgmCh(EngineContext* ctx);
int AdvCmdSoundReadReg(EngineContext* ctx);
