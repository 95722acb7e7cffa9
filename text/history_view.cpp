// The backlog view: the lines of the history log stacked upwards from the bottom of the view,
// newest at the bottom, each a name and a text sprite in the message window's style, with a
// mark, a voice and a face button and an icon as the script asked.
#include "text/history_view.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "audio/voice.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/startup/startup_globals.h"
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include "graphics/graphic_data.h"
#include "graphics/sprite_load.h"
#include "text/button_internal.h"
#include "text/history_write.h"
#include "text/text_layout.h"
#include <vel/vel.h>

using namespace button_internal;

namespace {

// Turns log entries into sprites and keeps them in ctx->historyLog.view, where one line index i is
// shared by the sprite arrays, the voice pointers and the button entries. AdvHistoryViewOpen
// measures the log for the scroll limit and then calls AdvHistoryViewBuild, which drops the old
// lines and walks from entry top towards older ones, moving y upwards. AdvHistoryViewCheck reads
// the stored handles and voices to tint the hovered line and play its voice. AdvHistoryViewClose
// releases it all. The line releases rely on nLineCount, so it has to match what was really built.
constexpr int32_t kLinePriority = 0x1303;
constexpr int32_t kMarkPriority = 0x1307;
constexpr int32_t kButtonPriority = 0x1302;
constexpr int32_t kGraphicPriorityStep = 134;
constexpr uint32_t kHighlightColour = 0xFF4E4E4E;
constexpr int kRenderAdd = 2;
constexpr uint32_t kDecideClick = 0x800000;

// Rounds up to a power of two: 632 gives 1024, 512 stays 512, and zero or a negative size gives 1.
int32_t Pow2(int32_t v) { return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(std::max(1, v)))); }

// The sum is taken unsigned, so an extreme base wraps instead of overflowing a signed value.
int32_t Priority(EngineContext* ctx, int32_t add) {
  return static_cast<int32_t>(static_cast<uint32_t>(ctx->words.nSpritePriorityBase) + static_cast<uint32_t>(add));
}

// The rect's bottom serves as the height of the laid text. The rect starts zeroed, so a call that
// fills nothing yields 0.
int32_t RectBottom(VelHandle s) {
  VelRect r{};
  VelSpriteGetRect(s, &r);
  return r.bottom;
}

// A 32-byte image name as a C string.
void ImageName(const char (&field)[kHistoryImageBytes], char out[kHistoryImageBytes + 1]) {
  // A name that uses all 32 bytes has no NUL of its own; the 33rd byte of out supplies it.
  std::memcpy(out, field, kHistoryImageBytes);
  out[kHistoryImageBytes] = 0;
}

bool GroupOk(int32_t group) { return group >= 0 && group < kButtonGroupCount; }

// Lays text into sprite in the window's style, from pen 0,0, in a width x height box.
void Lay(EngineContext* ctx, VelHandle sprite, const char* text, int32_t width, int32_t height) {
  // The style is read from the message window at the moment of the call. That is how a speaker's
  // colour, put there by NameColorApply, reaches the sprite. The VEL font size is global, so it is
  // changed for the layout only and then put back.
  const MessageWindowTextStyle st = AdvMessageWindowTextStyleGet(ctx);
  const int32_t size = VelFontGetFontSize();
  VelFontSetFontSize(st.nFontSize);
  int32_t x = 0, y = 0;
  AdvTextLayout(ctx, sprite, text, &x, &y, width, height, st.nFontSize, st.nRubySize, st.dwColours, nullptr);
  VelFontSetFontSize(size);
}

// Releases line i's pictures and deletes its buttons; its handles and voice cleared.
void LineRelease(EngineContext* ctx, HistoryView& v, int i) {
  VelHandle render = VelRenderGetActive();
  for (VelHandle* h : {&v.hLineIcon[i], &v.hLineName[i], &v.hLineText[i], &v.hLineMark[i]}) {
    VelSpriteRelease(render, *h);
    *h = 0;
  }
  // Whenever the line holds a button it goes, whatever its group: one left behind would
  // outlive the view.
  if (v.hVoiceBtn[i] != 0) AdvHistoryButtonDelete(ctx, v.nVoiceBtnGroup, i);
  if (v.hFaceBtn[i] != 0) AdvHistoryButtonDelete(ctx, v.nFaceBtnGroup, i);
  // AdvHistoryButtonDelete returns early for a group out of range and then leaves the view's
  // handles alone, so they are cleared here as well.
  v.hVoiceBtn[i] = v.hFaceBtn[i] = 0;
  v.lpLineVoice[i] = nullptr;
}

