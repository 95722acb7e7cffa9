// voice_call hooks: a labelled routine runs when a line whose voice has an entry's key starts,
// and another once every line voice has ended.
#include <cstring>

#include <vel/vel.h>

#include "audio/sound_frame.h"
#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"

namespace {

// Routines that start voices can come back here; the depth bounds the recursion.
int g_nest_depth;

// Runs the routine at a code-base offset now, returning to the current pc. The running
// command's result register and offset are kept across the nested run.
void RoutineRun(EngineContext* ctx, uint32_t offset) {
  if (g_nest_depth >= kVoiceCallNestMax) {
    VelDebugPrintf(16, 0, "voice_call : nested routines over %d, routine 0x%08X not run", kVoiceCallNestMax, offset);
    return;
  }
  ScriptRunner& r = ctx->script.runner;
  if (AdvCodeOffsetCheck(ctx, offset, "voice_call") == 0) return;
  if (AdvDataEntryPush(ctx, r.dwPc, kDataEntryHandler) == 0) return;
  const int32_t result_index = ctx->script.nResultIndex;
  const uint32_t instruction = r.dwInstructionOffset;
  r.dwPc = r.dwCodeBase + offset;
  ++g_nest_depth;
  AdvScriptRun(ctx);
  --g_nest_depth;
  ctx->script.nResultIndex = result_index;
  r.dwInstructionOffset = instruction;
}

}  // namespace

int VoiceCallFind(EngineContext* ctx) {
  const char* voice = ctx->messageWindow.szVoice;
  if (voice[0] == 0) return -1;
  char name[kSoundNameBytes + 1] = {};
  std::memcpy(name, voice, kSoundNameBytes);
  for (int i = 0; i < kVoiceCallEntryCount; ++i)
    if (VoiceKeyMatches(ctx->soundState.voiceCalls[i].szKey, name, false)) return i;
  return -1;
}

void AdvVoiceCallStart(EngineContext* ctx) {
  const int i = VoiceCallFind(ctx);
  if (i < 0) return;
  VoiceCallEntry& e = ctx->soundState.voiceCalls[i];
  e.bActive = 0;
  if (e.dwStartOffset == 0) return;
  e.bActive = 1;
  RoutineRun(ctx, e.dwStartOffset);
}

void AdvVoiceCallEnd(EngineContext* ctx) {
  if (AdvVoicePlayingIs(ctx)) return;
  const int i = VoiceCallFind(ctx);
  if (i < 0) return;
  VoiceCallEntry& e = ctx->soundState.voiceCalls[i];
  if (!e.bActive) return;
  e.bActive = 0;
  if (e.dwEndOffset != 0) RoutineRun(ctx, e.dwEndOffset);
}
