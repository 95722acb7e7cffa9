// The message window's commands: set-up and release, frame and icons, show and hide, speaker
// colours, novel mode and the process-wide text sprite settings.
#include <algorithm>
#include <cstring>

#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include "graphics/graphic_data.h"
#include "graphics/layer.h"
#include "graphics/sprite_load.h"
#include "text/message_window_commands.h"
#include "text/message_window_state.h"
#include "text/text_layout.h"

namespace {

// Script command handlers that build, fill, show and release the message window kept in the engine
// context. A handler with arguments pops all of them before it can refuse, so the script stack
// stays balanced. text_init makes the text and name sprites and sets bInit, which many of the
// other handlers demand. Frame and icon images are opened, placed and given their graphic record
// before the window takes the pointer. The strings stay in the window beside the drawn sprites,
// which lets a redraw lay them out again.
constexpr int32_t kPlaceFromInfo = 0x0FFFFFFF;
// Compared after rounding up to a power of two: 8192 passes, while 8193 becomes 16384 and is
// refused.
constexpr int32_t kSpriteLimit = 8192;
constexpr int32_t kFontSizeMax = 1024;
constexpr uint32_t kStringRefBit = 0x10000000;

MessageWindow& Window(EngineContext* ctx) { return ctx->messageWindow; }

// Only raises a flag on the script runner; the calling handler carries on and returns as usual.
void Yield(EngineContext* ctx) { ctx->script.runner.bYield = 1; }

// Guard for handlers that need a window built by text_init. It logs the command's name itself, so
// callers just return.
bool Initialised(EngineContext* ctx, const char* command) {
  if (Window(ctx).bInit) return true;
  VelDebugPrintf(0, 0, "text initialize error : %s", command);
  return false;
}

// A value outside its range: logged with the command, nothing touched.
bool InRange(const char* command, int32_t value, int32_t lo, int32_t hi) {
  if (value >= lo && value <= hi) return true;
  VelDebugPrintf(0, 0, "%s : invalid param %d", command, value);
  return false;
}

VelHandle Render(EngineContext* ctx) { return ctx->hRenderTarget ? ctx->hRenderTarget : VelRenderGetActive(); }

// Smallest power of two not below v: 800 gives 1024, 1024 stays 1024, and zero or a negative value
// gives 1. The 64-bit type leaves room for the doubling with any 32-bit size.
int64_t NextPow2(int64_t v) {
  int64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// The info record holds floats as raw 32-bit words. Copying the bytes keeps the bit pattern, where
// a cast would convert the integer's value instead.
float InfoFloat(const VelSpriteInfo& info, int word) {
  float f;
  std::memcpy(&f, &info.dwWord[word], sizeof f);
  return f;
}

// Position, rotation, scale and colour of a freshly loaded window image, as a loaded sprite
// takes them: the given place or the sprite's own, the record's offset as the link offset.
void ImagePlace(GraphObject* obj, const GraphicRecord& rec, int32_t x, int32_t y) {
  VelSpriteInfo info{};
  VelSpriteGetInfo(obj->hSprite, &info);
  GraphPersistBlock& a = obj->a;
  // Both coordinates must carry the marker to use the sprite's own place; if just one does, both
  // are taken as literal positions.
  if (x == kPlaceFromInfo && y == kPlaceFromInfo) {
    a.fBasePos[0] = InfoFloat(info, 2);
    a.fBasePos[1] = InfoFloat(info, 3);
    // The integer copy drops the fraction, so 12.7 becomes 12 here while the float copy keeps it.
    a.nBasePos[0] = static_cast<int32_t>(a.fBasePos[0]);
    a.nBasePos[1] = static_cast<int32_t>(a.fBasePos[1]);
  } else {
    a.nBasePos[0] = x;
    a.nBasePos[1] = y;
    a.fBasePos[0] = static_cast<float>(x);
    a.fBasePos[1] = static_cast<float>(y);
  }
  for (int i = 0; i < 3; ++i) {
    a.fBaseRot[i] = InfoFloat(info, 15 + i);
    a.nBaseRot[i] = static_cast<int32_t>(a.fBaseRot[i]);
  }
  // The record's scale is a percentage, so 150 becomes 1.5. Without the flag the sprite's own
  // scale stands.
  a.fBaseScale = (rec.dwFlags & kGraphicScale) ? static_cast<float>(rec.nScale / 100.0) : InfoFloat(info, 14);
  a.dwBaseColor = (rec.dwFlags & kGraphicColor) ? rec.dwColor : info.dwWord[1];
  // A record with no flags leaves the object's link offset as it was.
  if (rec.dwFlags != 0) {
    a.nLinkPos[0] = rec.nX;
    a.nLinkPos[1] = rec.nY;
    a.fLinkPos[0] = static_cast<float>(rec.nX);
    a.fLinkPos[1] = static_cast<float>(rec.nY);
  }
}

// The raw reference is kept because the snapshot saves it and opens the image again from it; an
// object whose reference is 0 is stored as having no image. References with the string bit also
// get their name written to the object.
void ImageRefKeep(EngineContext* ctx, GraphObject* obj, uint32_t file) {
  obj->dwImageRef = file;
  if (file & kStringRefBit) AdvFileNameGet(ctx, obj->szName, file, 0);
}

}  // namespace

// Turns a file reference into an object with a loaded sprite, or returns nullptr. If a graphic
// record is found under the name, it supplies the real file name and shifts the priority by
// kPriorityStep for each of its steps. The caller still has to place the object, apply the record
// and store the pointer.
GraphObject* MessageWindowImageOpen(EngineContext* ctx, int index, uint32_t file, int width, int height,
                                    int priority, GraphicRecord* rec) {
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, file, 1);
  char resolved[33];
  if (AdvGraphicFind(name, rec)) {
    AdvGraphicFileName(rec, name, resolved);
    priority += kPriorityStep * rec->nPriorityStep;
  } else {
    std::memcpy(resolved, name, sizeof resolved);
  }
  GraphObject* obj = MessageWindowObjectAlloc(index);
  if (obj == nullptr) return nullptr;
  obj->hSprite = AdvSpriteLoadUnlocked(resolved, width, height, priority, AdvSpriteSkipIs(ctx));
  if (obj->hSprite == 0) {
    // The object was already taken from its slot, so a failed load has to give it back.
    AdvGraphObjectRelease(obj);
    return nullptr;
  }
  return obj;
}

