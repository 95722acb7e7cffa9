// The message window's routines: showing and hiding it, its mode icons and their places, the
// window's buttons, speaker names and their colours, the novel-mode page, the reveal planes and
// the release.
#include <cstring>
#include <utility>

#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_load.h"
#include "platform/byte_io.h"
#include "text/message_window_state.h"
#include "text/text_layout.h"

// Carries the state held in MessageWindow over to sprites, buttons and icons. SpeakerNameResolve
// fills a name and sets the window's colours, which the text style and the novel layout read back.
// MessageWindowNovelLayout draws the page so far, places the new line below it and records the end
// point that MessageWindowIconsPlace uses. MessageWindowShow ends in MessageWindowButtonsSync so
// that the buttons fit the current line. The window's objects are optional: a null pointer counts
// as handle 0 or is skipped.
uint32_t TextPaintColour = 0;
int32_t TextSpritePriority = kWindowTextPriority;

namespace {

constexpr uint16_t kNoButtonGroup = 0xFFFF;
constexpr size_t kSpeakerTextBytes = 256;

// Ruby adds its size and this gap to a line (less without ruby support).
int32_t RubyLineGap() { return bRubyEnable ? 1 : -2; }
// Font effect 3 takes two more pixels per line.
int32_t EffectGap() { return VelFontGetEffect() == 3 ? 2 : 0; }

// The position is held twice, as integers and as floats; both are written so that they agree
// before the update.
void ObjectPlace(GraphObject* obj, int32_t x, int32_t y) {
  if (obj == nullptr) return;
  obj->a.nBasePos[0] = x;
  obj->a.nBasePos[1] = y;
  obj->a.fBasePos[0] = static_cast<float>(x);
  obj->a.fBasePos[1] = static_cast<float>(y);
  AdvGraphObjectUpdate(obj);
}

// Lets callers pass the handle of an object that may not exist without testing for it first.
VelHandle SpriteOf(const GraphObject* obj) { return obj ? obj->hSprite : 0; }

// Takes the address of the owner's pointer and clears it, so releasing the same field again does
// nothing.
void ObjectRelease(EngineContext* ctx, GraphObject** obj, bool queued) {
  if (*obj == nullptr) return;
  if (queued)
    AdvGraphObjectReleaseQueued(ctx, *obj);
  else
    AdvGraphObjectRelease(*obj);
  *obj = nullptr;
}

}  // namespace

// The context embedded in the root task uses that task's settings. Any other context shares one
// static block, built on the first call, and changes made to it last as long as the program.
SystemSettings* MessageWindowSettings(EngineContext* ctx) {
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  if (root != nullptr && &root->ctx == ctx) return &root->settings;
  static SystemSettings own = [] {
    SystemSettings s{};
    s.nAutoSpeed = 50;
    s.nTextSpeed = 50;
    s.nWindowBaseFileId = -1;
    s.nWindowAlpha = -1;
    return s;
  }();
  return &own;
}

// Entries are stored as raw bytes and read field by field, in the order NameColorEntrySet writes
// them; a change to one needs the same change in the other. An index out of range gives a zeroed
// entry, which counts as unused.
NameColorEntry NameColorEntryGet(const SystemSettings* s, int i) {
  NameColorEntry e{};
  if (i < 0 || i >= kNameColorEntries) return e;
  platform::ByteReader r(s->NameColors[i], kNameColorEntryBytes);
  e.bUsed = r.I32();
  e.dwColour = r.U32();
  e.dwEdgeColour = r.U32();
  e.nLength = r.I32();
  r.Bytes(e.szName, sizeof e.szName);
  return e;
}

void NameColorEntrySet(SystemSettings* s, int i, const NameColorEntry& e) {
  if (i < 0 || i >= kNameColorEntries) return;
  platform::ByteWriter w(s->NameColors[i], kNameColorEntryBytes);
  w.I32(e.bUsed);
  w.U32(e.dwColour);
  w.U32(e.dwEdgeColour);
  w.I32(e.nLength);
  w.Bytes(e.szName, sizeof e.szName);
}

int AdvMessageWindowShownIs(EngineContext* ctx) { return ctx->messageWindow.bVisible ? 1 : 0; }

