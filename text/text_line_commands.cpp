// The text line commands of group 0x02: the seven line variants, text_cat, the history and
// read-mark commands and the small switches of the line.
#include <cstring>
#include <memory>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "graphics/action_frame.h"
#include "save/save_point.h"
#include "text/history_write.h"
#include "text/message_window_state.h"
#include "text/text_layout.h"
#include "text/text_line.h"
#include "text/text_reveal.h"

namespace {

// One row per line command. LineRun has a single body for all seven and branches on these flags,
// so a new variant is a new row plus a one-line handler. The rows fill the fields by position, so
// a field inserted in the middle must be inserted in each row too.
struct LineVariant {
  const char* szName;   // for the initialise error
  const char* szTrace;  // the trace of the shown line
  uint32_t dwMode;
  bool bTime;     // takes a time argument
  bool bWaits;    // parks the script on a script point
  bool bHistory;  // recorded in the history log and the save text
  bool bAsync;    // may open its voice first
  bool bNovel;    // joins the novel page
  bool bArm;      // arms the advance latch in the main pass
};

// text_h is text without history and the voice-first path. The text_w rows differ from their
// counterparts in not parking the script and in arming the latch; _text_n does both and stays off
// the novel page.
constexpr LineVariant kText{"text", "text", 0x10001, true, true, true, true, true, false};
constexpr LineVariant kTextH{"text_h", "text_h", 0x10001, true, true, false, false, true, false};
constexpr LineVariant kTextW{"text_w", "text_w", 0x20001, true, false, true, true, true, true};
constexpr LineVariant kTextWh{"text_wh", "text_wh", 0x20001, true, false, false, false, true, true};
constexpr LineVariant kTextA{"text_a", "text_a", 0x40001, false, true, true, false, true, false};
constexpr LineVariant kTextWa{"text_wa", "text_wa", 0x60001, false, false, true, false, true, true};
constexpr LineVariant kTextN{"_text_n", "text_n", 0x80001, true, true, false, true, false, true};

bool MainPassIs() { return ScriptPassId.load(std::memory_order_relaxed) == kPassMain; }

// Outside the main pass the latch keeps its state, so a line run in another pass neither arms nor
// disarms it.
void LatchSet(bool arm) {
  if (!MainPassIs()) return;
  if (arm)
    AdvanceLatch.dwArmed = 1;
  else
    AdvAdvanceLatchDisarm();
}

void ScriptPointTrace(EngineContext* ctx) {
  const ScriptRunner& r = ctx->script.runner;
  VelDebugPrintf(10, 0, "script_point %08x(%08x)", r.dwPc, r.dwInstructionOffset);
  AdvCallStackDump(ctx);
}

bool ForcedSkipIs(EngineContext* ctx) { return ctx->words.dwSceneSkip || ctx->words.dwHistorySkip; }

void DefaultsFromFont(MessageWindow* w) {
  VelFontGetColor(&w->dwDefColour, &w->dwDefEdgeColour);
  w->dwColour = w->dwDefColour;
  w->dwEdgeColour = w->dwDefEdgeColour;
}

// Undoes colour changes made while the text was laid out. VEL gets the pair as well, because the
// next line's DefaultsFromFont reads its defaults back from the font and would otherwise pick up a
// leftover colour.
void PairFromDefaults(MessageWindow* w) {
  w->dwColour = w->dwDefColour;
  w->dwEdgeColour = w->dwDefEdgeColour;
  VelFontSetColor(w->dwColour, w->dwEdgeColour);
}

int LineRun(EngineContext* ctx, const LineVariant& v) {
  ScriptPointTrace(ctx);
  LatchSet(v.bArm);
  AdvTextWaitFinishedClear();
  GlyphRectListClear(&PageGlyphRects);
  SaveContext& save = ctx->saveContext;
  const uint32_t pc = ctx->script.runner.dwPc - 12;  // this instruction: a restore shows the line again
  // Comes before the pops: running the line again from pc needs its arguments on the script stack.
  if (!save.bSavePointLock) AdvSavePointTake(ctx, pc);
  // The pops run last pushed first, so a script pushes time, text, name, voice. Variants without a
  // time must not pop a fourth value, which would belong to something else on the stack.
  const uint32_t voice = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t name = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t text = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t time = v.bTime ? AdvStackPop(ctx) : 0;
  // Leaves before the window is checked or written, so the call gets all it needs as arguments.
  // The latch, page glyphs and save point have already been handled.
  if (v.bAsync && bTextVoiceAsync) return AdvTextAsyncStart(ctx, voice, name, text, time, v.dwMode);
  MessageWindow& w = ctx->messageWindow;
  if (!w.bInit) {
    VelDebugPrintf(0, 0, "text initialize error : %s", v.szName);
    return 0;
  }
  w.dwVoiceId = voice;
  w.dwTextId = text;
  if (v.bTime) w.nTimeArg = time;  // text_a and text_wa keep the last line's
  w.dwNameId = name;
  w.TextState = v.dwMode;
  w.dwLineFlags = 0;
  w.bExternal = 0;
  // Must stay ahead of the bRecordOff change below: this return would otherwise leave recording
  // switched off.
  if (AdvSceneSkipUnreadStop(ctx, &w, v.bTime)) return 1;
  std::memset(w.szText, 0, sizeof w.szText);
  DefaultsFromFont(&w);
  HistoryLog* log = &ctx->historyLog;
  // Variants without history switch recording off around the show calls and back on after them.
  // The others bracket the name, text and voice between an open and a commit, both skipped while
  // recording is off.
  if (!v.bHistory)
    log->bRecordOff = 1;
  else if (!log->bRecordOff)
    AdvHistoryWrite(ctx, nullptr, kHistoryOpen);
  MessageWindowNameShow(ctx, &w, name);
  MessageWindowTextShow(ctx, &w, text);
  AdvLineVoicePlay(ctx, &w, voice);
  if (v.bHistory) {
    if (!log->bRecordOff) AdvHistoryWrite(ctx, nullptr, kHistoryCommit);
    // The copy stops one byte short of the buffer, so the last zero from the memset ends even a
    // text that had to be cut.
    std::memset(save.szSaveText, 0, sizeof save.szSaveText);
    std::memcpy(save.szSaveText, w.szText, strnlen(w.szText, sizeof save.szSaveText - 1));
  }
  PairFromDefaults(&w);
  if (v.bTime) MessageWindowRevealTimeSet(ctx, &w, w.nTimeArg);
  w.bClickLatch = 0;
  if (!v.bHistory) log->bRecordOff = 0;
  MessageWindowShow(ctx, &w, 1);
  VelDebugPrintf(10, 0, "%s  %s", v.szTrace, w.szText);
  if (ForcedSkipIs(ctx)) AdvActionClearApply(ctx);
  if (v.bWaits) AdvScriptPointPush(ctx);
  if (v.bNovel && w.nType == 1) MessageWindowNovelLayout(ctx, &w);
  MessageWindowIconsPlace(ctx, &w);
  ctx->script.runner.bYield = 1;
  return 1;
}

// A text record starts with a four-byte read-mark index. The buffer starts zeroed, and memcpy
// reads the index without alignment or aliasing trouble.
int32_t ReadMarkOf(EngineContext* ctx, uint32_t text) {
  auto raw = std::make_unique<char[]>(4097);
  AdvTextGet(ctx, raw.get(), text, 4097);
  int32_t index;
  std::memcpy(&index, raw.get(), 4);
  return index;
}

// Guards each bitmap access here. A bitmap of 2 bytes holds indexes 0 to 15: 15 / 8 = 1 passes, 16
// / 8 = 2 is refused. Negatives are rejected before the unsigned cast would make them huge.
bool ReadMarkValid(int32_t index) {
  const SystemFileRecords* f = AdvSystemFiles();
  return index >= 0 && f != nullptr && f->lpReadFlagBitmap != nullptr &&
         static_cast<uint32_t>(index) / 8 < f->dwReadFlagBitmapSize;
}

bool StringSlotIs(uint32_t v) { return (v & 0xF0000000u) == kStringRefBit && (v & 0x0FFFFFFFu) < kStringSlotCount; }

}  // namespace