// Sets up the window in two stages. The reveal buffer and both sprites are made first, held in
// locals; the window's fields are replaced only when all three exist, so a refusal leaves an
// earlier window's fields in place.
int AdvCmdTextInit(EngineContext* ctx) {
  int32_t size = AdvStackPop(ctx);
  const int32_t x = AdvStackPop(ctx);
  const int32_t y = AdvStackPop(ctx);
  const int32_t width = AdvStackPop(ctx);
  const int32_t height = AdvStackPop(ctx);
  const int32_t nameX = AdvStackPop(ctx);
  const int32_t nameY = AdvStackPop(ctx);
  const int32_t ruby = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "text_init %d, %d, %d, %d, %d, %d, %d, %d", size, x, y, width, height, nameX, nameY, ruby);
  MessageWindow& w = Window(ctx);
  if (width <= 0 || height <= 0) {
    VelDebugPrintf(0, 0, "text_init : invalid size %d x %d", width, height);
    return 0;
  }
  // Every later division by the size needs it positive; a size past any font is a typo.
  size = std::clamp(size, 1, kFontSizeMax);
  // Rounds the width up to a multiple of four: 637 becomes 640 and 640 stays. Widening first keeps
  // the added 3 from overflowing.
  const int64_t w4 = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
  // The sprite gets room for one more glyph and its spacing beyond the box. A 640 box with size 24
  // and no spacing needs 664, which rounds up to a 1024 sprite.
  const int64_t wide = w4 + size + TextSettings.nSpacing;
  const int64_t spriteW = NextPow2(wide), spriteH = NextPow2(height);
  // A negative spacing setting can push the sum to zero or below. NextPow2 would turn that into 1
  // and pass the limit, so it needs its own test.
  if (wide <= 0 || spriteW > kSpriteLimit || spriteH > kSpriteLimit) {
    VelDebugPrintf(0, 0, "text_init : text sprite too large %lld x %lld", static_cast<long long>(spriteW),
                   static_cast<long long>(spriteH));
    return 0;
  }
  // Owned by this function until the window takes it over, so the failure path after the sprites
  // must free it.
  TextRevealMask mask{};
  VelFontSetFontSize(size);
  if (!TextRevealBufferAlloc(static_cast<int32_t>(wide), height, size, ruby, &mask)) {
    VelDebugPrintf(0, 0, "text_init : reveal buffer alloc error %lld x %d", static_cast<long long>(wide), height);
    return 0;
  }
  const VelHandle render = Render(ctx);
  const VelHandle text =
      VelSpriteCreate(render, static_cast<int>(spriteW), static_cast<int>(spriteH), TextSpritePriority);
  const VelHandle name = VelSpriteCreate(render, kNameSpriteWidth, kNameSpriteHeight, TextSpritePriority);
  // One sprite may exist without the other, so both handles and the mask are given up together.
  if (text == 0 || name == 0) {
    VelSpriteRelease(render, text);
    VelSpriteRelease(render, name);
    TextRevealBufferFree(&mask);
    VelDebugPrintf(0, 0, "text_init : sprite create error");
    return 0;
  }
  TextRevealBufferFree(&w.RevealMask);
  // The copy hands the buffers to the window. The old ones have to be freed just before, while the
  // window still points at them.
  w.RevealMask = mask;
  w.nFontSize = size;
  w.nRubySize = ruby;
  w.nX = x;
  w.nY = y;
  // Keeps the rounded width without the extra glyph. The snapshot code adds glyph and spacing to
  // this value again, so storing the full width would count them twice.
  w.nWidth = static_cast<int32_t>(w4);
  w.nHeight = height;
  w.nNameX = nameX;
  w.nNameY = nameY;
  // 0xFFFF stands for no button group; it is also what -1 becomes in text_set_btn.
  w.wButtonGroup = 0xFFFF;
  w.nPenX = x;
  w.nPenY = y;
  w.bVisible = 0;
  w.bInit = 1;
  // The font's current colours become the window's defaults, which redraw and restore read afresh
  // in the same way.
  VelFontGetColor(&w.dwDefColour, &w.dwDefEdgeColour);
  w.dwColour = w.dwDefColour;
  w.dwEdgeColour = w.dwDefEdgeColour;
  // The window starts hidden. A frame or icons left from an earlier set-up are kept, so they must
  // be hidden to match bVisible.
  VelSpriteViewCtrl(w.lpBaseObject ? w.lpBaseObject->hSprite : 0, 0);
  for (const MessageWindowIcon& icon : w.Icon) VelSpriteViewCtrl(icon.lpObject ? icon.lpObject->hSprite : 0, 0);
  if (w.lpTextObject) AdvGraphObjectReleaseQueued(ctx, w.lpTextObject);
  w.lpTextObject = MessageWindowObjectAlloc(kWindowObjectText);
  w.lpTextObject->hSprite = text;
  if (w.lpNameObject) AdvGraphObjectReleaseQueued(ctx, w.lpNameObject);
  w.lpNameObject = MessageWindowObjectAlloc(kWindowObjectName);
  w.lpNameObject->hSprite = name;
  GraphPersistBlock& ta = w.lpTextObject->a;
  // Positions are held as integers and as floats; both are written before the object is updated so
  // that they agree.
  ta.nBasePos[0] = x, ta.nBasePos[1] = y, ta.fBasePos[0] = static_cast<float>(x), ta.fBasePos[1] = static_cast<float>(y);
  GraphPersistBlock& na = w.lpNameObject->a;
  na.nBasePos[0] = nameX, na.nBasePos[1] = nameY;
  na.fBasePos[0] = static_cast<float>(nameX), na.fBasePos[1] = static_cast<float>(nameY);
  AdvGraphObjectUpdate(w.lpTextObject);
  AdvGraphObjectUpdate(w.lpNameObject);
  return 1;
}

