// The routines of a text line: name and text drawn into the window, the reveal timing, the
// read mark, the voice, the scene-skip stop, the asynchronous path and set_history.
#include "text/text_line.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "audio/voice_worker.h"
#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_message.h"
#include "graphics/action_frame.h"
#include "graphics/graph_object.h"
#include "save/save_point.h"
#include "text/history_write.h"
#include "text/message_window_state.h"
#include "text/message_window_update.h"
#include "text/text_expand.h"
#include "text/text_layout.h"
#include "text/text_reveal.h"
#include "audio/sound_frame.h"

// Turns the text, name and voice values of a script command into a line shown in
// ctx->messageWindow, its history entry and its timed reveal. Drawing leaves the pens, the reveal
// length and the mask in the window; MessageWindowRevealTimeSet then starts the clock that
// MessageWindowRevealUpdate and AdvAutoAdvanceIs read. On the asynchronous path AdvTextAsyncStart
// stores the line in AsyncLineArgs and opens the voice first. The line is drawn either at once or
// by AdvTextAsyncPoll, which waits in AsyncLineCallback until the load has a result, and both ways
// end in AdvTextAsyncFinish.
AsyncLineArgsState AsyncLineArgs;
int32_t bTextVoiceAsync;

namespace {

constexpr size_t kRecordBytes = 4096;  // a text record: the 4-byte read-mark word, then the text
constexpr size_t kTextBytes = sizeof(MessageWindow::szText);
constexpr size_t kVoiceBytes = sizeof(MessageWindow::szVoice);
constexpr int kScriptMessageUnread = 1;

VelHandle SpriteOf(const GraphObject* o) { return o ? o->hSprite : 0; }

int32_t TextSpeed(EngineContext* ctx) { return MessageWindowSettings(ctx)->nTextSpeed; }

bool RecordingIs(EngineContext* ctx) { return ctx->historyLog.bRecordOff == 0; }

struct TextRecord {
  int32_t nIndex;
  char szText[kRecordBytes + 1];
};

// The record of a text value; the text is NUL-terminated.
void RecordRead(EngineContext* ctx, uint32_t textId, TextRecord* rec) {
  char raw[kRecordBytes + 1];
  AdvTextGet(ctx, raw, textId, sizeof raw);
  std::memcpy(&rec->nIndex, raw, 4);
  std::memcpy(rec->szText, raw + 4, sizeof raw - 4);
  rec->szText[sizeof raw - 4] = 0;
}

// The bitmap holds one bit per index, so 100 bytes cover 0 to 799. The sign is tested first
// because the cast would turn a negative index into a huge one.
bool ReadMarkValid(int32_t index) {
  const SystemFileRecords* f = AdvSystemFiles();
  return index >= 0 && f != nullptr && f->lpReadFlagBitmap != nullptr &&
         static_cast<uint32_t>(index) / 8 < f->dwReadFlagBitmapSize;
}

void PairFromDefaults(MessageWindow* w) {
  w->dwColour = w->dwDefColour;
  w->dwEdgeColour = w->dwDefEdgeColour;
}

// Takes the font's colours at the start of a line as the pair to return to; PairFromDefaults puts
// them back once the line is done.
void DefaultsFromFont(MessageWindow* w) {
  VelFontGetColor(&w->dwDefColour, &w->dwDefEdgeColour);
  PairFromDefaults(w);
}

void SaveTextSet(EngineContext* ctx, const char* text) {
  char* save = ctx->saveContext.szSaveText;
  std::memset(save, 0, kSaveTextBytes);
  // Looking one byte past the limit tells a text that just reaches it from a longer one. A longer
  // text leaves the save buffer empty instead of cut.
  const size_t n = strnlen(text, kSaveTextBytes + 1);
  if (n <= kSaveTextBytes) std::memcpy(save, text, std::min(n, kSaveTextBytes - 1));
}

// The name of a file value, at most 31 bytes and a NUL (a 32-byte name is cut, logged).
void VoiceNameGet(EngineContext* ctx, uint32_t voiceId, char out[33]) {
  std::memset(out, 0, 33);
  AdvFileNameGet(ctx, out, voiceId, 1);
  if (strnlen(out, 32) == 32) {
    VelDebugPrintf(16, 0, "voice name %.32s cut to 31 bytes", out);
    SjisCutTail(out, kVoiceBytes - 1);
  }
}

// A prefix length of 0 refuses nothing; without that test strncmp over zero bytes would match
// every name.
bool HeroVoiceRefused(const char* name) {
  return bHeroVoicePresent == 0 && nHeroPrefixLength > 0 &&
         std::strncmp(name, kHeroVoicePrefix, static_cast<size_t>(nHeroPrefixLength)) == 0;
}

// name must not point into w->szVoice, which is cleared before the copy.
void VoiceKeep(EngineContext* ctx, MessageWindow* w, const char* name, const char* trace) {
  std::memset(w->szVoice, 0, kVoiceBytes);
  std::memcpy(w->szVoice, name, strnlen(name, kVoiceBytes - 1));
  AdvHistoryWrite(ctx, w->szVoice, kHistoryVoice);
  VelDebugPrintf(10, 0, "%s : voice %s", trace, w->szVoice);
  // Bit 2 says the line has a voice, bit 1 (set by MessageWindowNameShow) that it has a name. The
  // callers that start a line reset both.
  w->dwLineFlags |= 2;
}

// For a line that starts no voice of its own: the earlier voice is released only when
// AdvVoiceCutGet says so, otherwise it is left alone.
void VoiceCut(EngineContext* ctx) {
  if (AdvVoiceCutGet(ctx)) AdvVoiceChannelRelease(ctx, -1);
}

}  // namespace

