// The history and backlog commands: reading and clearing the log, the backlog's layout and
// button settings, and the view's open, scroll, hover and close.
#include "text/history_commands.h"

#include <cstring>

#include "audio/sound_state.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_variable_state.h"
#include "text/history_view.h"
#include "text/history_write.h"
#include <vel/vel.h>

namespace {

// Runs the script commands for the history log and the backlog view. Handlers pop their arguments,
// change the log, its HistoryView or the flags in ctx->words, and give values back through
// AdvResultSet. Arguments have to be popped before any early return, or the script stack is left
// out of step. The voice and face button settings take effect only while their enable flag is set,
// so the enable commands must run first. Opening, building, checking and closing the view is left
// to the AdvHistoryView functions.
constexpr int kSoundTypeSe = 5;
constexpr uint32_t kOpaque = 0xFF000000;

int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }
HistoryView& View(EngineContext* ctx) { return ctx->historyLog.view; }
uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }

// Zeroes the caller's handle as well, so a second release of the same handle does nothing.
void SoundRelease(VelHandle* h) {
  if (*h == 0) return;
  VelSoundStop(*h);
  VelSoundRelease(*h);
  *h = 0;
}

VelHandle SoundLoad(EngineContext* ctx, uint32_t file) {
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, file, 1);
  return AdvSoundLoad(ctx, name, kSoundTypeSe, nullptr);
}

// Taking the array by reference keeps its size known; with a plain pointer, sizeof would give the
// pointer's size. The field is filled to its full length and no terminator is added, so readers
// must limit the length themselves.
void ImageSet(EngineContext* ctx, char (&field)[kHistoryImageBytes], uint32_t file) {
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, file, 1);
  std::memcpy(field, name, sizeof field);
}

// An entry index from a script: 0..127, else logged (nullptr).
const HistoryEntry* EntryAt(EngineContext* ctx, int32_t entry, const char* command) {
  if (entry < 0 || entry >= kHistoryEntryCount) {
    VelDebugPrintf(0, 0, "[%u]%s : entry %d outside 0..127", Pc(ctx), command, entry);
    return nullptr;
  }
  return &ctx->historyLog.Entry[entry];
}

// A bad group is only logged; the callers still return 1 and the script runs on.
bool GroupOk(EngineContext* ctx, int32_t group, const char* command) {
  if (group >= 0 && group < kButtonGroupCount) return true;
  VelDebugPrintf(0, 0, "[%u]%s : button group %d outside 0..15: the lines get no buttons", Pc(ctx), command, group);
  return false;
}

}  // namespace

// ---- the log ---------------------------------------------------------------------------------

int AdvCmdHistoryGetCount(EngineContext* ctx) {
  AdvResultSet(ctx, ctx->historyLog.nHistCount);
  return 1;
}

int AdvCmdHistoryClear(EngineContext* ctx) {
  AdvHistoryLogReset(&ctx->historyLog);
  ctx->words.dwSaveMarkWords[0] = ctx->words.dwSaveMarkWords[1] = 0;
  VelDebugPrintf(10, 0, "history_clear");
  return 1;
}