// Puts an image in one of three icon slots. The old icon is released before the new one is opened,
// so a failed load does not bring it back.
int AdvCmdTextSetIcon(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  const uint32_t file = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t x = AdvStackPop(ctx);
  const int32_t y = AdvStackPop(ctx);
  if (!Initialised(ctx, "text_set_icon")) return 0;
  if (!InRange("text_set_icon", slot, 0, 2)) return 0;
  char shown[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, shown, file, 0);
  VelDebugPrintf(10, 0, "text_set_icon %d, %s, %d, %d", slot, shown, x, y);
  MessageWindow& w = Window(ctx);
  MessageWindowIconRelease(ctx, &w, slot, true);
  GraphicRecord rec{};
  // Slot 0 gets the base priority less 1 and slot 2 the base less 3, the same values the snapshot
  // restore uses.
  GraphObject* obj = MessageWindowImageOpen(ctx, kWindowObjectIcon0 + slot, file, 0, 0,
                                            kWindowBasePriority - (slot + 1), &rec);
  if (obj == nullptr) return 0;
  ImagePlace(obj, rec, x, y);
  ImageRefKeep(ctx, obj, file);
  AdvGraphicApply(obj, &rec, kGraphicAll);
  if (obj->hAnime) AdvAnimeStart(obj->hAnime);  // an icon's program runs as soon as it is set
  AdvGraphObjectUpdate(obj);
  w.Icon[slot].lpObject = obj;
  // The handle is kept for text_set_icon_animation_time and for the snapshot, which reads the time
  // back from it. Restoring passes that saved time in place of 100.
  w.Icon[slot].hAnimation = VelAnimation(obj->hSprite, 1, 100);
  return 1;
}