MessageWindowTextStyle AdvMessageWindowTextStyleGet(EngineContext* ctx) {
  const MessageWindow& w = ctx->messageWindow;
  MessageWindowTextStyle s{};
  if (!w.bInit) {
    // No window yet: the VEL font in force, without ruby.
    s.nFontSize = VelFontGetFontSize();
    VelFontGetColor(&s.dwColours[0], &s.dwColours[1]);
    return s;
  }
  s.nFontSize = w.nFontSize;
  s.nRubySize = w.nRubySize;
  s.dwColours[0] = w.dwColour;
  s.dwColours[1] = w.dwEdgeColour;
  // Both colours at zero mean that none were set, and the VEL font's are used. One non-zero value
  // is enough to keep the window's pair.
  if (s.dwColours[0] == 0 && s.dwColours[1] == 0) VelFontGetColor(&s.dwColours[0], &s.dwColours[1]);
  return s;
}

// ---- reveal planes ---------------------------------------------------------------------------

void TextRevealBufferFree(TextRevealMask* mask) {
  // The mask has to be zeroed or hold buffers from TextRevealBufferAlloc, as its pointers are
  // freed without a test.
  VelMemoryFree(mask->lpAlpha);
  VelMemoryFree(mask->lpIndex);
  *mask = {};
}

int TextRevealBufferAlloc(int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, TextRevealMask* mask) {
  // The old planes go before any check, so each failure below leaves the mask empty.
  TextRevealBufferFree(mask);
  if (width <= 0 || height <= 0) return 0;
  // The width is rounded up to a multiple of 4 and 8 is added: 601 becomes 604 and then 612. The
  // 64-bit arithmetic keeps a huge size from wrapping before the limit test.
  const int64_t stride = ((static_cast<int64_t>(width) + 3) & ~int64_t{3}) + 8;
  const int64_t pixels = stride * height;
  // Index words are 4 bytes: the whole index plane must stay addressable as 32-bit sizes.
  if (pixels > (int64_t{1} << 28)) return 0;
  auto* alpha = static_cast<uint8_t*>(VelMemoryAlloc(static_cast<size_t>(pixels), 0));
  auto* index = static_cast<uint32_t*>(VelMemoryAlloc(static_cast<size_t>(pixels) * sizeof(uint32_t), 0));
  // Both planes or none: if one allocation fails, the other is given back.
  if (alpha == nullptr || index == nullptr) {
    VelMemoryFree(alpha);
    VelMemoryFree(index);
    return 0;
  }
  mask->lpAlpha = alpha;
  mask->lpIndex = index;
  mask->bReady = 0;
  mask->nStride = static_cast<int32_t>(stride);
  mask->nRows = height;
  mask->nLineHeight = mask->nDefLineHeight = TextLineHeight(fontSize, rubySize, VelFontGetEffect());
  // Counts the alpha plane only; the index plane takes four times as much.
  mask->dwBytes = static_cast<uint32_t>(pixels);
  return 1;
}

// ---- show, icons, buttons ----------------------------------------------------------------

void MessageWindowShow(EngineContext* ctx, MessageWindow* w, int show) {
  w->bVisible = show;
  if (w->wButtonGroup != kNoButtonGroup) ButtonVisibleSet(ctx, w->wButtonGroup, kButtonAll, show);
  VelSpriteViewCtrl(SpriteOf(w->lpTextObject), show);
  // For window type 2 the name object's visibility is left as it is.
  if (w->nType != 2) VelSpriteViewCtrl(SpriteOf(w->lpNameObject), show);
  VelSpriteViewCtrl(SpriteOf(w->lpNovelObject), show);
  VelSpriteViewCtrl(SpriteOf(w->lpBaseObject), show);
  AdvFaceSlotShow(ctx, show);
  // Hiding always hides the current icon, but showing brings it back only while the line waits in
  // the click phase.
  const VelHandle icon = SpriteOf(w->Icon[w->nIconIndex].lpObject);
  if (!show)
    VelSpriteViewCtrl(icon, 0);
  else if (w->TextState & kLinePhaseClick)
    VelSpriteViewCtrl(icon, 1);
  // ButtonVisibleSet above has just shown the whole group; this hides or resets again the buttons
  // that do not suit the current line.
  if (show) MessageWindowButtonsSync(ctx, w);
}