// ---- drawing ---------------------------------------------------------------------------------

void MessageWindowNameShow(EngineContext* ctx, MessageWindow* w, uint32_t nameId) {
  const VelHandle sprite = SpriteOf(w->lpNameObject);
  TextSpritePaint(ctx, sprite);
  std::memset(w->szName, 0, sizeof w->szName);
  if (SpeakerNameResolve(ctx, w, nameId, w->szName)) {
    int32_t penX = 0, penY = w->nType == 1 ? 0 : 2;
    const uint32_t colours[2] = {w->dwColour, w->dwEdgeColour};
    VelFontSetFontSize(w->nFontSize);
    // No mask is passed, so the name is drawn whole and takes no part in the reveal.
    AdvTextLayout(ctx, sprite, w->szName, &penX, &penY, kNameSpriteWidth, kNameSpriteHeight, w->nFontSize, 0,
                  colours, nullptr);
    w->dwLineFlags |= 1;
    AdvHistoryWrite(ctx, w->szName, kHistoryName);
  } else if (RecordingIs(ctx)) {
    AdvHistoryWrite(ctx, nullptr, kHistoryName);
  }
}

// Starts a new page: the sprite is repainted and the pens and resume time go back to zero.
// w->nTimeArg must be set beforehand, as it helps decide whether a reveal is prepared.
void MessageWindowTextShow(EngineContext* ctx, MessageWindow* w, uint32_t textId) {
  const VelHandle sprite = SpriteOf(w->lpTextObject);
  TextSpritePaint(ctx, sprite);
  w->RevealMask.bReady = 0;
  w->RevealMask.nLineHeight = w->RevealMask.nDefLineHeight;
  auto rec = std::make_unique<TextRecord>();
  RecordRead(ctx, textId, rec.get());
  AdvLineReadMark(ctx, w, rec->nIndex);
  AdvTextExpand(ctx, w->szText, kTextBytes, rec->szText);
  w->nPenX = w->nPenY = 0;
  w->dwRevealResume = 0;
  const uint32_t colours[2] = {w->dwColour, w->dwEdgeColour};
  VelFontSetFontSize(w->nFontSize);
  // The mask is handed over only when its index buffer exists; without one the layout returns 0 as
  // the reveal length.
  w->nRevealLength = AdvTextLayout(ctx, sprite, w->szText, &w->nPenX, &w->nPenY, w->nWidth, w->nHeight, w->nFontSize,
                                   w->nRubySize, colours, w->RevealMask.lpIndex ? &w->RevealMask : nullptr);
  if (TextRevealMode.bRevealSpaceSkip) w->nRevealLength += kRevealEdge;
  // With no time argument and a text speed of 0 the update shows everything at once, so there is
  // no gradual reveal to prepare.
  if (w->nTimeArg != 0 || TextSpeed(ctx) != 0) TextRevealPrepare(ctx, sprite, &w->RevealMask);
  AdvHistoryWrite(ctx, w->szText, kHistoryText);
}