// Skipping, or having no window, counts as success here, so a script may hide a window that was
// never set up.
int AdvCmdTextHide(EngineContext* ctx) {
  const int32_t yield = AdvStackPop(ctx);
  if (AdvSpriteSkipIs(ctx) || !Window(ctx).bInit) return 1;
  SelectSpritesHide(ctx);
  MessageWindowShow(ctx, &Window(ctx), 0);
  if (yield) Yield(ctx);
  VelDebugPrintf(10, 0, "text_hide %d", yield);
  return 1;
}

int AdvCmdTextShow(EngineContext* ctx) {
  const int32_t yield = AdvStackPop(ctx);
  // Tested before the window check, so during a skip the command succeeds even without a window.
  if (AdvSpriteSkipIs(ctx)) return 1;
  if (!Initialised(ctx, "_text_show")) return 0;
  SelectVisibleSet(ctx, 1);
  MessageWindowShow(ctx, &Window(ctx), 1);
  if (yield) Yield(ctx);
  VelDebugPrintf(10, 0, "text_show %d", yield);
  return 1;
}

int AdvCmdTextSetBtn(EngineContext* ctx) {
  const int32_t group = AdvStackPop(ctx);
  if (!Initialised(ctx, "text_set_btn")) return 0;
  if (group != -1 && !InRange("text_set_btn", group, 0, 15)) return 0;
  // The cut to 16 bits turns -1, which detaches the group, into 0xFFFF; other values were checked
  // to lie in 0 to 15.
  Window(ctx).wButtonGroup = static_cast<uint16_t>(group);
  if (group != -1) ButtonGroupLockSet(ctx, group, 0);
  VelDebugPrintf(10, 0, "text_set_btn %d", group);
  return 1;
}

int AdvCmdTextUninit(EngineContext* ctx) {
  if (!Initialised(ctx, "text_uninit")) return 0;
  // The speed preview outlives the window: text_time_check_uninit still frees it.
  MessageWindowReleaseAll(ctx, &Window(ctx), true, true);
  return 1;
}