// Every built line released, the last one first.
void LinesRelease(EngineContext* ctx, HistoryView& v) {
  // The sprite arrays are released up to the line count, while buttons are looked for in all 128
  // slots.
  const int n = std::clamp(v.nLineCount, 0, kHistoryEntryCount);
  VelHandle render = VelRenderGetActive();
  VelSpriteReleaseArray(render, v.hLineIcon, n);
  VelSpriteReleaseArray(render, v.hLineName, n);
  VelSpriteReleaseArray(render, v.hLineText, n);
  VelSpriteReleaseArray(render, v.hLineMark, n);
  for (int i = kHistoryEntryCount - 1; i >= 0; --i) {
    if (v.hVoiceBtn[i] != 0) AdvHistoryButtonDelete(ctx, v.nVoiceBtnGroup, i);
    if (v.hFaceBtn[i] != 0) AdvHistoryButtonDelete(ctx, v.nFaceBtnGroup, i);
  }
  // All slots are emptied, not just the first n, so a later pass over any line count meets null
  // voices and zero handles.
  for (int i = 0; i < kHistoryEntryCount; ++i) {
    v.lpLineVoice[i] = nullptr;
    v.hLineName[i] = v.hLineText[i] = v.hLineMark[i] = v.hLineIcon[i] = 0;
    v.hVoiceBtn[i] = v.hFaceBtn[i] = 0;
  }
}

// "IC" and the two characters after "VO" when the third is a digit, else "IC99".
void VoiceButtonName(const char* voice, char out[kHistoryImageBytes + 1]) {
  // "VO12_003" gives "IC12" and "VOA1" gives "IC99". "VO7" gives "IC7", because the copied NUL
  // ends the name. The caller has already matched 'V' and 'O', so voice[2] can be read, and
  // voice[3] is read only after a digit.
  std::memset(out, 0, kHistoryImageBytes + 1);
  out[0] = 'I';
  out[1] = 'C';
  const bool digit = voice[2] != 0 && voice[2] >= '0' && voice[2] <= '9';
  out[2] = digit ? voice[2] : '9';
  out[3] = digit ? voice[3] : '9';
}

// The info block is an array of words; memcpy takes the word's bits as a float without converting
// the number.
float InfoFloat(const VelSpriteInfo& info, int word) {
  float f;
  std::memcpy(&f, &info.dwWord[word], 4);
  return f;
}

}  // namespace

// Index -1 walks the whole group. Each entry passed over is wiped even if it held no object, and
// the view's handle at the same index is cleared when the group is the voice or the face group, or
// both.
void AdvHistoryButtonDelete(EngineContext* ctx, int32_t group, int32_t index) {
  if (!GroupOk(group)) return;
  ButtonGroup& g = ctx->buttonManager.Group[group];
  HistoryView& v = ctx->historyLog.view;
  for (int i = 0; i < kButtonEntryCount; ++i) {
    if (index != -1 && index != i) continue;
    ButtonEntry& e = g.Entry[i];
    if (e.lpObject != nullptr) {
      // The button set is told first, since it needs the sprite handle held by the object that the
      // next call releases.
      VelButtonDelete(g.hButtonSet, e.lpObject->hSprite);
      AdvGraphObjectReleaseQueued(ctx, e.lpObject);
    }
    // The button under the cursor is going away, so its index is noted and its leave routine is
    // called. This has to come before the entry is wiped, because dwOffOffset lives in it.
    if (g.lpOnEntry == &e) {
      g.nOffIndex = i;
      if (e.dwOffOffset != 0) {
        VelDebugPrintf(10, 0, "off btn[%d] ret / %d", static_cast<int>(e.dwOffOffset),
                       static_cast<int>(ctx->script.runner.dwPc));
        JumpGosub(ctx, e.dwOffOffset);
      }
      g.lpOnEntry = nullptr;
      g.lpOnImage = nullptr;
    }
    e = {};
    if (group == v.nVoiceBtnGroup) v.hVoiceBtn[i] = 0;
    if (group == v.nFaceBtnGroup) v.hFaceBtn[i] = 0;
  }
}