int AdvCmdText(EngineContext* ctx) { return LineRun(ctx, kText); }
int AdvCmdTextH(EngineContext* ctx) { return LineRun(ctx, kTextH); }
int AdvCmdTextW(EngineContext* ctx) { return LineRun(ctx, kTextW); }
int AdvCmdTextWh(EngineContext* ctx) { return LineRun(ctx, kTextWh); }
int AdvCmdTextA(EngineContext* ctx) { return LineRun(ctx, kTextA); }
int AdvCmdTextWa(EngineContext* ctx) { return LineRun(ctx, kTextWa); }
int AdvCmdTextN(EngineContext* ctx) { return LineRun(ctx, kTextN); }

int AdvCmdTextCat(EngineContext* ctx) {
  ScriptPointTrace(ctx);
  LatchSet(false);
  AdvTextWaitFinishedClear();
  // Must precede the append: glyphs already on screen move to the page list, which the glyph
  // reveal modes show at once, while the line list is revealed glyph by glyph.
  GlyphRectListAppendList(&PageGlyphRects, &LineGlyphRects);
  const uint32_t voice = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t name = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t text = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t time = AdvStackPop(ctx);
  MessageWindow& w = ctx->messageWindow;
  if (!w.bInit) {
    VelDebugPrintf(0, 0, "text initialize error : %s", "text_cat");
    return 0;
  }
  w.dwVoiceId = voice;
  w.dwNameId = name;
  w.dwTextId = w.dwFullTextId;
  w.TextState = 0x10001;
  w.nTimeArg = time;
  w.bExternal = 0;
  ctx->historyLog.bRecordOff = 1;
  DefaultsFromFont(&w);
  MessageWindowNameShow(ctx, &w, name);
  // Read before the append changes it; the resume point below needs the old length.
  const int32_t shown = w.nRevealLength;
  MessageWindowTextAppend(ctx, &w, text);
  PairFromDefaults(&w);
  MessageWindowRevealTimeSet(ctx, &w, time);
  // The default sweep indexes old and new text together, so the reveal is started part-way instead
  // of replaying the old text. With 300 of 1200 units shown and a time of 2000, it resumes at 500.
  // The length test prevents a division by zero.
  if (TextRevealModeDefaultIs() && time != 0 && w.nRevealLength != 0)
    w.dwRevealResume = static_cast<uint32_t>(static_cast<float>(shown) / static_cast<float>(w.nRevealLength) *
                                             static_cast<float>(time));
  w.bClickLatch = 0;
  ctx->historyLog.bRecordOff = 0;
  MessageWindowRevealUpdate(ctx, &w, 0);
  MessageWindowShow(ctx, &w, 1);
  if (ForcedSkipIs(ctx)) AdvActionClearApply(ctx);
  MessageWindowIconsPlace(ctx, &w);
  AdvScriptPointPush(ctx);
  ctx->script.runner.bYield = 1;
  VelDebugPrintf(10, 0, "text_cat  %s", w.szText);
  return 1;
}