// Part 0 is the frame and parts 1 to 3 are the icons, so part 2 reaches Icon[1]. A part with no
// image is no error: the command succeeds and changes nothing.
int AdvCmdTextSetRect(EngineContext* ctx) {
  const int32_t which = AdvStackPop(ctx);
  const int32_t right = AdvStackPop(ctx);
  const int32_t bottom = AdvStackPop(ctx);
  const int32_t offX = AdvStackPop(ctx);
  const int32_t offY = AdvStackPop(ctx);
  if (!Initialised(ctx, "text_set_rect")) return 0;
  if (which < 0 || which > 3) {
    VelDebugPrintf(0, 0, "text_set_rect : invalid param %d", which);
    return 0;
  }
  MessageWindow& w = Window(ctx);
  const GraphObject* obj = which == 0 ? w.lpBaseObject : w.Icon[which - 1].lpObject;
  if (obj == nullptr) return 1;
  // The rectangle starts at the origin, so right and bottom are also its width and height; the
  // offset is set by a separate call.
  const VelRect rect{0, 0, right, bottom};
  VelSpriteSetRect(obj->hSprite, &rect);
  VelSpriteSetOffsetRect(obj->hSprite, offX, offY);
  return 1;
}

// Wipes the drawn pixels and the stored strings together. If the strings stayed, a later redraw or
// snapshot would bring the old line back.
int AdvCmdTextClear(EngineContext* ctx) {
  if (!Initialised(ctx, "text_clear")) return 0;
  MessageWindow& w = Window(ctx);
  TextSpritePaint(ctx, w.lpTextObject ? w.lpTextObject->hSprite : 0);
  TextSpritePaint(ctx, w.lpNameObject ? w.lpNameObject->hSprite : 0);
  std::memset(w.szName, 0, sizeof w.szName);
  std::memset(w.szText, 0, sizeof w.szText);
  std::memset(w.szVoice, 0, sizeof w.szVoice);
  w.dwNameId = 0;
  // A zero text id is what makes AdvCmdTextRedraw stop early.
  w.dwTextId = 0;
  w.dwLineFlags = 0;
  w.nRevealLength = 0;
  w.TextState = 0;
  // Novel mode draws on a further sprite and collects its page in a separate buffer, so both need
  // clearing too.
  if (w.nType == 1) {
    TextSpritePaint(ctx, w.lpNovelObject ? w.lpNovelObject->hSprite : 0);
    NovelPageClear(&w);
  }
  VelDebugPrintf(10, 0, "text_clear");
  return 1;
}

int AdvCmdTextSetTime(EngineContext* ctx) {
  const uint32_t speed = static_cast<uint32_t>(AdvStackPop(ctx));
  // The unsigned comparison handles both ends at once: 250 is cut to 100, and -1 is read as
  // 4294967295 and also ends as 100.
  MessageWindowSettings(ctx)->nTextSpeed = static_cast<int32_t>(std::min<uint32_t>(speed, 100));
  return 1;
}

int AdvCmdTextGetTime(EngineContext* ctx) {
  const int32_t speed = MessageWindowSettings(ctx)->nTextSpeed;
  AdvResultSet(ctx, speed);
  VelDebugPrintf(10, 0, "text_get_time [%d]", speed);
  return 1;
}

int AdvCmdTextWindowSetAlpha(EngineContext* ctx) {
  const int32_t alpha = AdvStackPop(ctx);
  const int32_t keep = AdvStackPop(ctx);
  if (!Initialised(ctx, "text_window_set_alpha")) return 0;
  // A kept value outlives this frame: when a snapshot is restored, it replaces the saved opacity
  // unless it is -1.
  if (keep) MessageWindowSettings(ctx)->nWindowAlpha = alpha;
  if (GraphObject* base = Window(ctx).lpBaseObject) {
    // Replaces the top byte and keeps the colour below it: alpha 128 on 0xFFAABBCC gives
    // 0x80AABBCC.
    base->a.dwBaseColor = (static_cast<uint32_t>(alpha) << 24) | (base->a.dwBaseColor & 0x00FFFFFFu);
    base->a.nLinkColor[kColorA] = 0;
    AdvGraphObjectUpdate(base);
  }
  VelDebugPrintf(10, 0, "text_window_set_alpha %d, %d", alpha, keep);
  return 1;
}