int AdvHistoryButtonCreate(EngineContext* ctx, int32_t group, int32_t index, const char* image, int32_t x,
                           int32_t y, int32_t labelA, int32_t labelB, int kind) {
  // A bad group was reported when it was set; its lines simply get no buttons.
  if (!GroupOk(group) || index < 0 || index >= kButtonEntryCount) return 0;
  ButtonGroup& g = ctx->buttonManager.Group[group];
  ButtonEntry& e = g.Entry[index];
  // Whatever sat at this index goes first, which can also call its leave routine. From here on a
  // failure leaves the entry empty.
  AdvHistoryButtonDelete(ctx, group, index);
  int32_t priority = Priority(ctx, kButtonPriority - index);
  GraphicRecord rec{};
  char name[33] = {};
  std::memcpy(name, image, strnlen(image, 32));
  char file[33];
  // Without a graphic record the image name itself is the file name; a record found below
  // overwrites it.
  std::memcpy(file, name, sizeof file);
  if (AdvGraphicFind(name, &rec)) {
    AdvGraphicFileName(&rec, name, file);
    // Each priority step is worth 134, so a step of 2 adds 268. In unsigned arithmetic a step of
    // -1 still subtracts 134.
    priority = static_cast<int32_t>(static_cast<uint32_t>(priority) +
                                    static_cast<uint32_t>(rec.nPriorityStep) * kGraphicPriorityStep);
  }
  // The object's pool index is fixed by group and line, and the check after it makes sure that
  // this very slot was handed out.
  GraphObject* obj = AdvGraphObjectAlloc(2, group * kButtonEntryCount + index);
  if (obj == nullptr || static_cast<int>(obj->nIndex) != ButtonPoolIndex(group, index)) {
    VelDebugPrintf(0, 0, "btn count over error : %d", index);
    return 0;
  }
  obj->hSprite = AdvSpriteLoad(file, ScreenWidth, ScreenHeight, priority, AdvSpriteSkipIs(ctx));
  if (obj->hSprite == 0) {
    AdvGraphObjectRelease(obj);
    return 0;
  }
  VelButtonEntryEx(g.hButtonSet, obj->hSprite, 1);
  VelSpriteInfo info{};
  VelSpriteGetInfo(obj->hSprite, &info);
  GraphPersistBlock& b = obj->a;
  for (int k = 0; k < 3; ++k) {
    b.fBaseRot[k] = InfoFloat(info, 15 + k);
    b.nBaseRot[k] = static_cast<int32_t>(b.fBaseRot[k]);
  }
  // The record's scale is a percentage, so 150 becomes 1.5. Without the flag the loaded sprite's
  // own scale is kept, and the colour below follows the same pattern.
  b.fBaseScale = (rec.dwFlags & kGraphicScale) ? static_cast<float>(rec.nScale / 100.0) : InfoFloat(info, 14);
  b.dwBaseColor = (rec.dwFlags & kGraphicColor) ? rec.dwColor : info.dwWord[1];
  AdvGraphicApply(obj, &rec, kGraphicAll);
  // Written after AdvGraphicApply, so the caller's x and y are what stands in the base position.
  b.fBasePos[0] = static_cast<float>(x);
  b.fBasePos[1] = static_cast<float>(y);
  b.fBasePos[2] = 0;
  b.nBasePos[0] = x;
  b.nBasePos[1] = y;
  b.nBasePos[2] = 0;
  obj->dwImageRef = 0;  // not part of the button snapshot block
  e.lpObject = obj;
  // Label numbers become code offsets here. The leave offset stays 0, and with that value a
  // deletion skips the JumpGosub.
  e.dwClickOffset = AdvLabelOffsetGet(ctx, labelA);
  e.dwOnOffset = AdvLabelOffsetGet(ctx, labelB);
  e.dwOffOffset = 0;
  e.nLink = 0;
  AdvGraphObjectUpdate(obj);
  VelSpriteViewCtrl(obj->hSprite, 1);
  if (obj->hAnime) AdvAnimeStart(obj->hAnime);
  VelSpriteSetPos(obj->hSprite, static_cast<float>(x), static_cast<float>(y), 0);
  HistoryView& v = ctx->historyLog.view;
  (kind == kHistoryVoiceButton ? v.hVoiceBtn : v.hFaceBtn)[index] = obj->hSprite;
  return 1;
}