void MessageWindowButtonsSync(EngineContext* ctx, MessageWindow* w) {
  if (w->wButtonGroup == kNoButtonGroup) return;
  const int32_t g = w->wButtonGroup;
  // A name counts only in window type 0, with text in szName and bit 0 of the line flags set.
  const bool named = w->nType == 0 && w->szName[0] != 0 && (w->dwLineFlags & 1);
  const bool hasVoice = w->szVoice[0] != 0;
  // Bit 1 of the line flags picks the look of the voice buttons: flags 3 give v = 1 and state 0,
  // flags 1 give v = 0 and state 3.
  const int32_t v = (w->dwLineFlags >> 1) & 1;
  const int32_t nameSlot = ButtonStyleSlotGet(ctx, g, kButtonStyleName);
  const int32_t voiceSlot = ButtonStyleSlotGet(ctx, g, kButtonStyleVoice);
  const int32_t recSlot = ButtonStyleSlotGet(ctx, g, kButtonStyleRec);
  const int32_t voice2Slot = ButtonStyleSlotGet(ctx, g, kButtonStyleVoice2);
  // A style slot of -1 means the group has no such button. A line without a voice resets the
  // button instead of setting a state.
  auto voiceLook = [&](int32_t slot, int32_t state) {
    if (slot == -1) return;
    if (hasVoice)
      ButtonStateSet(ctx, g, slot, v, state);
    else
      ButtonStateReset(ctx, g, slot);
  };
  if (nameSlot != -1) ButtonVisibleSet(ctx, g, nameSlot, named ? 1 : 0);
  const int32_t mode = ctx->script.SystemMemory[510];
  // In this mode the voice buttons depend on the voice alone, so a line without a name keeps them
  // too. The second voice button is touched only when bit 1 of the mode is set.
  if (mode != 0) {
    if (named && nameSlot != -1) ButtonStateSet(ctx, g, nameSlot, hasVoice ? 1 : 0, 0);
    if (mode & 2) voiceLook(voice2Slot, v ? 0 : 3);
    voiceLook(voiceSlot, v ? 0 : 3);
    voiceLook(recSlot, (1 - v) * 3);
    return;
  }
  // With the mode at 0, a line without a name hides both buttons, whether it has a voice or not.
  for (auto [slot, state] : {std::pair{voiceSlot, v ? 0 : 3}, std::pair{recSlot, (1 - v) * 3}}) {
    if (slot == -1) continue;
    if (named)
      voiceLook(slot, state);
    else
      ButtonVisibleSet(ctx, g, slot, 0);
  }
}

void MessageWindowModeIconSet(EngineContext* ctx, MessageWindow* w, int mode) {
  if (mode < 0 || mode > 2) {
    VelDebugPrintf(0, 0, "MessageWindowModeIconSet : invalid mode %d", mode);
    return;
  }
  // The old icon has to be hidden before nIconIndex changes, since the index is the only link to
  // it.
  if (GraphObject* cur = w->Icon[w->nIconIndex].lpObject) VelSpriteViewCtrl(cur->hSprite, 0);
  w->nIconIndex = mode;
  if (GraphObject* icon = w->Icon[mode].lpObject; icon != nullptr && w->bVisible) {
    // An external window only logs its text. Otherwise mode 0 shows its icon just in the click
    // phase, while modes 1 and 2 show theirs for window types 0 and 2.
    if (w->bExternal)
      VelDebugPrintf(16, 0, "bExternal = 1 : %s", w->szText);
    else if (mode != 0 ? (w->nType == 0 || w->nType == 2) : (w->TextState & kLinePhaseClick) != 0)
      VelSpriteViewCtrl(icon->hSprite, 1);
  }
  // Runs for each valid mode, even when there is no icon or the window is hidden.
  AdvVoiceCallEnd(ctx);
}

void MessageWindowIconsPlace(EngineContext* ctx, MessageWindow* w) {
  if (AdvSpriteSkipIs(ctx)) return;
  const int32_t r = bRubyEnable ? w->nRubySize + 4 : w->nRubySize;
  // For an icon mode other than 1 the link offset stays at 0, 0, and the icons keep their own
  // places.
  int32_t x = 0, y = 0;
  if (w->nIconMode == 1 && w->nType == 1) {
    // The page end stored by MessageWindowNovelLayout already includes the novel text's origin, so
    // no window position is added.
    x = w->novelPage.nPageEndX + TextSettings.nWidthOffset;
    y = w->novelPage.nPageEndY + r;
  } else if (w->nIconMode == 1) {
    x = w->nX + w->nPenX + TextSettings.nWidthOffset;
    y = w->nY + w->nPenY + r;
    // With nX 100, width 600 and pen 610, x returns to 100. With font 24, ruby 8 and pen y 40, the
    // next line needs a height of 72; in a lower box the icon stays on the last line's y.
    if (w->nPenX > w->nWidth) {
      // The text ended past the box's right edge: the icon starts the next line when it fits.
      x = w->nX;
      if (w->nHeight >= w->nFontSize + w->nRubySize + w->nPenY) y += w->nFontSize + r;
    }
  }
  for (MessageWindowIcon& icon : w->Icon) {
    GraphObject* obj = icon.lpObject;
    // The first empty slot ends the loop, so icons have to fill the slots from 0 without a gap.
    if (obj == nullptr) break;
    // The link position is written and the base position left alone, so the icon's own offset
    // survives.
    obj->a.nLinkPos[0] = x;
    obj->a.nLinkPos[1] = y;
    obj->a.fLinkPos[0] = static_cast<float>(x);
    obj->a.fLinkPos[1] = static_cast<float>(y);
    AdvGraphObjectUpdate(obj);
  }
}