void MessageWindowTextAppend(EngineContext* ctx, MessageWindow* w, uint32_t textId) {
  auto rec = std::make_unique<TextRecord>();
  RecordRead(ctx, textId, rec.get());
  AdvLineReadMark(ctx, w, rec->nIndex);
  // Expanded into its own buffer because w->szText still holds the page so far, which the new part
  // is joined to below.
  auto work = std::make_unique<char[]>(kTextBytes);
  AdvTextExpand(ctx, work.get(), kTextBytes, rec->szText);
  const int32_t size = std::max(1, w->nFontSize);
  // The time the text already on the page is worth, so that the reveal goes on from there instead
  // of replaying it. A length of 480 at size 24 and speed 30 gives 20 * 30 = 600. It must be
  // worked out before the new length is added.
  w->dwRevealResume = static_cast<uint32_t>(w->nRevealLength / size) * static_cast<uint32_t>(TextSpeed(ctx));
  const VelHandle sprite = SpriteOf(w->lpTextObject);
  const uint32_t colours[2] = {w->dwColour, w->dwEdgeColour};
  VelFontSetFontSize(w->nFontSize);
  // The pens still stand where the last text ended, so the new part follows on in the same box.
  w->nRevealLength += AdvTextLayout(ctx, sprite, work.get(), &w->nPenX, &w->nPenY, w->nWidth, w->nHeight,
                                    w->nFontSize, w->nRubySize, colours,
                                    w->RevealMask.lpIndex ? &w->RevealMask : nullptr);
  TextRevealPrepare(ctx, sprite, &w->RevealMask);
  // The page text is kept whole characters within its buffer; the layout had all of it.
  const size_t have = strnlen(w->szText, kTextBytes - 1);
  const size_t add = strlen(work.get());
  const size_t room = kTextBytes - 1 - have;
  if (add > room) {
    VelDebugPrintf(16, 0, "text_cat : the page text is cut at %u bytes", static_cast<unsigned>(kTextBytes - 1));
    std::memcpy(w->szText + have, work.get(), room);
    w->szText[kTextBytes - 1] = 0;
    SjisCutTail(w->szText + have, room);
  } else {
    std::memcpy(w->szText + have, work.get(), add + 1);
  }
  // The history receives the whole joined page, not just the added part.
  AdvHistoryWrite(ctx, w->szText, kHistoryText);
}

// ---- timing ----------------------------------------------------------------------------------

void MessageWindowRevealTimeSet(EngineContext* ctx, MessageWindow* w, int32_t time) {
  // A time of 0 derives the duration from the length: 480 at size 24 is 20 character widths, and
  // at speed 30 that makes 600. The division drops a partial width.
  if (time == 0) {
    const int32_t size = std::max(1, w->nFontSize);
    w->dwPhaseTime = static_cast<uint32_t>(w->nRevealLength / size) * static_cast<uint32_t>(TextSpeed(ctx));
  } else if (time < 0) {
    w->TextState |= kLineVariantAtOnce;
    // Stored unsigned, so -1 becomes 4294967295 and elapsed time alone will practically never
    // reach it.
    w->dwPhaseTime = static_cast<uint32_t>(time);
  } else {
    w->dwPhaseTime = static_cast<uint32_t>(time);
  }
  w->dwPhaseStart = VeltimeGetTime();
}