int AdvCmdSetHistory(EngineContext* ctx) { return AdvHistorySet(ctx, 0); }
int AdvCmdSetHistoryEx(EngineContext* ctx) { return AdvHistorySet(ctx, 1); }

// The stored flag is the inverse of the argument: 0 turns recording off, any other value turns it
// on.
int AdvCmdEnableHistory(EngineContext* ctx) {
  ctx->historyLog.bRecordOff = AdvStackPop(ctx) == 0 ? 1 : 0;
  return 1;
}

int AdvCmdGetText(EngineContext* ctx) {
  const uint32_t nameVar = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t voiceVar = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t textVar = static_cast<uint32_t>(AdvStackPop(ctx));
  // All three references are checked before any store, so one bad argument leaves every slot
  // unchanged.
  if (!StringSlotIs(nameVar) || !StringSlotIs(voiceVar) || !StringSlotIs(textVar)) {
    VelDebugPrintf(0, 0, "Get Tex : string型以外の型を指定しました。");
    AdvResultSet(ctx, 0);
    return 0;
  }
  const MessageWindow& w = ctx->messageWindow;
  const size_t nameLen = strnlen(w.szName, sizeof w.szName);
  const size_t voiceLen = strnlen(w.szVoice, sizeof w.szVoice);
  const size_t textLen = strnlen(w.szText, sizeof w.szText);
  VelDebugPrintf(10, 0, "Get Text %.*s %.*s %.*s", static_cast<int>(nameLen), w.szName, static_cast<int>(voiceLen),
                 w.szVoice, static_cast<int>(textLen), w.szText);
  char(&slots)[kStringSlotCount][kStringSlotBytes] = ctx->stringVariables.szSlots;
  // The mask gives the slot number as long as kStringSlotCount is at most 16. If two arguments
  // name the same slot, the later store wins, text last.
  AdvStringSlotStore(slots[nameVar & 0xF], w.szName, nameLen);
  AdvStringSlotStore(slots[voiceVar & 0xF], w.szVoice, voiceLen);
  AdvStringSlotStore(slots[textVar & 0xF], w.szText, textLen);
  AdvResultSet(ctx, 1);
  return 1;
}