void TextSpritePaint(EngineContext* ctx, VelHandle sprite) {
  if (AdvSpriteSkipIs(ctx)) return;
  VelSpritePaint(sprite, nullptr, TextPaintColour);
}

// ---- names -----------------------------------------------------------------------------------

void NameColorApply(EngineContext* ctx, MessageWindow* w, const char* name) {
  // The first used entry with the same length and the same bytes wins, so "AB" does not match
  // "ABC". Without a match the colours stay as they were, which is why a caller that colours
  // several names in turn has to restore them in between.
  const size_t len = strnlen(name, sizeof w->szName);
  const SystemSettings* s = MessageWindowSettings(ctx);
  for (int i = 0; i < kNameColorEntries; ++i) {
    const NameColorEntry e = NameColorEntryGet(s, i);
    // The length comes from system.dat: a bad one matches nothing.
    if (!e.bUsed || e.nLength < 0 || e.nLength > static_cast<int32_t>(sizeof e.szName)) continue;
    if (static_cast<size_t>(e.nLength) != len || std::memcmp(e.szName, name, len) != 0) continue;
    w->dwColour = e.dwColour;
    w->dwEdgeColour = e.dwEdgeColour;
    VelFontSetColor(e.dwColour, e.dwEdgeColour);
    return;
  }
}

// dest needs room for sizeof w->szName bytes. It is left untouched when the line has no name or
// the name is empty, and the result is then 0.
int SpeakerNameResolve(EngineContext* ctx, MessageWindow* w, uint32_t nameId, char* dest) {
  if (nameId == kTextIdNone) return 0;
  char record[4 + kSpeakerTextBytes];
  AdvTextGet(ctx, record, nameId, sizeof record);
  // The text follows four leading bytes in the record.
  const char* raw = record + 4;
  if (raw[0] == 0) return 0;
  std::memset(dest, 0, sizeof w->szName);
  std::memcpy(dest, raw, strnlen(raw, kSpeakerTextBytes - 1));
  // Comes before the "/n" replacement, so the player's colour is looked up under "/n" and does not
  // depend on the name the player chose.
  NameColorApply(ctx, w, dest);
  if (dest[0] == '/' && dest[1] == 'n') {
    const char* player = AdvPlayerNameGet(ctx);
    std::memset(dest, 0, sizeof w->szName);
    std::memcpy(dest, player, strnlen(player, sizeof w->szName - 1));
  }
  return 1;
}

// ---- novel page ------------------------------------------------------------------------------

void NovelPageClear(MessageWindow* w) { w->novelPage = {}; }

void NovelPageAppend(MessageWindow* w, const char* text) {
  char* page = w->novelPage.szPage;
  const size_t have = strnlen(page, kNovelPageTextBytes - 1);
  // Counting up to the full buffer size lets a text that is too long show up as more than the page
  // can hold.
  const size_t add = strnlen(text, kNovelPageTextBytes);
  if (have + add > kNovelPageTextBytes - 1) {
    // The page is full: start a new one rather than cut the tags of this line apart.
    VelDebugPrintf(16, 0, "novel page full: the page is cleared");
    NovelPageClear(w);
    // A text too long even for an empty page is dropped, and the page stays empty.
    if (add > kNovelPageTextBytes - 1) return;
    // No NUL is written here, because the cleared page is already zero behind the copy.
    std::memcpy(page, text, add);
    return;
  }
  std::memcpy(page + have, text, add);
  page[have + add] = 0;
}