int AdvCmdTextVoicePlay(EngineContext* ctx) {
  const int32_t loop = AdvStackPop(ctx);
  if (!Initialised(ctx, "text_voice_play")) return 0;
  MessageWindow& w = Window(ctx);
  AdvVoiceChannelRelease(ctx, -1);
  // One zeroed byte longer than the field, so the name is terminated even when szVoice is full.
  char voice[sizeof w.szVoice + 1] = {};
  std::memcpy(voice, w.szVoice, sizeof w.szVoice);
  AdvVoicePlay(ctx, 0, voice, loop ? 1u : 0u, 0, 0);
  VelDebugPrintf(10, 0, "text_voice_play %d : %s", loop, voice);
  return 1;
}

int AdvCmdTextClick(EngineContext* ctx) {
  Window(ctx).bClickLatch = 1;
  return 1;
}

int AdvCmdTextSetIconAnimationTime(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  const int32_t ms = AdvStackPop(ctx);
  if (!Initialised(ctx, "text_set_icon_animation_time")) return 0;
  // An unknown slot is passed over quietly as success, whereas text_set_icon logs it and refuses.
  if (slot < 0 || slot > 2) return 1;
  VelAnimationSetTime(Window(ctx).Icon[slot].hAnimation, ms);
  VelDebugPrintf(10, 0, "text_set_icon_animation_time %d, %d", slot, ms);
  return 1;
}

int AdvCmdIsTextVisible(EngineContext* ctx) {
  // The result is set before the window check, so the script gets a value even when the command is
  // refused.
  AdvResultSet(ctx, Window(ctx).bVisible);
  return Initialised(ctx, "is_text_visible") ? 1 : 0;
}

// Swaps the frame image. The old frame goes first, so if the new one does not load the window is
// left without a frame.
int AdvCmdTextSetBase(EngineContext* ctx) {
  const uint32_t file = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t x = AdvStackPop(ctx);
  const int32_t y = AdvStackPop(ctx);
  const int32_t keep = AdvStackPop(ctx);
  if (!Initialised(ctx, "text_set_base")) return 0;
  char shown[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, shown, file, 0);
  VelDebugPrintf(10, 0, "text_set_base %s, %d, %d, %d", shown, x, y, keep);
  MessageWindow& w = Window(ctx);
  if (w.lpBaseObject) AdvGraphObjectRelease(w.lpBaseObject);
  // Cleared at once because the open below can return early, which would leave a pointer to a
  // released object.
  w.lpBaseObject = nullptr;
  GraphicRecord rec{};
  GraphObject* obj = MessageWindowImageOpen(ctx, kWindowObjectBase, file, ScreenWidth, ScreenHeight,
                                            kWindowBasePriority, &rec);
  if (obj == nullptr) return 0;
  ImagePlace(obj, rec, x, y);
  ImageRefKeep(ctx, obj, file);
  AdvGraphicApply(obj, &rec, kGraphicAll);
  AdvGraphObjectUpdate(obj);
  // The new frame takes the window's current visibility, so it can be changed while the window is
  // hidden.
  VelSpriteViewCtrl(obj->hSprite, w.bVisible);
  w.lpBaseObject = obj;
  // Only a value of exactly 1 stores the choice. A stored id later wins over the frame named in a
  // snapshot.
  if (keep == 1) MessageWindowSettings(ctx)->nWindowBaseFileId = static_cast<int32_t>(file);
  if (obj->hAnime) AdvAnimeRunOnce(obj->hAnime);
  return 1;
}

int AdvCmdEnableVoiceCut(EngineContext* ctx) {
  const int32_t flag = AdvStackPop(ctx);
  AdvVoiceCutSet(ctx, flag);
  VelDebugPrintf(10, 0, "enable_voice_cut %d", flag);
  return 1;
}

int AdvCmdIsVoiceCut(EngineContext* ctx) {
  const int32_t v = AdvVoiceCutGet(ctx);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d]is_voice_cut", v);
  return 1;
}

