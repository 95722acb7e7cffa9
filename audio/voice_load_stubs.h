// The voice-load seam of the asynchronous text line: the voice file is opened on the work
// thread before the line shows. Until the voice worker exists, nothing is started (the line
// goes on at once without a voice).
#pragma once

#include <cstdint>

struct EngineContext;

// Starts opening name into voice slot `slot`: 1 when a job runs, 0 when none was started.
int AdvVoiceLoadBegin(EngineContext* ctx, const char* name, int32_t slot, uint32_t flags, int32_t fade);
// -1 while the job runs, else its result (0 nothing opened, 2 voices loaded).
int AdvVoiceLoadPoll(EngineContext* ctx);
// Blocks until a running job has ended (reset, load).
void AdvVoiceJobWait(EngineContext* ctx);
// Starts every loaded voice of channels 0..7 together.
void AdvVoiceLoadedStart(EngineContext* ctx);