int AdvCmdHistoryGetText(EngineContext* ctx) {
  const int32_t entry = Pop(ctx);
  // A braced list is evaluated from left to right, so the pop order is fixed; as arguments of a
  // function call it would not be.
  const uint32_t refs[3] = {static_cast<uint32_t>(Pop(ctx)), static_cast<uint32_t>(Pop(ctx)),
                            static_cast<uint32_t>(Pop(ctx))};  // name, voice, text
  // All references and the entry index are tested before any slot is written, so a refused call
  // changes no string. A reference of the wrong type returns 0 from the handler, while a bad slot
  // or index returns 1; the script's result is 0 in each case.
  for (uint32_t ref : refs) {
    if (!AdvStringRefIs(ref)) {
      VelDebugPrintf(0, 0, "history_get_text : string型以外の型を指定しました。");
      AdvResultSet(ctx, 0);
      return 0;
    }
  }
  for (uint32_t ref : refs) {
    // The low 28 bits hold the slot number, so a reference with 18 there is refused.
    if ((ref & 0x0FFFFFFFu) >= static_cast<uint32_t>(kStringSlotCount)) {
      VelDebugPrintf(0, 0, "[%u]history_get_text : string slot %u outside 0..15", Pc(ctx), ref & 0x0FFFFFFFu);
      AdvResultSet(ctx, 0);
      return 1;
    }
  }
  const HistoryEntry* e = EntryAt(ctx, entry, "history_get_text");
  if (e == nullptr) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  // Static because e still points at it after this block of checks. With a count of 5, entry 5
  // gives three empty strings and the result 0.
  static const HistoryEntry kEmpty{};
  if (entry >= ctx->historyLog.nHistCount) e = &kEmpty;  // beyond the count reads as empty
  // The name's no-name mark reads as an empty name.
  const char* texts[3] = {e->szHistName, e->szHistVoice, e->szHistText};
  const size_t sizes[3] = {sizeof e->szHistName, sizeof e->szHistVoice, sizeof e->szHistText};
  VelDebugPrintf(10, 0, "history_get_text %s %s %s", texts[0], texts[1], texts[2]);
  // A slot that can't be written is passed over and the others are still stored. The length stops
  // one byte short of the field, so an unterminated text is still bounded.
  for (int k = 0; k < 3; ++k)
    if (char* slot = AdvStringSlotForWrite(ctx, refs[k], "history_get_text"))
      AdvStringSlotStore(slot, texts[k], strnlen(texts[k], sizes[k] - 1));
  AdvResultSet(ctx, static_cast<int32_t>(e->dwHistPoint));
  return 1;
}

int AdvCmdHistoryGetValue(EngineContext* ctx) {
  const int32_t entry = Pop(ctx);
  const HistoryEntry* e = EntryAt(ctx, entry, "history_get_value");
  AdvResultSet(ctx, e ? static_cast<int32_t>(e->dwHistNo) : 0);
  return 1;
}

// ---- layout and settings ----------------------------------------------------------------------

int AdvCmdHistoryInit(EngineContext* ctx) {
  HistoryView& v = View(ctx);
  int32_t a[9];
  for (int32_t& x : a) x = Pop(ctx);
  v.nNameX = a[0], v.nNameY = a[1], v.nTextX = a[2], v.nTextY = a[3], v.nMarkX = a[4], v.nMarkY = a[5];
  v.nLineGap = a[6];
  // The top byte is forced to 0xFF whatever the script passes: 0x00C0C0C0 becomes 0xFFC0C0C0. The
  // log line below shows the value as passed.
  v.dwLineColor = static_cast<uint32_t>(a[7]) | kOpaque;
  v.dwLineHoverColor = static_cast<uint32_t>(a[8]) | kOpaque;
  // The rectangle returns to the whole screen and the mark image is dropped below, so
  // history_set_rect and history_set must come after history_init.
  v.rcView[0] = 0, v.rcView[1] = 0, v.rcView[2] = ScreenWidth, v.rcView[3] = ScreenHeight;
  // The entries go but the count stays, as it always has.
  std::memset(ctx->historyLog.Entry, 0, sizeof ctx->historyLog.Entry);
  v.bMarkSet = 0;
  std::memset(v.szMarkImage, 0, sizeof v.szMarkImage);
  VelDebugPrintf(10, 0, "history_init %d, %d, %d, %d, %d, %d, %d, 0x%x, 0x%x", a[0], a[1], a[2], a[3], a[4], a[5],
                 a[6], static_cast<uint32_t>(a[7]), static_cast<uint32_t>(a[8]));
  return 1;
}

int AdvCmdHistorySetRect(EngineContext* ctx) {
  HistoryView& v = View(ctx);
  for (int32_t& x : v.rcView) x = Pop(ctx);
  VelDebugPrintf(10, 0, "history_set_rect %d, %d, %d, %d", v.rcView[0], v.rcView[1], v.rcView[2], v.rcView[3]);
  return 1;
}

int AdvCmdHistorySet(EngineContext* ctx) {
  const uint32_t file = static_cast<uint32_t>(Pop(ctx));
  HistoryView& v = View(ctx);
  v.bMarkSet = 1;
  ImageSet(ctx, v.szMarkImage, file);
  // One byte longer than the field, which may have no terminator, so that the log can print it.
  char name[kHistoryImageBytes + 1] = {};
  std::memcpy(name, v.szMarkImage, kHistoryImageBytes);
  VelDebugPrintf(10, 0, "history_set %s", name);
  return 1;
}