// Fills one entry of the speaker colour table in the system settings, so it needs no window. The
// entry is built whole and then stored in one call.
int AdvCmdTextSetColor(EngineContext* ctx) {
  const int32_t index = AdvStackPop(ctx);
  const uint32_t nameId = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t colour = static_cast<uint32_t>(AdvStackPop(ctx));
  const uint32_t edge = static_cast<uint32_t>(AdvStackPop(ctx));
  if (index < 0 || index >= kNameColorEntries) {
    VelDebugPrintf(0, 0, "over : text_set_color %d", index);
    return 0;
  }
  NameColorEntry e{};
  e.bUsed = 1;
  e.dwColour = colour;
  e.dwEdgeColour = edge;
  const char* name = AdvTextPtr(ctx, nameId);
  // The length stops one short of the field, and the entry starts zeroed, so a long name is cut
  // but still terminated.
  const size_t len = strnlen(name, sizeof e.szName - 1);
  std::memcpy(e.szName, name, len);
  e.nLength = static_cast<int32_t>(len);
  NameColorEntrySet(MessageWindowSettings(ctx), index, e);
  VelDebugPrintf(10, 0, "text_set_color %d, %s, %06X, %06X", index, e.szName, colour, edge);
  return 1;
}

// Draws the current line again from the stored strings. Outside novel mode that is name and text
// through MessageWindowRelayout; in novel mode the whole page buffer is laid out on the novel
// sprite.
int AdvCmdTextRedraw(EngineContext* ctx) {
  MessageWindow& w = Window(ctx);
  // Comes before the text test, so old glyph rectangles go even when there is no line to draw.
  GlyphRectListClear(&PageGlyphRects);
  if (w.dwTextId == 0) return 1;
  w.dwPhaseTime = 0;
  // Taken before the branches: the novel page is drawn in the colours now in force, while the
  // other branch goes back to the defaults.
  const uint32_t colours[2] = {w.dwColour, w.dwEdgeColour};
  if (w.nType != 1) {
    VelFontGetColor(&w.dwDefColour, &w.dwDefEdgeColour);
    w.dwColour = w.dwDefColour;
    w.dwEdgeColour = w.dwDefEdgeColour;
    // The layout starts from the window's pen and is given its address, so it must return to the
    // origin or the text would start where the last pass ended.
    w.nPenX = w.nPenY = 0;
    TextSpritePaint(ctx, w.lpTextObject ? w.lpTextObject->hSprite : 0);
    TextSpritePaint(ctx, w.lpNameObject ? w.lpNameObject->hSprite : 0);
    MessageWindowRelayout(ctx, &w, 2);
    // Set again after the layout, so colours changed while drawing do not carry over to the window
    // or the font.
    w.dwColour = w.dwDefColour;
    w.dwEdgeColour = w.dwDefEdgeColour;
    VelFontSetColor(w.dwColour, w.dwEdgeColour);
  } else {
    w.TextState = kLinePhaseClick;
    TextSpritePaint(ctx, w.lpNameObject ? w.lpNameObject->hSprite : 0);
    TextSpritePaint(ctx, w.lpTextObject ? w.lpTextObject->hSprite : 0);
    const VelHandle novel = w.lpNovelObject ? w.lpNovelObject->hSprite : 0;
    TextSpritePaint(ctx, novel);
    int32_t penX = 0, penY = 0;
    VelFontSetFontSize(w.nFontSize);
    AdvTextLayout(ctx, novel, w.novelPage.szPage, &penX, &penY, w.nWidth, ScreenHeight, w.nFontSize, w.nRubySize,
                  colours, nullptr);
  }
  MessageWindowIconsPlace(ctx, &w);
  VelDebugPrintf(10, 0, "text_redraw");
  return 1;
}