// Returns the previous flag, so a script can restore it afterwards.
int AdvCmdTextSetVoiceAsync(EngineContext* ctx) {
  const int32_t flag = AdvStackPop(ctx);
  AdvResultSet(ctx, bTextVoiceAsync);
  bTextVoiceAsync = flag;
  return 1;
}

int AdvCmdIsTextRead(EngineContext* ctx) {
  const int32_t index = ReadMarkOf(ctx, static_cast<uint32_t>(AdvStackPop(ctx)));
  // The result is the masked bit, not 1: index 13 is bit 5 of byte 1 and gives 32 when set.
  // Scripts must test for nonzero. An index outside the bitmap gives 0.
  int32_t bit = 0;
  if (ReadMarkValid(index))
    bit = AdvSystemFiles()->lpReadFlagBitmap[static_cast<uint32_t>(index) >> 3] & (1 << (index & 7));
  AdvResultSet(ctx, bit);
  return 1;
}

// An index outside the bitmap is ignored and the command still succeeds.
int AdvCmdTextSetRead(EngineContext* ctx) {
  const int32_t index = ReadMarkOf(ctx, static_cast<uint32_t>(AdvStackPop(ctx)));
  if (ReadMarkValid(index)) AdvReadFlagSet(index);
  return 1;
}

// Lasts until the next line: LineRun and text_cat set bExternal back to 0 when they fill the
// window.
int AdvCmdTextSetExternal(EngineContext* ctx) {
  const int32_t value = AdvStackPop(ctx);
  AdvResultSet(ctx, ctx->messageWindow.bExternal);
  ctx->messageWindow.bExternal = value;
  return 1;
}

// Swaps the window's flag for the current line; the read bitmap is not touched.
int AdvCmdTextSetCurrentRead(EngineContext* ctx) {
  const int32_t value = AdvStackPop(ctx);
  AdvResultSet(ctx, ctx->messageWindow.bLineRead);
  ctx->messageWindow.bLineRead = value;
  return 1;
}

// Clears the window's text and its save copy together so they stay in step. The name and voice
// strings remain, so get_text still returns those.
int AdvCmdTextClearBuffer(EngineContext* ctx) {
  std::memset(ctx->messageWindow.szText, 0, sizeof ctx->messageWindow.szText);
  std::memset(ctx->saveContext.szSaveText, 0, sizeof ctx->saveContext.szSaveText);
  return 1;
}

// Stored as 0 or 1, so the getter below does not hand back the script's original number.
int AdvCmdTextSetClickThrough(EngineContext* ctx) {
  AdvanceLatch.dwClickThrough = AdvStackPop(ctx) != 0 ? 1 : 0;
  return 1;
}

int AdvCmdTextGetClickThrough(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(AdvanceLatch.dwClickThrough));
  return 1;
}
