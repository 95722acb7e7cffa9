// Group 0x05 (sound effects), the effect wait, the category volumes and the action section's
// play. Each handler pops its arguments in script order and returns 1.
#pragma once

#include <cstdint>

#include <vel/vel.h>

struct EngineContext;
struct SoundState;

// Every category whose prefix begins the file name sets the channel volume, 0..3 in order.
void AdvSeCategoryVolumeApply(const SoundState* s, VelHandle h, const char* name);
// Serves a pending effect wait: 0 when none is pending, else 1 (the command does nothing else).
int AdvSeWaitPoll(EngineContext* ctx);
// First channel without a sound, or -1.
int SeChannelFindFree(const SoundState* s);
// The action section's play of a held effect: loop sets flag 0x01, fade sets 0x04 and fades in
// over d ms. A channel outside 0..15 is logged and nothing plays.
void AdvSeChannelActionPlay(EngineContext* ctx, int32_t ch, int32_t loop, int32_t fade, int32_t d);

int AdvCmdSeLoad(EngineContext* ctx);
int AdvCmdSePlay(EngineContext* ctx);
int AdvCmdSePlayEx(EngineContext* ctx);
int AdvCmdSeStop(EngineContext* ctx);
int AdvCmdSeSetVolume(EngineContext* ctx);
int AdvCmdSeGetVolume(EngineContext* ctx);
int AdvCmdSeUnload(EngineContext* ctx);
int AdvCmdSeWait(EngineContext* ctx);
int AdvCmdSetSeInfo(EngineContext* ctx);
int AdvCmdGetSeExVolume(EngineContext* ctx);
int AdvCmdSetSeExVolume(EngineContext* ctx);
int AdvCmdSeEnable(EngineContext* ctx);
int AdvCmdIsSeEnable(EngineContext* ctx);
int AdvCmdSeSetPan(EngineContext* ctx);
int AdvCmdSeMute(EngineContext* ctx);