// Mode 1 is the novel mode; 0 and 2 are treated alike here. The novel sprite is released whatever
// the new mode, so choosing 1 again builds a new one.
int AdvCmdSetTextMode(EngineContext* ctx) {
  const int32_t mode = AdvStackPop(ctx);
  if (!InRange("set_text_mode", mode, 0, 2)) return 0;
  MessageWindow& w = Window(ctx);
  w.nType = mode;
  if (w.lpNovelObject) AdvGraphObjectRelease(w.lpNovelObject);
  w.lpNovelObject = nullptr;
  VelDebugPrintf(10, 0, "set_text_mode %d", mode);
  if (mode != 1) {
    // Leaving novel mode forgets its geometry, so text_init_visualnovelmode must run again before
    // the next switch to mode 1.
    w.nNovelX = w.nNovelY = w.nNovelArg3 = w.nNovelBottom = 0;
    NovelPageClear(&w);
    auto place = [](GraphObject* obj, int32_t x, int32_t y) {
      if (obj == nullptr) return;
      obj->a.nBasePos[0] = x, obj->a.nBasePos[1] = y;
      obj->a.fBasePos[0] = static_cast<float>(x), obj->a.fBasePos[1] = static_cast<float>(y);
      AdvGraphObjectUpdate(obj);
    };
    place(w.lpNameObject, w.nNameX, w.nNameY);
    place(w.lpTextObject, w.nX, w.nY);
    return 1;
  }
  const VelHandle sprite = VelSpriteCreate(Render(ctx), ScreenWidth, ScreenHeight, 0);
  if (sprite == 0) return 0;
  GraphObject* obj = MessageWindowObjectAlloc(kWindowObjectNovel);
  obj->hSprite = sprite;
  obj->a.nBasePos[0] = w.nNovelX, obj->a.nBasePos[1] = w.nNovelY;
  obj->a.fBasePos[0] = static_cast<float>(w.nNovelX), obj->a.fBasePos[1] = static_cast<float>(w.nNovelY);
  AdvGraphObjectUpdate(obj);
  VelSpriteViewCtrl(sprite, w.bVisible);
  w.lpNovelObject = obj;
  return 1;
}

// Stores the novel geometry and empties the page. AdvCmdSetTextMode reads the position when it
// creates the sprite, so this has to come before set_text_mode 1.
int AdvCmdTextInitVisualNovelMode(EngineContext* ctx) {
  MessageWindow& w = Window(ctx);
  w.nNovelX = AdvStackPop(ctx);
  w.nNovelY = AdvStackPop(ctx);
  w.nNovelArg3 = AdvStackPop(ctx);
  w.nNovelBottom = AdvStackPop(ctx);
  NovelPageClear(&w);
  VelDebugPrintf(10, 0, "text_init_visualnovelmode %d, %d, %d, %d", w.nNovelX, w.nNovelY, w.nNovelArg3,
                 w.nNovelBottom);
  return 1;
}

int AdvCmdTextSetIconMode(EngineContext* ctx) {
  const int32_t mode = AdvStackPop(ctx);
  if (!InRange("text_set_icon_mode", mode, 0, 1)) return 0;
  Window(ctx).nIconMode = mode;
  VelDebugPrintf(10, 0, "text_set_icon_mode %d", mode);
  return 1;
}

// Adds a line break to the page buffer without drawing; it shows when the page is next laid out.
int AdvCmdTextVnBr(EngineContext* ctx) {
  NovelPageAppend(&Window(ctx), "<br>");
  VelDebugPrintf(10, 0, "text_vn_br");
  return 1;
}

int AdvCmdTextSetPaintColor(EngineContext* ctx) {
  const uint32_t argb = static_cast<uint32_t>(AdvStackPop(ctx));
  // Hands the script the previous colour before it is overwritten, so it can be put back later.
  AdvResultSet(ctx, static_cast<int32_t>(TextPaintColour));
  TextPaintColour = argb;
  VelDebugPrintf(10, 0, "text_set_paint_color [color=%08X(h)]", argb);
  return 1;
}

int AdvCmdTextSetSpritePriority(EngineContext* ctx) {
  // Read when text_init creates its sprites, so a change does not move sprites that already exist.
  // A snapshot restore uses kWindowTextPriority instead.
  TextSpritePriority = AdvStackPop(ctx);
  return 1;
}