int MessageWindowRevealUpdate(EngineContext* ctx, MessageWindow* w, uint32_t flags) {
  // Latched input counts only in the main script pass, and only while the latch is both enabled
  // and armed.
  const bool latch = ScriptPassId.load(std::memory_order_relaxed) == kPassMain && AdvanceLatch.dwEnabled &&
                     AdvanceLatch.dwArmed;
  const uint32_t keys = latch ? AdvanceLatch.dwBits : 0;
  const VelHandle sprite = SpriteOf(w->lpTextObject);
  if (keys == 0 && flags == 0 && (w->nTimeArg != 0 || TextSpeed(ctx) != 0)) {
    // Elapsed time including the part credited to earlier text. The sum is unsigned, so a clock
    // that wraps still gives the right difference.
    const uint32_t e = w->dwRevealResume + VeltimeGetTime() - w->dwPhaseStart;
    // A zero duration would divide by zero, so it counts as no progress; the strict test below
    // then reports completion as soon as any time has passed.
    const float p = w->dwPhaseTime == 0 ? 0.0f
                                        : static_cast<float>(std::min(e, w->dwPhaseTime)) /
                                              static_cast<float>(w->dwPhaseTime);
    // The position runs kRevealEdge beyond the text length. With 300 of 600 elapsed it stands at
    // half of that sum.
    TextRevealApply(sprite, &w->RevealMask,
                    static_cast<int32_t>(static_cast<float>(w->nRevealLength + kRevealEdge) * p));
    AdvVoiceCallEnd(ctx);
    // Complete only once the elapsed time exceeds the duration; at exactly the duration the full
    // text is applied but 0 is still returned.
    return w->dwPhaseTime < e ? 1 : 0;
  }
  // Input, a caller's flag, or no time argument with speed 0: the full position is applied and the
  // reveal is complete in this call.
  TextRevealApply(sprite, &w->RevealMask, w->nRevealLength + kRevealEdge);
  AdvVoiceCallEnd(ctx);
  return 1;
}

int AdvAutoAdvanceIs(EngineContext* ctx, MessageWindow* w, uint32_t f) {
  const uint32_t e = VeltimeGetTime() - w->dwPhaseStart;
  // Without a playing voice the line's duration alone decides, unless f asks for an earlier end.
  if (!AdvVoicePlayingIs(ctx)) return e >= w->dwPhaseTime ? 1 : static_cast<int>(f != 0);
  // A playing voice normally holds the line past its duration, but a muted one does not.
  if (AdvVoiceMutedIs(ctx) && e >= w->dwPhaseTime) return 1;
  if (ScriptPassId.load(std::memory_order_relaxed) == kPassMain && AdvanceLatch.dwArmed &&
      (isAdvSkipIs(ctx) & kSkipAdvance))
    return 1;
  return static_cast<int>(f != 0);
}

// ---- read marks, voice, scene skip --------------------------------------------------------------

void AdvLineReadMark(EngineContext* ctx, MessageWindow* w, int32_t index) {
  const bool valid = ReadMarkValid(index);
  // A line already read leaves here, so a running skip goes on undisturbed.
  if (valid && AdvReadFlagIs(index)) {
    w->bLineRead = 1;
    return;
  }
  if (valid) AdvReadFlagSet(index);
  w->bLineRead = 0;
  // An unread line during a skip that may not pass unread text posts the message. An index outside
  // the bitmap gets here on each showing, since its mark cannot be stored.
  if (MessageWindowSettings(ctx)->bSkipUnread == 0 && ctx->words.dwSkip != 0) {
    w->bClickLatch = 0;
    AdvScriptMessagePost(ctx, kScriptMessageUnread, 0);
  }
}

void AdvLineVoicePlay(EngineContext* ctx, MessageWindow* w, uint32_t voiceId) {
  std::memset(w->szVoice, 0, kVoiceBytes);
  if (voiceId != kTextIdNone) {
    char name[33];
    VoiceNameGet(ctx, voiceId, name);
    if (name[0] != 0 && !HeroVoiceRefused(name)) {
      const SoundState& s = ctx->soundState;
      // Categories count only while they are switched on, as for the voice's own volume; a
      // game that never sets them up still hears its lines.
      bool play = true;
      if (s.bVoiceCategoryOn) {
        const VoiceCategory* cat = nullptr;
        // The first matching category wins, so the order of the table matters. Its switch and
        // volume then replace the default category's entirely; the default is consulted only when
        // nothing matches.
        for (const VoiceCategory& c : s.voiceCategories)
          if (c.bInit && VoiceKeyMatches(c.szKey, name, false)) {
            cat = &c;
            break;
          }
        const VoiceCategory& d = s.defaultVoiceCategory;
        if (cat != nullptr)
          play = cat->bEnable && cat->nVolume > 0;
        else
          play = d.bInit && d.bEnable && d.nVolume > 0;
      }
      if (!play) {
        VoiceKeep(ctx, w, name, "text");  // kept for replay and the history, not played
        return;
      }
      AdvVoiceChannelRelease(ctx, -1);
      if (AdvVoicePlay(ctx, 0, name, 0, 0, 1) != 0) {
        // The name is in the window while AdvVoiceCallStart runs; VoiceKeep then clears and
        // refills the same field.
        std::memcpy(w->szVoice, name, strnlen(name, kVoiceBytes - 1));
        AdvVoiceCallStart(ctx);
        VoiceKeep(ctx, w, name, "text");
        return;
      }
    }
  }
  // Reached when the line has no voice, an empty or refused name, or a voice that failed to start.
  VoiceCut(ctx);
}