void MessageWindowNovelLayout(EngineContext* ctx, MessageWindow* w) {
  NovelPage& p = w->novelPage;
  const VelHandle text = SpriteOf(w->lpTextObject);
  const VelHandle novel = SpriteOf(w->lpNovelObject);
  VelRect r{};
  VelSpriteGetRect(text, &r);
  const int32_t interval = TextSettings.nLineInterval;
  // Starts a new page when the line would pass the bottom: next y 400, font 24, novel y 20,
  // interval 4 and a text rect from 0 to 60 add up to 508, which is too much for a bottom of 500.
  if (p.nNextY - r.top + w->nFontSize + w->nNovelY + interval + r.bottom > w->nNovelBottom) NovelPageClear(w);
  TextSpritePaint(ctx, novel);
  const uint32_t colours[2] = {w->dwColour, w->dwEdgeColour};
  int32_t penX = 0, penY = 0;
  VelFontSetFontSize(w->nFontSize);
  // Lays out only the earlier lines. The pen it leaves behind tells where the new line goes, and
  // that line is shown by the name and text objects until the next call draws it as part of the
  // page.
  AdvTextLayout(ctx, novel, p.szPage, &penX, &penY, w->nWidth, ScreenHeight, w->nFontSize, w->nRubySize, colours,
                nullptr);
  int32_t y = w->nNovelY + penY;
  const int32_t x = w->nNovelX;
  const int32_t h = w->nFontSize + w->nRubySize + RubyLineGap() + interval;
  const int32_t e = EffectGap();
  if (w->dwNameId != kTextIdNone) {
    p.bNamed = 1;
    // The first line of a page needs no break before it. Each break added to the page text is
    // matched by the same step in y, so that the next layout puts the line where it stands now.
    if (p.szPage[0] != 0) {
      NovelPageAppend(w, "<br>");
      y += h + e;
    }
    if (w->nRubySize != 0) y += w->nRubySize + RubyLineGap();
    ObjectPlace(w->lpNameObject, x, y);
    NovelPageAppend(w, w->szName);
    NovelPageAppend(w, "<br>");
    y += w->nFontSize + interval + e;
  } else if (p.bNamed) {
    // The first line without a speaker after a named one gets an extra break; later ones do not,
    // because the flag is now off.
    p.bNamed = 0;
    NovelPageAppend(w, "<br>");
    y += h + e;
  }
  ObjectPlace(w->lpTextObject, x, y);
  NovelPageAppend(w, w->szText);
  NovelPageAppend(w, "<br>");
  NovelPageAppend(w, "<reset>");
  // The pen is relative to the text object, so its origin is added for the icon placement.
  p.nPageEndX = w->nPenX + x;
  p.nPageEndY = w->nPenY + y;
  VelSpriteGetRect(text, &r);
  p.nLastX = x;
  // The next free y is the line's y plus the height of its rect: y 300 with a rect from 0 to 60
  // gives 360.
  p.nNextY = y - r.top + r.bottom;
}

// ---- objects and release ---------------------------------------------------------------------

GraphObject* MessageWindowObjectAlloc(int index) {
  // Only indices of the window's own range reach the object pool; any other gives null.
  if (index < kWindowObjectBase || index > kWindowObjectNovel) return nullptr;
  return AdvGraphObjectAlloc(0, index);
}

void MessageWindowIconRelease(EngineContext* ctx, MessageWindow* w, int slot, bool queued) {
  MessageWindowIcon& icon = w->Icon[slot];
  // The animation is held apart from the object, so it is released and cleared separately.
  VelAnimationRelease(icon.hAnimation);
  icon.hAnimation = 0;
  ObjectRelease(ctx, &icon.lpObject, queued);
}

void MessageWindowReleaseAll(EngineContext* ctx, MessageWindow* w, bool queued, bool keepPreview) {
  ObjectRelease(ctx, &w->lpBaseObject, queued);
  for (int i = 0; i < 3; ++i) MessageWindowIconRelease(ctx, w, i, queued);
  ObjectRelease(ctx, &w->lpNameObject, queued);
  ObjectRelease(ctx, &w->lpTextObject, queued);
  ObjectRelease(ctx, &w->lpNovelObject, queued);
  // The buffers have to go before the window is wiped below, which would lose their pointers.
  TextRevealBufferFree(&w->RevealMask);
  // The task handle is carried over the wipe, then either put back for the caller or used to free
  // the task.
  const VelHandle preview = w->hPreviewTask;
  *w = {};
  if (keepPreview)
    w->hPreviewTask = preview;
  else if (preview != 0)
    VelTaskFree(preview);
}

void MessageWindowRelease(EngineContext* ctx) {
  // Releases the objects at once instead of queueing them, and ends the preview task too.
  MessageWindowReleaseAll(ctx, &ctx->messageWindow, false, false);
}
