// Stand-ins until the voice worker exists: no job is ever started.
#include "audio/voice_load_stubs.h"

#include <vel/vel.h>

// Answers the voice-load calls without doing any work: begin and poll return 0, the other two
// return at once, and the first begin writes a single debug line.
int AdvVoiceLoadBegin(EngineContext* ctx, const char* name, int32_t slot, uint32_t flags, int32_t fade) {
  (void)ctx, (void)name, (void)slot, (void)flags, (void)fade;
  static bool logged = false;
  if (!logged) {
    logged = true;
    VelDebugPrintf(16, 0, "voices are not opened ahead yet: asynchronous lines show without their voice");
  }
  return 0;
}

int AdvVoiceLoadPoll(EngineContext* ctx) {
  (void)ctx;
  return 0;
}

void AdvVoiceJobWait(EngineContext* ctx) { (void)ctx; }

void AdvVoiceLoadedStart(EngineContext* ctx) { (void)ctx; }