int AdvSceneSkipUnreadStop(EngineContext* ctx, MessageWindow* w, bool takesTime) {
  EngineWords& words = ctx->words;
  if (!words.dwSceneSkip || words.dwSceneSkipParam != 0) return 0;
  // Only the read-mark word at the head of the record is needed here, not the text.
  char raw[8] = {};
  AdvTextGet(ctx, raw, w->dwTextId, sizeof raw);
  int32_t index;
  std::memcpy(&index, raw, 4);
  if (ReadMarkValid(index) && AdvReadFlagIs(index)) return 0;
  // Pushed in reverse of the pop order, which leaves the voice on top, then name, text and time,
  // ready for the command to run again. takesTime must match whether that command pops a time, or
  // the stack would be off by one.
  if (takesTime) AdvStackPush(ctx, w->nTimeArg);
  AdvStackPush(ctx, static_cast<int32_t>(w->dwTextId));
  AdvStackPush(ctx, static_cast<int32_t>(w->dwNameId));
  AdvStackPush(ctx, static_cast<int32_t>(w->dwVoiceId));
  VelDebugPrintf(10, 0, "cancel scene skip text\n");
  words.dwSceneSkip = 0;
  // The arguments are already back on the stack and the skip is off when the save point is taken.
  // A locked save point is left as it is, and the rewind follows either way.
  if (!ctx->saveContext.bSavePointLock) AdvSavePointTake(ctx, ctx->script.runner.dwPc - 12);
  AdvSavePointRewind(ctx);
  return 1;
}

void AdvCallStackDump(EngineContext* ctx) {
  if (!ctx->hEngineList) return;
  const int count = VelListGetDataCount(ctx->hEngineList, kEngineListCallStack);
  VelListPos pos{};
  int i = 0;
  for (void* d = VelListFind(ctx->hEngineList, kEngineListCallStack, &pos); d; d = VelListFindNext(&pos))
    VelDebugPrintf(10, 0, "ret stack %08x %d/%d", static_cast<const DataEntry*>(d)->dwOffset, ++i, count);
}

// ---- the asynchronous path -----------------------------------------------------------------------

int AdvTextAsyncStart(EngineContext* ctx, uint32_t voice, uint32_t name, uint32_t text, int32_t time, uint32_t mode) {
  const ScriptRunner& r = ctx->script.runner;
  VelDebugPrintf(10, 0, "script_point %08x(%08x)", r.dwPc, r.dwInstructionOffset);
  AdvCallStackDump(ctx);
  AsyncLineArgs = {};
  AsyncLineArgs.dwVoice = voice, AsyncLineArgs.dwName = name, AsyncLineArgs.dwText = text;
  AsyncLineArgs.nTime = time, AsyncLineArgs.dwMode = mode;
  // Drops a poll left from an earlier line, which would otherwise run with the arguments just
  // stored.
  AsyncLineCallback.store(nullptr, std::memory_order_relaxed);
  MessageWindow& w = ctx->messageWindow;
  if (!w.bInit) {
    VelDebugPrintf(0, 0, "text initialize error : %s", "text*");
    return 0;
  }
  // The ids and the time must be in the window before AdvSceneSkipUnreadStop, which pushes them
  // back from there.
  w.dwNameId = name, w.dwTextId = text, w.dwVoiceId = voice;
  w.TextState = 0;
  w.dwLineFlags = 0;
  w.nTimeArg = time;
  w.bExternal = 0;
  if (AdvSceneSkipUnreadStop(ctx, &w, true)) return 1;
  // Raised before the load begins. It is lowered just below when no job was started, else by the
  // poll or by AdvTextAsyncCancel.
  AdvVoiceLoadingSet(1);
  if (AdvTextAsyncVoiceLoad(ctx, voice) == 0) {
    AsyncLineCallback.store(AdvTextAsyncPoll, std::memory_order_relaxed);
    return 1;
  }
  AdvVoiceLoadingSet(0);
  // Shown now as the poll would show it, without starting a voice.
  std::memset(w.szText, 0, kTextBytes);
  DefaultsFromFont(&w);
  // A continued line is drawn with recording off, so it opens no history entry; AdvTextAsyncFinish
  // switches recording on again.
  if (mode & kLineVariantContinue)
    ctx->historyLog.bRecordOff = 1;
  else if (RecordingIs(ctx))
    AdvHistoryWrite(ctx, nullptr, kHistoryOpen);
  MessageWindowNameShow(ctx, &w, name);
  MessageWindowTextShow(ctx, &w, text);
  std::memset(w.szVoice, 0, kVoiceBytes);
  std::memcpy(w.szVoice, AsyncLineArgs.szLoadedName, strnlen(AsyncLineArgs.szLoadedName, kVoiceBytes - 1));
  AdvVoiceCallStart(ctx);
  // szLoadedName is filled only when a skip suppressed the load. The voice is then kept for the
  // line without being played, while a load that failed to start leaves it empty.
  if (w.szVoice[0] != 0) VoiceKeep(ctx, &w, AsyncLineArgs.szLoadedName, "text*");
  AdvTextAsyncFinish(ctx);
  return 1;
}

