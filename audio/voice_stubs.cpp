// Stand-ins for the voice calls of the message window until voices are built. The switch is
// kept process-wide meanwhile; it belongs with the sound state.
#include "audio/voice_stubs.h"

#include <vel/vel.h>

namespace {

int32_t VoiceCut = 0;

void NotBuiltOnce(bool* logged, const char* what) {
  if (*logged) return;
  *logged = true;
  VelDebugPrintf(16, 0, "%s: voices are not built yet", what);
}

}  // namespace

void AdvVoiceChannelRelease(EngineContext* ctx, int32_t channel) {
  (void)ctx;
  (void)channel;
  static bool logged = false;
  NotBuiltOnce(&logged, "AdvVoiceChannelRelease");
}

void AdvVoiceCallEnd(EngineContext* ctx) {
  (void)ctx;
  static bool logged = false;
  NotBuiltOnce(&logged, "AdvVoiceCallEnd");
}

int AdvVoicePlay(EngineContext* ctx, int32_t slot, const char* name, uint32_t flags, int32_t fade, int32_t skipCheck) {
  (void)ctx;
  (void)slot;
  (void)name;
  (void)flags;
  (void)fade;
  (void)skipCheck;
  static bool logged = false;
  NotBuiltOnce(&logged, "AdvVoicePlay");
  return 0;
}

void AdvVoiceCutSet(EngineContext* ctx, int32_t on) {
  (void)ctx;
  VoiceCut = on;
}

int32_t AdvVoiceCutGet(EngineContext* ctx) {
  (void)ctx;
  return VoiceCut;
}