// y starts at the view's bottom and is lowered by each text, name and gap. With a bottom of 600, a
// text of 48, a name of 24 and a gap of 10, the line starts at 528 and the next older one is
// stacked up from 518.
int AdvHistoryViewBuild(EngineContext* ctx, int32_t top) {
  HistoryLog& log = ctx->historyLog;
  HistoryView& v = log.view;
  MessageWindow& w = ctx->messageWindow;
  // Runs before top is checked and before nLineCount changes, because the release needs the old
  // count.
  LinesRelease(ctx, v);
  // A top equal to nHistCount is accepted: the loop does not run, no line is built and the result
  // is still 1.
  if (top < 0 || top > log.nHistCount) {
    if (top < 0) VelDebugPrintf(0, 0, "[%u]history_set_top %d : no such entry", ctx->script.runner.dwInstructionOffset, top);
    // Nothing is built: the line count must not reach the released lines.
    v.nLineCount = 0;
    return 0;
  }
  v.nTop = top;
  int32_t y = v.rcView[3];
  // The view's left edge is added only with ruby support on; otherwise the script's x values are
  // used as they are.
  const int32_t x0 = bRubyEnable ? v.rcView[0] : 0;
  const int32_t priority = Priority(ctx, kLinePriority);
  const int32_t fontSize = AdvMessageWindowTextStyleGet(ctx).nFontSize;
  VelHandle render = VelRenderGetActive();
  char mark[kHistoryImageBytes + 1], face[kHistoryImageBytes + 1], icon[kHistoryImageBytes + 1];
  ImageName(v.szMarkImage, mark);
  ImageName(v.szFaceImage, face);
  ImageName(v.szIconImage, icon);
  const int skipping = AdvSpriteSkipIs(ctx);
  int i = 0;
  for (int e = top; e < log.nHistCount; ++i, ++e) {
    HistoryEntry& h = log.Entry[e];
    const bool noName = AdvHistoryNoNameIs(&h) != 0;
    uint32_t font[2];
    // NameColorApply overwrites both the VEL font colours and the window's. They are saved for
    // each line and put back below; without that, a speaker's colour would run on into lines whose
    // name has no colour entry.
    VelFontGetColor(&font[0], &font[1]);
    const uint32_t winColour = w.dwColour, winEdge = w.dwEdgeColour;
    NameColorApply(ctx, &w, h.szHistName);
    // This points into the log entry and is no copy, so it follows whatever that slot of the log
    // holds until the next build.
    v.lpLineVoice[i] = h.szHistVoice;
    // The sprite is larger than the layout box: a width of 600 with font size 24 asks for 632 and
    // gets 1024.
    VelHandle text = VelSpriteCreate(render, Pow2(w.nWidth + fontSize + 8), Pow2(w.nHeight + 4), priority);
    Lay(ctx, text, h.szHistText, w.nWidth, w.nHeight);
    y -= RectBottom(text);
    // A line without a speaker gets a name sprite too, but it is neither placed nor switched on.
    VelHandle name = VelSpriteCreate(render, kNameSpriteWidth, kNameSpriteHeight, priority);
    Lay(ctx, name, h.szHistName, kNameSpriteWidth, kNameSpriteHeight);
    VelHandle markSprite = 0;
    if (noName) {
      // Without a name the text sits right at y; nTextY applies only to lines that have a name
      // above the text.
      VelSpriteSetPos(text, static_cast<float>(x0 + v.nTextX), static_cast<float>(y), 0);
    } else {
      const char* voice = h.szHistVoice;
      // The voice button is nested in the mark's condition, so it needs a named line, a voice and
      // a mark image set by the script, besides its own switches and a voice name starting with
      // "VO".
      if (voice[0] != 0 && v.bMarkSet) {
        markSprite = AdvSpriteLoad(mark, ScreenWidth, ScreenHeight, Priority(ctx, kMarkPriority), skipping);
        if (ctx->words.bVoiceBtnEnable && h.bHistVoiceBtn && voice[0] == 'V' && voice[1] == 'O') {
          char button[kHistoryImageBytes + 1];
          VoiceButtonName(voice, button);
          AdvHistoryButtonCreate(ctx, v.nVoiceBtnGroup, i, button, x0 + v.nVoiceBtnX, y + v.nVoiceBtnY,
                                 v.dwVoiceBtnLabel, 0, kHistoryVoiceButton);
        }
      }
      // Name and text are both placed from this new y, so nTextY has to carry the text down past
      // the name.
      y -= RectBottom(name);
      VelSpriteSetPos(name, static_cast<float>(x0 + v.nNameX), static_cast<float>(y + v.nNameY), 0);
      VelSpriteSetPos(text, static_cast<float>(x0 + v.nTextX), static_cast<float>(y + v.nTextY), 0);
      VelSpriteSetPos(markSprite, static_cast<float>(x0 + v.nMarkX), static_cast<float>(y + v.nMarkY), 0);
    }
    VelFontSetColor(font[0], font[1]);
    w.dwColour = winColour;
    w.dwEdgeColour = winEdge;
    // Stored before the test against the view's top, since LineRelease finds the sprites through
    // these slots.
    v.hLineText[i] = text;
    v.hLineName[i] = name;
    v.hLineMark[i] = markSprite;
    if (ctx->words.bFaceBtnEnable && face[0] != 0)
      AdvHistoryButtonCreate(ctx, v.nFaceBtnGroup, i, face, x0 + v.nFaceBtnX, y + v.nFaceBtnY, v.dwFaceLabelA,
                             v.dwFaceLabelB, kHistoryFaceButton);
    if (ctx->words.bIconEnable) {
      VelHandle ic = AdvSpriteLoad(icon, ScreenWidth, ScreenHeight, Priority(ctx, kMarkPriority), skipping);
      // With a gap of 20 and an icon 16 high, yi is y - 2; an icon taller than the gap moves down
      // instead. An icon that would start above the view is dropped on its own, and the line can
      // still stay.
      const int32_t yi = y - (v.nLineGap - VelSpriteGetHeight(ic)) / 2;
      if (yi < v.rcView[1]) {
        VelSpriteRelease(render, ic);
        ic = 0;
      } else {
        VelSpriteSetPos(ic, static_cast<float>(x0 + v.nIconX), static_cast<float>(yi + v.nIconY), 0);
      }
      v.hLineIcon[i] = ic;
    }
    // A line's height is known only after its layout, so the line that crosses the top is built
    // first and then released. The count i covers just the complete lines; one that ends exactly
    // on the top edge is kept.
    if (y < v.rcView[1]) {
      LineRelease(ctx, v, i);
      v.nLineCount = i;
      return 1;
    }
    // A line colour of 0 leaves the sprites' own colour as it is.
    if (v.dwLineColor != 0) {
      VelSpriteSetColor(text, v.dwLineColor);
      VelSpriteSetColor(name, v.dwLineColor);
    }
    // Text, name, mark and icon are switched on only once the line is known to fit, so a rejected
    // line does not flash up.
    VelSpriteViewCtrl(v.hLineIcon[i], 1);
    VelSpriteViewCtrl(text, 1);
    if (!noName) VelSpriteViewCtrl(name, 1);
    VelSpriteViewCtrl(markSprite, 1);
    y -= v.nLineGap;
  }
  v.nLineCount = i;
  return 1;
}