int AdvTextAsyncVoiceLoad(EngineContext* ctx, uint32_t voice) {
  MessageWindow& w = ctx->messageWindow;
  std::memset(AsyncLineArgs.szVoiceName, 0, sizeof AsyncLineArgs.szVoiceName);
  std::memset(AsyncLineArgs.szLoadedName, 0, sizeof AsyncLineArgs.szLoadedName);
  std::memset(w.szVoice, 0, kVoiceBytes);
  if (voice != kTextIdNone) VoiceNameGet(ctx, voice, AsyncLineArgs.szVoiceName);
  if (AsyncLineArgs.szVoiceName[0] == 0 || HeroVoiceRefused(AsyncLineArgs.szVoiceName)) {
    VoiceCut(ctx);
    return 1;
  }
  AdvVoiceChannelRelease(ctx, -1);
  ctx->soundState.dwVoiceWaitMask = 0;
  // While one of these skip bits is set no voice is opened; the name alone is passed on through
  // szLoadedName.
  if ((isAdvSkipIs(ctx) & 0x35) == 0) {
    if (AdvVoiceLoadBegin(ctx, AsyncLineArgs.szVoiceName, 0, 0, 0)) return 0;
    return 1;  // no job: the line goes on at once, without its voice
  }
  std::memcpy(AsyncLineArgs.szLoadedName, AsyncLineArgs.szVoiceName, sizeof AsyncLineArgs.szLoadedName);
  return 1;
}

void AdvTextAsyncPoll(EngineContext* ctx) {
  const int result = AdvVoiceLoadPoll(ctx);
  // A negative result means the load is still running, so the callback stays set and the line
  // stays undrawn.
  if (result < 0) return;
  // Cleared before drawing so that this line is shown only once.
  AsyncLineCallback.store(nullptr, std::memory_order_relaxed);
  MessageWindow& w = ctx->messageWindow;
  std::memset(w.szText, 0, kTextBytes);
  DefaultsFromFont(&w);
  if (AsyncLineArgs.dwMode & kLineVariantContinue)
    ctx->historyLog.bRecordOff = 1;
  else if (RecordingIs(ctx))
    AdvHistoryWrite(ctx, nullptr, kHistoryOpen);
  MessageWindowNameShow(ctx, &w, AsyncLineArgs.dwName);
  MessageWindowTextShow(ctx, &w, AsyncLineArgs.dwText);
  AdvVoiceLoadingSet(0);
  // With another result the line still appears, but without a voice: AdvTextAsyncVoiceLoad has
  // already emptied w.szVoice.
  if (result == 2) {
    // The poll has started the loaded voices already, this frame.
    std::memcpy(w.szVoice, AsyncLineArgs.szVoiceName, strnlen(AsyncLineArgs.szVoiceName, kVoiceBytes - 1));
    AdvVoiceCallStart(ctx);
    VoiceKeep(ctx, &w, AsyncLineArgs.szVoiceName, "text");
  }
  AdvTextAsyncFinish(ctx);
}

