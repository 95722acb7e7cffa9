// Stand-ins for the voice calls of the message window until voices are built, and the
// voice-cut switch of the sound state.
#include "audio/voice_stubs.h"

#include <vel/vel.h>
#include "engine/engine_context.h"

namespace {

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

void AdvVoiceCutSet(EngineContext* ctx, int32_t on) { ctx->soundState.bVoiceCut = static_cast<uint32_t>(on); }

int32_t AdvVoiceCutGet(EngineContext* ctx) { return static_cast<int32_t>(ctx->soundState.bVoiceCut); }