void AdvHistoryViewOpen(EngineContext* ctx) {
  HistoryLog& log = ctx->historyLog;
  HistoryView& v = log.view;
  const MessageWindow& w = ctx->messageWindow;
  // Set before the first layout, because the layout treats link tags differently while the backlog
  // is open.
  log.bViewOpen = 1;
  // A second open without a close releases what the first one built.
  LinesRelease(ctx, v);
  VelHandle render = VelRenderGetActive();
  VelSpriteRelease(render, v.hHighlight);
  const int32_t fontSize = AdvMessageWindowTextStyleGet(ctx).nFontSize;
  // This sprite first serves as scratch space for measuring texts and becomes the hover highlight
  // at the end.
  v.hHighlight = VelSpriteCreate(render, Pow2(w.nWidth + fontSize), Pow2(w.nHeight), Priority(ctx, kLinePriority));
  // Measure from the oldest entry: how far down the log reaches, and the scroll limit.
  int32_t y = v.rcView[1];
  bool fits = true;
  // Finds the top at which the oldest entry still shows. With 10 entries of height 90, a gap of 10
  // and a view from 0 to 450, entries 9 to 6 reach 390 and entry 5 reaches 490, so nMaxTop is 6.
  for (int e = log.nHistCount - 1; e >= 0; --e) {
    const HistoryEntry& h = log.Entry[e];
    Lay(ctx, v.hHighlight, h.szHistText, w.nWidth, w.nHeight);
    y += RectBottom(v.hHighlight);
    if (!AdvHistoryNoNameIs(&h)) {
      Lay(ctx, v.hHighlight, h.szHistName, w.nWidth, w.nHeight);
      y += RectBottom(v.hHighlight);
    }
    if (y >= v.rcView[3]) {
      v.nMaxTop = e + 1;
      fits = false;
      break;
    }
    y += v.nLineGap;
  }
  if (fits) v.nMaxTop = 0;
  // When everything fits, the gap after the last line is taken off. When the walk stopped early,
  // no gap was added after the last entry, and the height covers only the entries measured so far.
  v.nTotalHeight = y - v.rcView[1] - (fits ? v.nLineGap : 0);
  AdvHistoryViewBuild(ctx, 0);
  const VelRect empty{0, 0, 0, 0};
  // The empty rect keeps the highlight invisible until a line is hovered, and the paint replaces
  // the last measured text with a plain colour that is added to what lies below.
  VelSpriteSetRect(v.hHighlight, &empty);
  VelSpritePaint(v.hHighlight, nullptr, kHighlightColour);
  VelSpriteSetRenderMode(v.hHighlight, kRenderAdd);
}

