// The voice load worker. The work thread opens the voice files and nothing else; the main
// thread fills and starts the channels in the same order as a voice started at once, so only
// the frame on which the voice starts differs.
#include "audio/voice_worker.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_frame.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"

VoiceLoadWorker VoiceLoader;
VoiceLoadParams VoiceLoadArgs;

namespace {

// Skip bits under which a line's voice is not opened at all.
constexpr uint32_t kSkipVoiceBits = 0x35;

void NameCopy(char (&out)[kSoundNameBytes + 1], const char* name) {
  const size_t n = name ? strnlen(name, kSoundNameBytes) : 0;
  std::memcpy(out, name ? name : "", n);
  out[n] = 0;
}

VelHandle VoiceOpen(const VoiceLoadParams* p, const char* name) {
  VelHandle h = AdvSoundLoadSkip(name, kSoundTypeVoice, nullptr, p->dwSkipFlags);
  if (h == 0 && p->bVoiceFileCheck) VelDebugPrintf(0, 0, "voice file read : %s", name);
  return h;
}

// Frees what a job opened; the result can no longer be applied.
void ResultRelease(VoiceLoadParams* p) {
  for (VelHandle& h : p->hSound) {
    VelSoundRelease(h);
    h = 0;
  }
}

int DoneIs(void* worker) { return static_cast<ThreadBaseWorker*>(worker)->IsDone(); }

}  // namespace

ThreadBaseWorker::~ThreadBaseWorker() = default;
uint8_t ThreadBaseWorker::IsDone() const { return bDone.load(std::memory_order_acquire); }
void ThreadBaseWorker::SetDone(uint8_t done) { bDone.store(done, std::memory_order_release); }
int32_t ThreadBaseWorker::GetResult() const { return nResult; }
void ThreadBaseWorker::SetResult(int32_t result) { nResult = result; }
void ThreadBaseWorker::Reset() {
  nResult = 0;
  bDone.store(0, std::memory_order_release);
}
void ThreadBaseWorker::SetParam(void* param) { lpParam = param; }
void* ThreadBaseWorker::GetParam() const { return lpParam; }

VoiceLoadWorker::~VoiceLoadWorker() = default;

void VoiceLoadWorker::Run() {
  Reset();
  auto* p = static_cast<VoiceLoadParams*>(GetParam());
  SetResult(0);
  const int result = p != nullptr ? AdvVoiceLoadJob(p) : 0;
  SetResult(result);
  SetDone(1);
}

void AdvVoiceWorkerEntry(void* worker) { static_cast<ThreadBaseWorker*>(worker)->Run(); }

int AdvVoiceLoadJob(VoiceLoadParams* p) {
  for (VelHandle& h : p->hSound) h = 0;
  std::memset(p->szNames, 0, sizeof p->szNames);
  p->bList = 0;
  VoiceMixList list;
  if (!VoiceMixLoad(p->szName, &list)) {
    if (p->nSlot < 0 || p->nSlot >= kVoiceChannelCount) return 0;
    p->hSound[p->nSlot] = VoiceOpen(p, p->szName);
    return p->hSound[p->nSlot] != 0 ? 2 : 0;
  }
  p->bList = 1;
  for (int i = 0; i < kVoiceLineChannels; ++i) {
    NameCopy(p->szNames[i], list.szName[i]);
    if (list.szName[i][0] != 0) p->hSound[i] = VoiceOpen(p, list.szName[i]);
  }
  return 2;
}

