// The glossary's per-line calls and the link records the layout fills.
#include "text/tips_call.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/util/sjis_string.h"
#include "text/text_layout.h"
#include <vel/vel.h>

namespace {

// The entry the link being laid out goes to: the one at the count (the open hook wrapped it).
TipsEntry& Current(TipsArea& t) { return t.Entry[static_cast<uint32_t>(t.nTipsCount) % kTipsEntryCount]; }

// Copies n bytes into a 2047-byte field, cut on a whole character.
void CopyText(char* dst, const char* src, size_t n) {
  // Sizes are checked before each step, so a lead byte whose trail lies past n is left out. With
  // 2045 bytes taken, a double-byte character would make 2047, over the limit of 2046, and the
  // copy stops there, leaving room for the closing zero.
  size_t take = 0;
  while (take < n) {
    size_t step = IsSjisLeadByte(static_cast<unsigned char>(src[take])) ? 2 : 1;
    if (take + step > n || take + step > kTipsTextBytes - 1) break;
    take += step;
  }
  std::memcpy(dst, src, take);
  dst[take] = 0;
}

// The current dwPc is pushed before it is overwritten, since it is the place the routine returns
// to.
void Gosub(EngineContext* ctx, uint32_t offset) {
  ScriptRunner& r = ctx->script.runner;
  AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);  // logs a failure; the jump happens anyway
  r.dwPc = r.dwCodeBase + offset;
}

}  // namespace

// Neither arming flag is cleared here: bTipsOpen alone blocks a second gosub until
// AdvTipsCloseCall or a command resets it.
void AdvTipsOpenCall(EngineContext* ctx) {
  TipsArea& t = ctx->tips;
  if (t.bTipsOpen || !t.bOpenArmed || t.dwOpenLabel == 0) return;
  Gosub(ctx, t.dwOpenLabel);
  t.bTipsOpen = 1;
}

// bTipsOpen is not tested and bCloseArmed stays set, so this jumps at each call until tips_reset
// or tips_init disarms it.
void AdvTipsCloseCall(EngineContext* ctx) {
  TipsArea& t = ctx->tips;
  if (!t.bCloseArmed || t.dwCloseLabel == 0) return;
  Gosub(ctx, t.dwCloseLabel);
  t.bTipsOpen = 0;
}

void AdvTipsLayoutBegin(EngineContext* ctx) { ctx->tips.bOpenArmed = 0; }

void AdvTipsLinkOpen(EngineContext* ctx, int32_t tipId, int32_t penX, int32_t penY) {
  TipsArea& t = ctx->tips;
  // After link 31 fills entry 30 the count is 31, so the next link starts again at entry 0 and
  // overwrites the oldest one.
  if (t.nTipsCount >= kTipsEntryCount - 1 || t.nTipsCount < 0) t.nTipsCount = 0;
  TipsEntry& e = Current(t);
  e.nTipId = tipId;
  e.nStartX = penX;
  e.nStartY = penY;
  // The entry may still hold an older link, and AdvTipsLinkClose branches on this flag.
  e.bWrapped = 0;
  e.nFontType = static_cast<uint32_t>(VelFontGetType());
  e.nFontSize = static_cast<uint32_t>(VelFontGetFontSize());
  e.nFontEffect = static_cast<uint32_t>(VelFontGetEffect());
  if (t.bTipsColour) VelFontSetColor(t.dwTipsColour, t.dwTipsEdgeColour);
}

void AdvTipsLinkWrap(EngineContext* ctx, int32_t endX, int32_t endY, int32_t secondY, bool secondLine) {
  TipsEntry& e = Current(ctx->tips);
  e.bWrapped = 1;
  // The spacing is added to the start once: here for a wrapped link, in AdvTipsLinkClose for an
  // unbroken one.
  if (TextSettings.nSpacing > 0) e.nStartX += TextSettings.nSpacing;
  e.nFirstEndX = endX;
  e.nFirstEndY = endY;
  if (secondLine) {
    e.nSecondStartX = 0;
    e.nSecondStartY = secondY;
  }
}

void AdvTipsLinkClose(EngineContext* ctx, const char* word, size_t wordBytes, size_t splitAt, int32_t endX,
                      int32_t endY, int32_t fontSize, int32_t lineHeight, const uint32_t colours[2]) {
  TipsArea& t = ctx->tips;
  TipsEntry& e = Current(t);
  // All three texts are cleared because an unbroken link fills only szWord; its two parts must
  // read as empty.
  std::memset(e.szWord, 0, sizeof e.szWord);
  std::memset(e.szFirstPart, 0, sizeof e.szFirstPart);
  std::memset(e.szSecondPart, 0, sizeof e.szSecondPart);
  CopyText(e.szWord, word, wordBytes);
  if (e.bWrapped) {
    e.nSecondEndX = endX;
    e.nSecondEndY = endY;
    // Without the clamp, wordBytes - splitAt could go below zero and wrap to a huge size. A
    // 10-byte word split at 6 gives parts of 6 and 4 bytes; a split of 12 becomes 10 and leaves
    // the second part empty.
    splitAt = std::min(splitAt, wordBytes);
    CopyText(e.szFirstPart, word, splitAt);
    CopyText(e.szSecondPart, word + splitAt, wordBytes - splitAt);
  } else {
    if (TextSettings.nSpacing > 0) e.nStartX += TextSettings.nSpacing;
    e.nFirstEndX = endX;
    e.nFirstEndY = endY;
  }
  e.nCloseSize = fontSize;
  e.nLineHeight = lineHeight;
  // 32 comes back as 1: entry 0 was just filled by the wrap at 31.
  if (++t.nTipsCount >= kTipsEntryCount) t.nTipsCount = 1;
  t.bOpenArmed = 1;
  t.bCloseArmed = 1;
  // Puts back the caller's pair, under the same flag that let AdvTipsLinkOpen change the colours.
  if (t.bTipsColour) VelFontSetColor(colours[0], colours[1]);
}
