// The voice load worker: a line's voice (or .mix list) is opened on VEL's work thread while the
// main thread keeps drawing; the main thread then fills the channels and starts the voices.
// The job only opens files and sound handles; everything that touches the sound record runs
// on the main thread when the poll sees the job done.
#pragma once

#include <atomic>
#include <cstdint>

#include <vel/vel.h>

#include "audio/sound_state.h"
#include "audio/voice.h"

struct EngineContext;

// A job run on the work thread: a done flag (written last, release) with a result and a
// parameter pointer.
class ThreadBaseWorker {
 public:
  virtual ~ThreadBaseWorker();
  virtual uint8_t IsDone() const;
  virtual void SetDone(uint8_t done);
  virtual int32_t GetResult() const;
  virtual void SetResult(int32_t result);
  virtual void Reset();
  virtual void SetParam(void* param);
  virtual void* GetParam() const;
  virtual void Run() = 0;

 protected:
  std::atomic<uint8_t> bDone{0};
  int32_t nResult = 0;
  void* lpParam = nullptr;
};

class VoiceLoadWorker : public ThreadBaseWorker {
 public:
  ~VoiceLoadWorker() override;
  void Run() override;
};

// The job's parameters, filled on the main thread before it is queued, and its result, read
// on the main thread once the worker is done.
struct VoiceLoadParams {
  SoundState* lpState;
  int32_t nSlot;
  char szName[kSoundNameBytes + 1];  // a copy: the caller's buffer may change meanwhile
  uint32_t dwFlags;
  uint32_t dwFadeTime;
  uint32_t dwSkipFlags;      // SkipFlags when the job was queued
  uint32_t bVoiceFileCheck;  // voice_check_enable when the job was queued
  // Result: the opened handles by channel and the names they were opened for.
  uint32_t bList;
  VelHandle hSound[kVoiceChannelCount];
  char szNames[kVoiceLineChannels][kSoundNameBytes + 1];
  // Main thread only: 1 from the queueing until the poll (or a wait) takes the result.
  uint32_t bInFlight;
  uint32_t dwStartMask;  // the channels the apply filled

};

extern VoiceLoadWorker VoiceLoader;
extern VoiceLoadParams VoiceLoadArgs;

// The function handed to VelAttachWorkProcess with the worker: runs it.
void AdvVoiceWorkerEntry(void* worker);
// Work thread: opens the voice or list of the parameters. 2 for an opened single voice and
// for any list, 0 for a single voice that did not open.
int AdvVoiceLoadJob(VoiceLoadParams* p);
// Main thread, once the job is done: clears the voice waits and fills the channels with the
// job's handles, with per-character volume, pan, ducking, background-voice pause and waits.
void AdvVoiceLoadApply(EngineContext* ctx, VoiceLoadParams* p);
// Starts the voice channels the apply filled (the job's slot, or the list's channels 0..7),
// with the job's flags and fade.
void AdvVoiceLoadedStart(EngineContext* ctx);

// The line display's asynchronous voice. Begin ends the running voices, clears the voice
// waits and queues the job: 1 when it is in flight (bVoiceLoading set), 0 when nothing was
// started because SkipFlags & 0x35 (the line then goes the synchronous way). With no work
// thread the job runs at once and the next poll takes it.
int AdvVoiceLoadBegin(EngineContext* ctx, const char* name, int slot, uint32_t flags, uint32_t fade);
// -1 while the job is in flight. Once done: bVoiceLoading = 0, the channels are filled and,
// on result 2, the voices started; returns the result (0 when no job was pending).
int AdvVoiceLoadPoll(EngineContext* ctx);
// Waits for a job in flight (letting go of the render lock meanwhile), then releases the
// handles of a result that was never applied and clears bVoiceLoading. Returns at once on the
// work thread, where the job cannot be running.
void AdvVoiceJobWait(EngineContext* ctx);