void AdvTextAsyncFinish(EngineContext* ctx) {
  MessageWindow& w = ctx->messageWindow;
  const uint32_t mode = AsyncLineArgs.dwMode;
  // Must come before MessageWindowRevealTimeSet, which adds kLineVariantAtOnce for a negative
  // time; assigned later, the mode would wipe that bit.
  w.TextState = mode;
  if (!(mode & kLineVariantContinue)) {
    // A continued line opened no entry, so it commits none, and the save text keeps what it had.
    if (RecordingIs(ctx)) AdvHistoryWrite(ctx, nullptr, kHistoryCommit);
    SaveTextSet(ctx, w.szText);
  }
  PairFromDefaults(&w);
  VelFontSetColor(w.dwColour, w.dwEdgeColour);
  MessageWindowRevealTimeSet(ctx, &w, AsyncLineArgs.nTime);
  w.bClickLatch = 0;
  // Recording returns only now, after the name and text of the continued line have been handled.
  if (mode & kLineVariantContinue) ctx->historyLog.bRecordOff = 0;
  MessageWindowShow(ctx, &w, 1);
  VelDebugPrintf(10, 0, "text*  %s", w.szText);
  if (ctx->words.dwSceneSkip || ctx->words.dwHistorySkip) AdvActionClearApply(ctx);
  if (!(mode & kLineVariantNoWait)) AdvScriptPointPush(ctx);
  if (!(mode & kLineVariantContinue) && w.nType == 1) MessageWindowNovelLayout(ctx, &w);
  MessageWindowIconsPlace(ctx, &w);
  ctx->script.runner.bYield = 1;
}

void AdvTextAsyncCancel(EngineContext* ctx) {
  // A set callback means a voice job is still pending. It is waited for before AsyncLineArgs is
  // cleared, because the load was begun with the name held there.
  if (AsyncLineCallback.load(std::memory_order_relaxed) != nullptr) {
    AdvVoiceJobWait(ctx);
    AdvVoiceLoadingSet(0);
  }
  AsyncLineCallback.store(nullptr, std::memory_order_relaxed);
  AsyncLineArgs = {};
}

// ---- set_history -------------------------------------------------------------------------------

int AdvHistorySet(EngineContext* ctx, int ex) {
  // Writes a line to the history and the save text without drawing it. The read-mark word of its
  // record is not used, so the line does not become read.
  const uint32_t voice = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t name = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t text = static_cast<uint32_t>(AdvStackPop(ctx));
  MessageWindow& w = ctx->messageWindow;
  w.dwNameId = name, w.dwVoiceId = voice, w.dwFullTextId = text;
  w.TextState = 0;
  DefaultsFromFont(&w);
  const bool rec = RecordingIs(ctx);
  if (rec) AdvHistoryWrite(ctx, nullptr, kHistoryOpen);
  char speaker[sizeof w.szName] = {};
  const int named = SpeakerNameResolve(ctx, &w, name, speaker);
  if (rec) {
    SjisCutTail(speaker, 63);
    AdvHistoryWrite(ctx, named ? speaker : nullptr, kHistoryName);
  }
  auto record = std::make_unique<TextRecord>();
  RecordRead(ctx, text, record.get());
  auto expanded = std::make_unique<char[]>(kTextBytes);
  AdvTextExpand(ctx, expanded.get(), kTextBytes, record->szText);
  if (rec) {
    char hist[384] = {};
    // The history copy holds at most 383 bytes: of a 500-byte text the first 383 are taken, and a
    // character split at the end is then trimmed. The save text below is set from the full
    // expansion.
    std::memcpy(hist, expanded.get(), strnlen(expanded.get(), sizeof hist - 1));
    SjisCutTail(hist, strlen(hist));
    AdvHistoryWrite(ctx, hist, kHistoryText);
  }
  SaveTextSet(ctx, expanded.get());
  VelDebugPrintf(10, 0, "set_history %s", expanded.get());
  if (voice != kTextIdNone) {
    char vname[33];
    VoiceNameGet(ctx, voice, vname);
    if (rec) AdvHistoryWrite(ctx, vname, kHistoryVoice);
    std::memset(w.szVoice, 0, kVoiceBytes);
    std::memcpy(w.szVoice, vname, strnlen(vname, kVoiceBytes - 1));
  }
  AdvHistoryWrite(ctx, nullptr, ex ? kHistoryCommitEx : kHistoryCommit);
  PairFromDefaults(&w);
  VelFontSetColor(w.dwColour, w.dwEdgeColour);
  return 1;
}
