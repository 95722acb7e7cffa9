// Handlers of the voice commands of group 0x0d. Arguments in pop order; see the catalogue rows.
#pragma once

// Declares the handlers through which scripts control voices. They take their arguments from the
// script stack reached through the context, and hand values back to the script with AdvResultSet,
// not through the return value. That is 1 in all of them, except when AdvCmdSetVoiceAutopan meets
// a key that is too long and returns 0.
struct EngineContext;

int AdvCmdVoicePlay(EngineContext* ctx);
int AdvCmdVoiceStop(EngineContext* ctx);
int AdvCmdVoiceSetVolume(EngineContext* ctx);
int AdvCmdVoiceGetVolume(EngineContext* ctx);
int AdvCmdSetVoiceInfo(EngineContext* ctx);
int AdvCmdVoiceEnable(EngineContext* ctx);
int AdvCmdIsVoiceEnable(EngineContext* ctx);
int AdvCmdVoiceExVolumeEnable(EngineContext* ctx);
int AdvCmdGetVoiceExVolume(EngineContext* ctx);
int AdvCmdSetVoiceExVolume(EngineContext* ctx);
int AdvCmdVoiceCheckEnable(EngineContext* ctx);
int AdvCmdVoiceAutopanInitialize(EngineContext* ctx);
int AdvCmdVoiceAutopanEnable(EngineContext* ctx);
int AdvCmdSetVoiceAutopan(EngineContext* ctx);
int AdvCmdIsVoiceAutopanEnable(EngineContext* ctx);
int AdvCmdVoiceWait(EngineContext* ctx);
int AdvCmdVoiceMute(EngineContext* ctx);
int AdvCmdVoiceCall(EngineContext* ctx);
int AdvCmdVoiceCallClear(EngineContext* ctx);
int AdvCmdVoiceSetSpeed(EngineContext* ctx);
int AdvCmdVoiceGetSpeed(EngineContext* ctx);
int AdvCmdIsVoicePlay(EngineContext* ctx);
int AdvCmdIsVoiceAudible(EngineContext* ctx);
