// The line display flow: what a text command does to show a line, and the routines the
// per-frame window step shares with it.
#pragma once

#include <cstdint>

struct EngineContext;
struct MessageWindow;

// The pending line of the asynchronous path (the voice is opened first).
struct AsyncLineArgsState {
  uint32_t dwVoice, dwName, dwText;
  int32_t nTime;
  uint32_t dwMode;
  char szVoiceName[33];   // the voice being opened
  char szLoadedName[33];  // what the line keeps as its voice
};
extern AsyncLineArgsState AsyncLineArgs;
// The voice-async switch (text_set_voice_async).
extern int32_t bTextVoiceAsync;

void MessageWindowNameShow(EngineContext* ctx, MessageWindow* w, uint32_t nameId);
void MessageWindowTextShow(EngineContext* ctx, MessageWindow* w, uint32_t textId);
void MessageWindowTextAppend(EngineContext* ctx, MessageWindow* w, uint32_t textId);
void MessageWindowRevealTimeSet(EngineContext* ctx, MessageWindow* w, int32_t time);
// 1 when the reveal is complete (everything shown).
int MessageWindowRevealUpdate(EngineContext* ctx, MessageWindow* w, uint32_t flags);
// Nonzero when the line's wait may end in auto mode (or f when a key asks for it).
int AdvAutoAdvanceIs(EngineContext* ctx, MessageWindow* w, uint32_t f);
// The read mark of a line: bLineRead from the bit, which is then set. An index outside the
// bitmap counts as unread and sets nothing.
void AdvLineReadMark(EngineContext* ctx, MessageWindow* w, int32_t index);
void AdvLineVoicePlay(EngineContext* ctx, MessageWindow* w, uint32_t voiceId);
// 1 when the line stopped a scene skip (its arguments are back on the stack, the game rewinds).
int AdvSceneSkipUnreadStop(EngineContext* ctx, MessageWindow* w, bool takesTime);
// "ret stack %08x %d/%d" for each call stack entry.
void AdvCallStackDump(EngineContext* ctx);
// set_history (ex 0) and set_history_ex (ex 1).
int AdvHistorySet(EngineContext* ctx, int ex);

int AdvTextAsyncStart(EngineContext* ctx, uint32_t voice, uint32_t name, uint32_t text, int32_t time, uint32_t mode);
// 1 when the line went on at once (no voice job), 0 while the voice is being opened.
int AdvTextAsyncVoiceLoad(EngineContext* ctx, uint32_t voice);
void AdvTextAsyncPoll(EngineContext* ctx);
void AdvTextAsyncFinish(EngineContext* ctx);
// Engine reset and load: a line waiting for its voice is dropped after its job has ended.
void AdvTextAsyncCancel(EngineContext* ctx);

// Group 0x02 handlers (arguments in pop order; see the catalogue rows).
int AdvCmdText(EngineContext* ctx);
int AdvCmdTextH(EngineContext* ctx);
int AdvCmdTextW(EngineContext* ctx);
int AdvCmdTextWh(EngineContext* ctx);
int AdvCmdTextA(EngineContext* ctx);
int AdvCmdTextWa(EngineContext* ctx);
int AdvCmdTextN(EngineContext* ctx);
int AdvCmdTextCat(EngineContext* ctx);
int AdvCmdSetHistory(EngineContext* ctx);
int AdvCmdSetHistoryEx(EngineContext* ctx);
int AdvCmdEnableHistory(EngineContext* ctx);
int AdvCmdGetText(EngineContext* ctx);
int AdvCmdTextSetVoiceAsync(EngineContext* ctx);
int AdvCmdIsTextRead(EngineContext* ctx);
int AdvCmdTextSetRead(EngineContext* ctx);
int AdvCmdTextSetExternal(EngineContext* ctx);
int AdvCmdTextSetCurrentRead(EngineContext* ctx);
int AdvCmdTextClearBuffer(EngineContext* ctx);
int AdvCmdTextSetClickThrough(EngineContext* ctx);
int AdvCmdTextGetClickThrough(EngineContext* ctx);