int AdvCmdHistoryEnableVoiceBtn(EngineContext* ctx) {
  const int32_t enable = Pop(ctx), x = Pop(ctx), y = Pop(ctx);
  // Enabling also switches the buttons on, and disabling switches them off;
  // history_set_voice_btn_flag can change the second flag alone afterwards.
  ctx->words.bVoiceBtnEnable = ctx->words.bVoiceBtnOn = enable != 0 ? 1 : 0;
  View(ctx).nVoiceBtnX = x;
  View(ctx).nVoiceBtnY = y;
  return 1;
}

int AdvCmdHistorySetVoiceBtnFlag(EngineContext* ctx) {
  const int32_t on = Pop(ctx);
  // The buttons can't be switched on while they are disabled: the flag then stays 0 even for on =
  // 1.
  ctx->words.bVoiceBtnOn = on != 0 ? ctx->words.bVoiceBtnEnable : 0;
  return 1;
}

int AdvCmdHistorySetVoiceBtn(EngineContext* ctx) {
  const int32_t group = Pop(ctx);
  const uint32_t sound = static_cast<uint32_t>(Pop(ctx));
  const int32_t label = Pop(ctx);
  HistoryView& v = View(ctx);
  v.nVoiceBtnGroup = group;
  // Stays 0 on each early return below; the label is set only once the group has passed its check.
  v.dwVoiceBtnLabel = 0;
  if (!ctx->words.bVoiceBtnEnable) return 1;
  // A second call would leak the sounds of the first.
  for (VelHandle* h : {&v.hVoiceBtnSound[0], &v.hVoiceBtnSound[1], &v.hFavRefuseSound}) SoundRelease(h);
  // Tested after the release, so a refused group also leaves no sounds from an earlier call.
  if (!GroupOk(ctx, group, "history_set_voice_btn")) return 1;
  const ButtonGroup& g = ctx->buttonManager.Group[group];
  // The group's sounds are loaded again under the view's own handles, which are released apart
  // from the group. Both 0 and kButtonNoSound mean none, and the handle then stays 0.
  for (int k = 0; k < 2; ++k)
    if (g.dwSound[k] != 0 && g.dwSound[k] != kButtonNoSound) v.hVoiceBtnSound[k] = SoundLoad(ctx, g.dwSound[k]);
  v.hFavRefuseSound = SoundLoad(ctx, sound);
  v.dwVoiceBtnLabel = label;
  return 1;
}

int AdvCmdHistorySetVoiceSoundRelease(EngineContext* ctx) {
  HistoryView& v = View(ctx);
  // Nothing is released while voice buttons are disabled, so this command must run before they are
  // turned off.
  if (!ctx->words.bVoiceBtnEnable) return 1;
  for (VelHandle* h : {&v.hVoiceBtnSound[0], &v.hVoiceBtnSound[1], &v.hFavRefuseSound}) SoundRelease(h);
  return 1;
}

// Sets the voice buttons' label, not a face label: scripts rely on it as it is.
int AdvCmdHistorySetFaceCall(EngineContext* ctx) {
  const int32_t label = Pop(ctx);
  View(ctx).dwVoiceBtnLabel = label;
  VelDebugPrintf(10, 0, "history_set_face_call %d", label);
  return 1;
}

int AdvCmdHistorySetFaceSound(EngineContext* ctx) {
  const uint32_t file = static_cast<uint32_t>(Pop(ctx));
  HistoryView& v = View(ctx);
  char name[kFileNameBytes + 1] = {};
  // This lookup only serves the log line; SoundLoad resolves the name again, with access recorded.
  AdvFileNameGet(ctx, name, file, 0);
  // File 0 leaves the present sound in place; history_set_face_sound_release is the way to drop
  // it.
  if (file != 0) {
    SoundRelease(&v.hFaceSound);  // the earlier one would leak
    v.hFaceSound = SoundLoad(ctx, file);
  }
  VelDebugPrintf(10, 0, "history_set_face_sound %s", name);
  return 1;
}

