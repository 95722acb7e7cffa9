// Store and restore of the message window's snapshot block. The reader decodes into a scratch
// record and checks every value a hostile file could bend before anything is rebuilt.
#include "text/message_window_snapshot.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graphic_data.h"
#include "text/text_layout.h"

namespace {

// Saves the message window into a snapshot block and builds it again from one. Storing copies
// fields, strings and image references into a block; restoring reads the block back, has it
// checked, and only then releases the live window and rebuilds sprites, images and text. Text
// pixels are not saved: MessageWindowRelayout draws the strings again, and the redraw command
// shares it. The user's stored frame and opacity take precedence over the saved ones.
constexpr int32_t kFontSizeMax = 1024;
constexpr int64_t kSpriteLimit = 8192;
constexpr uint32_t kRestoreGraphicMask = 0x6000;

// Has to round as text_init does, or a restored sprite would differ in size from the original.
int64_t NextPow2(int64_t v) {
  int64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// The text sprite's width as text_init sizes it (and its planes).
int64_t TextWide(int32_t width, int32_t size) { return int64_t{width} + size + TextSettings.nSpacing; }

// The record is zeroed first, so a missing image is stored with reference 0, which the restore
// reads as nothing to load. Only icons carry an animation time; the frame passes nullptr.
void ImageSave(const GraphObject* obj, const MessageWindowIcon* icon, MessageWindowSavedImage* out) {
  *out = {};
  if (obj == nullptr || obj->dwImageRef == 0) return;
  out->dwImageRef = obj->dwImageRef;
  VelSpriteGetInfo(obj->hSprite, &out->info);
  out->a = obj->a;
  if (icon) out->dwAnimationTime = static_cast<uint32_t>(VelAnimationGetTime(icon->hAnimation));
}

// Taking the array by reference gives its true size. A field filled to the end loses its last
// byte.
template <size_t N>
void NulForce(char (&s)[N]) {
  s[N - 1] = 0;
}

// Refuses values that cannot be used, but repairs others in place: the font size is clamped and
// the strings are terminated. That is why the block is not const.
bool BlockCheck(MessageWindowBlock& b) {
  auto bad = [](const char* what, long long v) {
    VelDebugPrintf(0, 0, "message window block: bad %s %lld", what, v);
    return false;
  };
  if (b.bInit != 1) return bad("init word", b.bInit);
  if (b.nType < 0 || b.nType > 2) return bad("type", b.nType);
  if (b.nIconMode < 0 || b.nIconMode > 1) return bad("icon mode", b.nIconMode);
  // Must come before the width test, which adds the font size.
  b.nFontSize = std::clamp(b.nFontSize, 1, kFontSizeMax);
  if (b.nWidth <= 0 || b.nHeight <= 0) return bad("size", b.nWidth);
  const int64_t wide = TextWide(b.nWidth, b.nFontSize);
  // A width of 8190 with size 24 and no spacing gives 8214, which rounds to 16384 and is refused.
  if (wide <= 0 || NextPow2(wide) > kSpriteLimit || NextPow2(b.nHeight) > kSpriteLimit)
    return bad("text box width", b.nWidth);
  if (b.wButtonGroup > 15 && b.wButtonGroup != 0xFFFF) return bad("button group", b.wButtonGroup);
  NulForce(b.novelPage.szPage);
  NulForce(b.szName);
  NulForce(b.szText);
  NulForce(b.szVoice);
  return true;
}

// Creates the sprite first, so a failure leaves no object to give back. The saved placement is
// copied whole and then applied by the update.
GraphObject* TextObjectMake(EngineContext* ctx, int index, int64_t w, int64_t h, int priority,
                            const GraphPersistBlock& a) {
  const VelHandle s = VelSpriteCreate(ctx->hRenderTarget ? ctx->hRenderTarget : VelRenderGetActive(),
                                      static_cast<int>(w), static_cast<int>(h), priority);
  if (s == 0) return nullptr;
  GraphObject* obj = MessageWindowObjectAlloc(index);
  obj->hSprite = s;
  obj->a = a;
  AdvGraphObjectUpdate(obj);
  return obj;
}

GraphObject* ImageRestore(EngineContext* ctx, int index, uint32_t ref, const MessageWindowSavedImage& img,
                          int priority) {
  GraphicRecord rec{};
  GraphObject* obj = MessageWindowImageOpen(ctx, index, ref, ScreenWidth, ScreenHeight, priority, &rec);
  if (obj == nullptr) {
    VelDebugPrintf(0, 0, "message window block: image %08X does not load", ref);
    return nullptr;
  }
  // The saved placement and sprite state replace what the fresh load set up, and the record is
  // then applied with a narrower mask than the set commands pass.
  obj->a = img.a;
  VelSpriteSetInfo(obj->hSprite, &img.info);
  AdvGraphicApply(obj, &rec, kRestoreGraphicMask);
  VelSpriteViewCtrl(obj->hSprite, 0);
  // Needed for the next save, since ImageSave skips an object without a reference.
  obj->dwImageRef = ref;
  return obj;
}

}  // namespace

// Draws the stored name and text in the window's current colours and places the icons. It does not
// clear the sprites, so the redraw command paints them first and the restore calls it on new ones.
void MessageWindowRelayout(EngineContext* ctx, MessageWindow* w, int32_t nameY) {
  const uint32_t colours[2] = {w->dwColour, w->dwEdgeColour};
  VelFontSetFontSize(w->nFontSize);
  if (w->szName[0] != 0 && w->lpNameObject) {
    int32_t penX = 0, penY = nameY;
    AdvTextLayout(ctx, w->lpNameObject->hSprite, w->szName, &penX, &penY, kNameSpriteWidth, kNameSpriteHeight,
                  w->nFontSize, 0, colours, nullptr);
    w->dwLineFlags |= 1;
  }
  if (w->szText[0] != 0 && w->lpTextObject) {
    w->RevealMask.nLineHeight = w->RevealMask.nDefLineHeight;
    // The mask is passed only when its buffer exists, because the restore carries on after a
    // failed allocation. The returned length is kept as the reveal length.
    w->nRevealLength = AdvTextLayout(ctx, w->lpTextObject->hSprite, w->szText, &w->nPenX, &w->nPenY, w->nWidth,
                                     w->nHeight, w->nFontSize, w->nRubySize, colours,
                                     w->RevealMask.lpIndex ? &w->RevealMask : nullptr);
    MessageWindowIconsPlace(ctx, w);
  }
  // Bit 1 of the line flags marks a name and bit 2 a voice. They are only added here, never
  // cleared.
  if (w->szVoice[0] != 0) w->dwLineFlags |= 2;
}

void MessageWindowStore(EngineContext* ctx, platform::ByteWriter& out) {
  const MessageWindow& w = ctx->messageWindow;
  // Starts zeroed, so parts the window lacks are written as zeros. A window that is not set up
  // still writes a block, with bInit 0.
  auto b = std::make_unique<MessageWindowBlock>();
  b->bInit = w.bInit;
  if (w.bInit) {
    b->nType = w.nType;
    b->nIconMode = w.nIconMode;
    b->nFontSize = w.nFontSize, b->nRubySize = w.nRubySize, b->nX = w.nX, b->nY = w.nY;
    b->nWidth = w.nWidth, b->nHeight = w.nHeight, b->nNameX = w.nNameX, b->nNameY = w.nNameY;
    b->wButtonGroup = w.wButtonGroup;
    b->nNovelX = w.nNovelX, b->nNovelY = w.nNovelY, b->nNovelArg3 = w.nNovelArg3, b->nNovelBottom = w.nNovelBottom;
    b->novelPage = w.novelPage;
    if (w.lpTextObject) b->text = w.lpTextObject->a;
    if (w.lpNameObject) b->name = w.lpNameObject->a;
    if (w.lpNovelObject) b->novel = w.lpNovelObject->a;
    ImageSave(w.lpBaseObject, nullptr, &b->base);
    for (int i = 0; i < 3; ++i) ImageSave(w.Icon[i].lpObject, &w.Icon[i], &b->icons[i]);
    std::memcpy(b->szName, w.szName, sizeof b->szName);
    std::memcpy(b->szText, w.szText, sizeof b->szText);
    std::memcpy(b->szVoice, w.szVoice, sizeof b->szVoice);
  }
  const MessageWindowBlock& cb = *b;
  MessageWindowBlockLayout(out, cb);
}

// Returns 0 for a short or refused block and 1 otherwise. With apply false it only reads and
// checks, leaving the window alone; a block saved without a window also succeeds and changes
// nothing.
int MessageWindowRestore(EngineContext* ctx, platform::ByteReader& in, bool apply) {
  auto b = std::make_unique<MessageWindowBlock>();
  MessageWindowBlockLayout(in, *b);
  // Tested once after the whole read, before any value is used.
  if (!in.Ok()) {
    VelDebugPrintf(0, 0, "message window block: short block");
    return 0;
  }
  if (b->bInit == 0) return 1;
  if (!BlockCheck(*b)) return 0;
  if (!apply) return 1;

  MessageWindow& w = ctx->messageWindow;
  // The reset has zeroed the window; a live one is released rather than leaked.
  MessageWindowReleaseAll(ctx, &w, false, true);
  w.bInit = 1;
  w.nType = b->nType;
  w.nIconMode = b->nIconMode;
  w.nFontSize = b->nFontSize, w.nRubySize = b->nRubySize, w.nX = b->nX, w.nY = b->nY;
  w.nWidth = b->nWidth, w.nHeight = b->nHeight, w.nNameX = b->nNameX, w.nNameY = b->nNameY;
  w.wButtonGroup = b->wButtonGroup;
  w.nNovelX = b->nNovelX, w.nNovelY = b->nNovelY, w.nNovelArg3 = b->nNovelArg3, w.nNovelBottom = b->nNovelBottom;
  w.novelPage = b->novelPage;
  if (w.wButtonGroup != 0xFFFF) ButtonVisibleSet(ctx, w.wButtonGroup, kButtonAll, 0);

  const int64_t wide = TextWide(w.nWidth, w.nFontSize);
  VelFontSetFontSize(w.nFontSize);
  if (!TextRevealBufferAlloc(static_cast<int32_t>(wide), w.nHeight, w.nFontSize, w.nRubySize, &w.RevealMask))
    VelDebugPrintf(0, 0, "message window block: reveal buffer alloc error");
  w.lpTextObject = TextObjectMake(ctx, kWindowObjectText, NextPow2(wide), NextPow2(w.nHeight), kWindowTextPriority,
                                  b->text);
  w.lpNameObject =
      TextObjectMake(ctx, kWindowObjectName, kNameSpriteWidth, kNameSpriteHeight, kWindowTextPriority, b->name);
  if (w.nType == 1) w.lpNovelObject = TextObjectMake(ctx, kWindowObjectNovel, ScreenWidth, ScreenHeight, 0, b->novel);

  const SystemSettings* settings = MessageWindowSettings(ctx);
  if (b->base.dwImageRef != 0) {
    // A frame chosen in the settings wins; -1 there means none was chosen, and the saved reference
    // is used.
    const uint32_t ref = settings->nWindowBaseFileId != -1 ? static_cast<uint32_t>(settings->nWindowBaseFileId)
                                                           : b->base.dwImageRef;
    w.lpBaseObject = ImageRestore(ctx, kWindowObjectBase, ref, b->base, kWindowBasePriority);
    if (w.lpBaseObject && settings->nWindowAlpha != -1) {
      // Opacity comes from the settings and colour from the saved sprite state: 128 with
      // 0xFF102030 gives 0x80102030.
      w.lpBaseObject->a.dwBaseColor =
          (static_cast<uint32_t>(settings->nWindowAlpha) << 24) | (b->base.info.dwWord[1] & 0x00FFFFFFu);
      AdvGraphObjectUpdate(w.lpBaseObject);
    }
  }
  for (int i = 0; i < 3; ++i) {
    const MessageWindowSavedImage& img = b->icons[i];
    if (img.dwImageRef == 0) continue;
    GraphObject* obj = ImageRestore(ctx, kWindowObjectIcon0 + i, img.dwImageRef, img, kWindowBasePriority - (i + 1));
    // One icon that fails to load is left out and the others are still restored.
    if (obj == nullptr) continue;
    w.Icon[i].lpObject = obj;
    w.Icon[i].hAnimation = VelAnimation(obj->hSprite, 1, static_cast<int>(img.dwAnimationTime));
    // If no animation can be made with the saved time, the 100 that text_set_icon uses is tried.
    if (w.Icon[i].hAnimation == 0) w.Icon[i].hAnimation = VelAnimation(obj->hSprite, 1, 100);
  }

  w.nIconIndex = 0;
  // The relayout below reads these colours, so they must be set before it runs.
  VelFontGetColor(&w.dwDefColour, &w.dwDefEdgeColour);
  w.dwColour = w.dwDefColour;
  w.dwEdgeColour = w.dwDefEdgeColour;
  std::memcpy(w.szName, b->szName, sizeof w.szName);
  std::memcpy(w.szText, b->szText, sizeof w.szText);
  std::memcpy(w.szVoice, b->szVoice, sizeof w.szVoice);
  // Comes last because it needs the sprites, reveal mask, icons and strings all in place.
  MessageWindowRelayout(ctx, &w, 0);
  w.dwColour = w.dwDefColour;
  w.dwEdgeColour = w.dwDefEdgeColour;
  VelFontSetColor(w.dwColour, w.dwEdgeColour);
  return 1;
}