void AdvVoiceLoadApply(EngineContext* ctx, VoiceLoadParams* p) {
  SoundState& s = ctx->soundState;
  s.dwVoiceWaitMask = 0;
  const uint32_t flags = p->dwFlags;
  p->dwStartMask = 0;
  if (!p->bList) {
    const int slot = p->nSlot;
    if (slot < 0 || slot >= kVoiceChannelCount) {
      VelDebugPrintf(0, 0, "voice_play: channel %d outside 0..8 [%s]", slot, p->szName);
      return;
    }
    VoiceChannel& ch = s.voiceChannels[slot];
    VelSoundRelease(ch.hSound);
    ch = {};
    ch.hSound = p->hSound[slot];
    p->hSound[slot] = 0;
    if (ch.hSound == 0) return;
    p->dwStartMask = 1u << slot;
    AdvVoiceChannelPrepare(ctx, slot, p->szName, flags);
    if (!(flags & kVoiceFlagNoDuck) && slot != 8) AdvBgmDuckApply(ctx, 1);
    AdvBgvAutoPause(ctx, p->szName);
    if (flags & kVoiceFlagWait) s.dwVoiceWaitMask |= 1u << slot;
    return;
  }
  // A list replaces every line voice.
  AdvVoiceChannelRelease(ctx, -1);
  for (int i = 0; i < kVoiceLineChannels; ++i) {
    VoiceChannel& ch = s.voiceChannels[i];
    ch.hSound = p->hSound[i];
    p->hSound[i] = 0;
    if (ch.hSound == 0) continue;
    p->dwStartMask |= 1u << i;
    AdvVoiceChannelPrepare(ctx, i, p->szNames[i], flags);
    if (flags & kVoiceFlagWait) s.dwVoiceWaitMask |= 1u << i;
  }
  if (!(flags & kVoiceFlagNoDuck)) AdvBgmDuckApply(ctx, 1);
}

void AdvVoiceLoadedStart(EngineContext* ctx) {
  const VoiceLoadParams& p = VoiceLoadArgs;
  const int loop = (p.dwFlags & kVoiceFlagLoop) ? 1 : 0;
  for (int i = 0; i < kVoiceChannelCount; ++i) {
    // Only what this job filled: a sound another caller left in a channel is not restarted.
    if (!(p.dwStartMask & (1u << i))) continue;
    VelHandle h = ctx->soundState.voiceChannels[i].hSound;
    if (h == 0) continue;
    if (p.dwFlags & kVoiceFlagFadeIn)
      VelSoundPlayFade(h, loop, static_cast<int>(p.dwFadeTime));
    else
      VelSoundPlay(h, loop);
  }
}

int AdvVoiceLoadBegin(EngineContext* ctx, const char* name, int slot, uint32_t flags, uint32_t fade) {
  // One job at a time: a line never starts another before the last was taken.
  AdvVoiceJobWait(ctx);
  AdvVoiceChannelRelease(ctx, -1);
  ctx->soundState.dwVoiceWaitMask = 0;
  const uint32_t skip = isAdvSkipIs(ctx);
  if (skip & kSkipVoiceBits) {
    AdvVoiceLoadingSet(0);
    return 0;
  }
  AdvVoiceLoadingSet(1);
  VoiceLoadParams& p = VoiceLoadArgs;
  p = {};
  p.lpState = &ctx->soundState;
  p.nSlot = slot;
  NameCopy(p.szName, name);
  p.dwFlags = flags;
  p.dwFadeTime = fade;
  p.dwSkipFlags = skip;
  p.bVoiceFileCheck = AdvVoiceFileCheck(ctx);
  p.bInFlight = 1;
  VoiceLoader.Reset();
  VoiceLoader.SetParam(&p);
  if (!VelAttachWorkProcess(AdvVoiceWorkerEntry, &VoiceLoader)) {
    VelDebugPrintf(16, 0, "voice load : no work thread, the voice opens on the main thread");
    AdvVoiceWorkerEntry(&VoiceLoader);
  }
  return 1;
}

int AdvVoiceLoadPoll(EngineContext* ctx) {
  VoiceLoadParams& p = VoiceLoadArgs;
  if (!p.bInFlight) return 0;
  if (!VoiceLoader.IsDone()) return -1;
  p.bInFlight = 0;
  AdvVoiceLoadingSet(0);
  AdvVoiceLoadApply(ctx, &p);
  const int result = VoiceLoader.GetResult();
  if (result == 2) AdvVoiceLoadedStart(ctx);
  return result;
}

void AdvVoiceJobWait(EngineContext* ctx) {
  (void)ctx;
  VoiceLoadParams& p = VoiceLoadArgs;
  if (VelIsWorkThreadId() || !p.bInFlight) return;
  if (!VoiceLoader.IsDone() && !VelWorkWaitFor(DoneIs, &VoiceLoader)) {
    // The queue ran dry without the job: it can never report, so nothing of it is kept.
    VelDebugPrintf(0, 0, "voice load : the job was lost before it ran [%s]", p.szName);
    p.bInFlight = 0;
    AdvVoiceLoadingSet(0);
    return;
  }
  p.bInFlight = 0;
  ResultRelease(&p);
  AdvVoiceLoadingSet(0);
}