int AdvCmdHistorySetFaceSoundRelease(EngineContext* ctx) {
  SoundRelease(&View(ctx).hFaceSound);
  VelDebugPrintf(10, 0, "history_set_face_sound_release");
  return 1;
}

int AdvCmdHistorySetFaceBtn(EngineContext* ctx) {
  const int32_t group = Pop(ctx);
  const uint32_t image = static_cast<uint32_t>(Pop(ctx));
  const int32_t labelA = Pop(ctx), labelB = Pop(ctx), call = Pop(ctx);
  HistoryView& v = View(ctx);
  // Reset before the checks, so a disabled or refused call leaves label A and the call offset at
  // 0.
  v.nFaceBtnGroup = 0;
  v.dwFaceLabelA = 0;
  v.dwFaceCallOffset = 0;
  if (!ctx->words.bFaceBtnEnable) return 1;
  if (!GroupOk(ctx, group, "history_set_face_btn")) return 1;
  v.nFaceBtnGroup = group;
  ImageSet(ctx, v.szFaceImage, image);
  v.dwFaceLabelA = labelA;
  v.dwFaceLabelB = labelB;
  // Only this label is turned into a code offset; labels A and B are kept as the script passed
  // them.
  v.dwFaceCallOffset = AdvLabelOffsetGet(ctx, call);
  return 1;
}

int AdvCmdHistoryClearFaceBtn(EngineContext* ctx) {
  HistoryView& v = View(ctx);
  if (!ctx->words.bFaceBtnEnable) return 1;
  v.nFaceBtnGroup = 0;
  v.dwFaceLabelA = 0;
  v.dwFaceLabelB = 0;
  return 1;
}

int AdvCmdHistoryEnableFaceBtn(EngineContext* ctx) {
  const int32_t enable = Pop(ctx), x = Pop(ctx), y = Pop(ctx);
  ctx->words.bFaceBtnEnable = enable != 0 ? 1 : 0;
  View(ctx).nFaceBtnX = x;
  View(ctx).nFaceBtnY = y;
  return 1;
}

int AdvCmdHistorySetIcon(EngineContext* ctx) {
  const int32_t enable = Pop(ctx);
  const uint32_t image = static_cast<uint32_t>(Pop(ctx));
  const int32_t x = Pop(ctx), y = Pop(ctx);
  ctx->words.bIconEnable = enable != 0 ? 1 : 0;
  // The image and position are stored even when the icon is disabled.
  ImageSet(ctx, View(ctx).szIconImage, image);
  View(ctx).nIconX = x;
  View(ctx).nIconY = y;
  return 1;
}

// ---- the view ---------------------------------------------------------------------------------

int AdvCmdHistoryBegin(EngineContext* ctx) {
  AdvHistoryViewOpen(ctx);
  VelDebugPrintf(10, 0, "history_begin");
  return 1;
}

int AdvCmdHistoryEnd(EngineContext* ctx) {
  AdvHistoryViewClose(ctx);
  VelDebugPrintf(10, 0, "history_end");
  return 1;
}

int AdvCmdHistorySetTop(EngineContext* ctx) {
  const int32_t top = Pop(ctx);
  // The same top does not rebuild the view, so this command can't be used to refresh it.
  if (top != View(ctx).nTop) AdvHistoryViewBuild(ctx, top);
  return 1;
}

int AdvCmdHistoryCheck(EngineContext* ctx) {
  AdvHistoryViewCheck(ctx);
  return 1;
}

// This getter and the three after it read values stored in the view and compute nothing, so they
// show its state as last updated.
int AdvCmdHistoryGetHeight(EngineContext* ctx) {
  AdvResultSet(ctx, View(ctx).nTotalHeight);
  VelDebugPrintf(10, 0, "[%d] history_get_height", View(ctx).nTotalHeight);
  return 1;
}

int AdvCmdHistoryGetTop(EngineContext* ctx) {
  AdvResultSet(ctx, View(ctx).nTop);
  return 1;
}

int AdvCmdHistoryGetMaxTop(EngineContext* ctx) {
  AdvResultSet(ctx, View(ctx).nMaxTop);
  return 1;
}

int AdvCmdHistoryGetLineCount(EngineContext* ctx) {
  AdvResultSet(ctx, View(ctx).nLineCount);
  return 1;
}