void AdvHistoryViewClose(EngineContext* ctx) {
  HistoryLog& log = ctx->historyLog;
  HistoryView& v = log.view;
  log.bViewOpen = 0;
  const int32_t lines = v.nLineCount;
  LinesRelease(ctx, v);
  v.nLineCount = lines;  // kept, as the top is
  VelSpriteRelease(VelRenderGetActive(), v.hHighlight);
  v.hHighlight = 0;
}

void AdvHistoryViewCheck(EngineContext* ctx) {
  HistoryView& v = ctx->historyLog.view;
  const VelRect empty{0, 0, 0, 0};
  // Last frame's highlight lies over the hovered line, so it is hidden and emptied before the
  // foreground sprite is asked for.
  VelSpriteViewCtrl(v.hHighlight, 0);
  VelSpriteSetRect(v.hHighlight, &empty);
  int mx = 0, my = 0;
  VelInputGetMousePos(&mx, &my);
  const VelHandle topmost = VelSpriteGetForeground(mx, my, 0);
  // The click counts on key release or on key press, depending on the button manager's mode.
  const uint32_t keys = ctx->buttonManager.bReleaseMode ? VelInputGetKeyPull() : VelInputGetKeyPush();
  const int n = std::clamp(v.nLineCount, 0, kHistoryEntryCount);
  for (int i = 0; i < n; ++i) {
    const VelHandle text = v.hLineText[i];
    uint32_t colour = v.dwLineColor;
    const char* voice = v.lpLineVoice[i];
    // Only a line with a voice reacts. The foreground sprite has to be its text, so a button lying
    // on top takes the hover away.
    if (voice != nullptr && voice[0] != 0 && text != 0 && text == topmost) {
      colour = v.dwLineHoverColor;
      VelSpriteInfo info{};
      VelSpriteGetInfo(text, &info);
      VelSpriteSetPos(v.hHighlight, InfoFloat(info, 2), InfoFloat(info, 3), 0);
      VelRect r{};
      VelSpriteGetRect(text, &r);
      // The highlight takes over the text's position and rect, so it covers exactly the laid text.
      VelSpriteSetRect(v.hHighlight, &r);
      VelSpriteViewCtrl(v.hHighlight, 1);
      if (keys & kDecideClick) {
        // The voice channels are released before the new voice starts.
        AdvVoiceChannelRelease(ctx, -1);
        AdvVoicePlay(ctx, 0, voice, 0x80, 0, 0);
      }
    }
    // Set on each pass for each line, which is what returns a line to its normal colour when the
    // cursor leaves it.
    VelSpriteSetColor(v.hLineName[i], colour);
    VelSpriteSetColor(text, colour);
  }
}
