// The player-name box: a VEL text field over the game where the player types the hero's
// name, the check of what was typed, and the accepted name the "/n" expansion reads.
#include "text/name_box_state.h"

#include <cstring>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_args.h"
#include "platform/cp932.h"
#include "text/name_box_commands.h"

namespace {

using string_args::Pop;
using string_args::Text;

constexpr size_t kNameTextRead = 260;
constexpr int kTypedRead = 260;

void Overflow(const char* caption) { VelMessageBox(caption, "バッファオーバー", VEL_BOX_OK, VEL_ICON_WARNING, 0); }

// The name's bytes as a C string: never more than 32 bytes, never past a NUL (a full name has
// none); with use_length, never past nNameLength either.
void NameCopy(const PlayerName& p, char out[kPlayerNameBytes + 1], bool use_length = false) {
  size_t n = strnlen(p.szPlayerName, kPlayerNameBytes);
  // nNameLength can only shorten the copy. With 6 bytes stored, a length of 4 copies 4 bytes,
  // while a negative length or one of 10 leaves all 6.
  if (use_length && p.nNameLength >= 0 && static_cast<size_t>(p.nNameLength) < n)
    n = static_cast<size_t>(p.nNameLength);
  std::memcpy(out, p.szPlayerName, n);
  out[n] = 0;
}

// Bytes of s that end on a whole character, at most max.
size_t WholeCut(const char* s, size_t max) {
  // Three two-byte characters with max 5 give 4: the third would end at byte 6, so the scan stops
  // before it.
  size_t cut = 0;
  for (size_t i = 0; s[i] != 0;) {
    const size_t w = platform::Cp932IsLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    // A lead byte right before the NUL is half a character. It is left out, and a step of two
    // would jump over the terminator.
    if (w == 2 && s[i + 1] == 0) break;
    if (i + w > max) break;
    i += w;
    cut = i;
  }
  return cut;
}

// A name the box accepts: full-width characters only, not empty, not only full-width spaces,
// at most 32 bytes.
bool NameAcceptable(const char* t) {
  const size_t n = std::strlen(t);
  if (n == 0 || n > static_cast<size_t>(kPlayerNameBytes)) return false;
  bool only_spaces = true;
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (!platform::Cp932IsLeadByte(c) || i + 1 >= n) return false;  // single-byte, or a lone lead
    // Both bytes are compared, since 0x40 can also be the second byte of other characters. The
    // bytes 81 40 81 40 are refused as blank; one other character anywhere clears the flag.
    if (!(c == 0x81 && static_cast<unsigned char>(t[i + 1]) == 0x40)) only_spaces = false;
    i += 2;
  }
  return !only_spaces;
}

// Carries the box in and the outcome back through the single pointer VelAttachProcess takes. It
// lives on the caller's stack, and the caller reads ok as soon as that call returns.
struct BoxCreateArgs {
  NameInputBox* box;
  bool ok;
};

// nMaxBytes and the script's rectangle must be filled in before this runs, as the field is built
// from them.
void NameBoxCreate(void* arg) {
  auto* a = static_cast<BoxCreateArgs*>(arg);
  NameInputBox* b = a->box;
  // The field lives in the composed picture, which the window scales: the script's own
  // rectangle is the one to give it.
  const VelRect r{b->nBoxX, b->nBoxY, b->nBoxX + b->nBoxW, b->nBoxY + b->nBoxH};
  const int face = VelFontGetType() == 1 ? VEL_FIELD_FACE_MINCHO : VEL_FIELD_FACE_GOTHIC;
  b->hField = VelTextFieldCreate(&r, b->nBoxFontHeight, face, VEL_FIELD_BOLD | VEL_FIELD_FULLWIDTH);
  a->ok = b->hField != 0;
  if (a->ok) VelTextFieldSetMaxBytes(b->hField, b->nMaxBytes);
}

void NameBoxRelayout(void* arg) {
  NameInputBox* b = static_cast<NameInputBox*>(arg);
  const VelRect r{b->nBoxX, b->nBoxY, b->nBoxX + b->nBoxW, b->nBoxY + b->nBoxH};
  VelTextFieldSetRect(b->hField, &r, b->nBoxFontHeight);
}

// Takes the PlayerName rather than the box so that it can clear lpNameBox too, which makes a
// second call do nothing. The field goes first because its handle is stored in the memory freed
// next.
void NameBoxDestroyIn(void* arg) {
  PlayerName* p = static_cast<PlayerName*>(arg);
  if (p->lpNameBox == nullptr) return;
  VelTextFieldRelease(p->lpNameBox->hField);
  VelMemoryFree(p->lpNameBox);
  p->lpNameBox = nullptr;
}

// Returns 1 when the draw rectangle was worked out again, 0 when it was left alone. The window
// position is asked for only in a nonzero mode and is otherwise 0.
int NameBoxLayout(NameInputBox* b) {
  int w = 0, h = 0, x = 0, y = 0;
  VelGetWindowSize(&w, &h);
  const int mode = VelCheckWindowMode();
  if (mode != 0) VelWindowGetPos(&x, &y);
  return AdvNameBoxLayoutFor(b, ScreenWidth, ScreenHeight, w, h, mode, x, y);
}

}  // namespace

int AdvNameBoxLayoutFor(NameInputBox* b, int screenW, int screenH, int winW, int winH, int mode, int posX,
                        int posY) {
  if (winW == b->nWinWidth && winH == b->nWinHeight && mode == b->nWinMode) return 0;
  // Tested before the new size is stored, so a later call with a usable screen size still sees a
  // change. It also keeps the divisions below from dividing by zero.
  if (screenW <= 0 || screenH <= 0) return 0;
  b->nWinMode = mode;
  b->nWinWidth = winW;
  b->nWinHeight = winH;
  const float sx = static_cast<float>(static_cast<uint32_t>(winW)) / static_cast<float>(screenW);
  const float sy = static_cast<float>(static_cast<uint32_t>(winH)) / static_cast<float>(screenH);
  const int px = mode != 0 ? posX : 0, py = mode != 0 ? posY : 0;
  // The scaled value is truncated before the window position is added. A box x of 100 on an
  // 800-wide screen in a 1600-wide window at x 30 gives 230.
  b->nDrawX = static_cast<int32_t>(b->nBoxX * sx) + px;
  b->nDrawY = static_cast<int32_t>(b->nBoxY * sy) + py;
  b->nDrawW = static_cast<int32_t>(b->nBoxW * sx);
  b->nDrawH = static_cast<int32_t>(b->nBoxH * sy);
  // The font height follows the horizontal scale, not the vertical one.
  b->nDrawFontHeight = static_cast<int32_t>(b->nBoxFontHeight * sx);
  return 1;
}

void AdvNameBoxDestroy(EngineContext* ctx) { NameBoxDestroyIn(&ctx->playerName); }

const char* AdvPlayerNameGet(EngineContext* ctx) {
  // The returned pointer stays good until the next call on the same thread overwrites the buffer;
  // copy the text to keep it.
  thread_local char name[kPlayerNameBytes + 1];
  NameCopy(ctx->playerName, name, true);
  return name;
}

int AdvCmdIsPlayername(EngineContext* ctx) {
  const int32_t v = static_cast<int32_t>(ctx->playerName.bNameChanged);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d]is_playername", v);
  return 1;
}

// The pops must keep this order: name, limit, x, y, w, h, font height. Each declarator in a comma
// list is evaluated before the next, so x is popped before y. All seven are taken before the first
// failure return, so a refused call leaves none behind.
int AdvCmdPlayerNameSetBegin(EngineContext* ctx) {
  string_args::TextBuffer<kNameTextRead> buf;
  const char* def = Text(ctx, Pop(ctx), buf);
  const int32_t limit = static_cast<int32_t>(Pop(ctx));
  const int32_t x = static_cast<int32_t>(Pop(ctx)), y = static_cast<int32_t>(Pop(ctx));
  const int32_t w = static_cast<int32_t>(Pop(ctx)), h = static_cast<int32_t>(Pop(ctx));
  const int32_t fh = static_cast<int32_t>(Pop(ctx));
  if (std::strlen(def) > static_cast<size_t>(kPlayerNameBytes)) {
    Overflow("player_name_set_begin");
    return 0;
  }
  PlayerName& p = ctx->playerName;
  // lpNameBox is overwritten further down, which would lose the old field and its memory.
  if (p.lpNameBox != nullptr) {
    VelDebugPrintf(16, 0, "player_name_set_begin : the open name box is closed first");
    VelAttachProcess(NameBoxDestroyIn, &p);
  }
  auto* b = static_cast<NameInputBox*>(VelMemoryAlloc(sizeof(NameInputBox), 1));
  if (b == nullptr) {
    VelDebugPrintf(0, 0, "player_name_set_begin : out of memory");
    return 0;
  }
  *b = {};
  b->nWinMode = VelCheckWindowMode();
  // Starting from the screen size makes NameBoxLayout return 0 when the window is unscaled in the
  // same mode. The draw fields then take the script's rectangle as it is.
  b->nWinWidth = ScreenWidth;
  b->nWinHeight = ScreenHeight;
  b->nBoxX = x;
  b->nBoxY = y;
  b->nBoxW = w;
  b->nBoxH = h;
  b->nBoxFontHeight = fh;
  if (!NameBoxLayout(b)) {
    b->nDrawX = x;
    b->nDrawY = y;
    b->nDrawW = w;
    b->nDrawH = h;
    b->nDrawFontHeight = fh;
  }
  // Limits past the 32-byte name (and 0) take the whole name.
  const size_t k = limit >= 1 && limit <= kPlayerNameBytes / 2 ? static_cast<size_t>(2 * limit) : kPlayerNameBytes;
  // This keeps twice the raw limit, not k: a limit of 6 gives 12 for both, but 20 gives 40 here
  // and 32 for k. The unsigned product wraps for a huge script value instead of overflowing a
  // signed one.
  p.nNameMaxBytes = static_cast<int32_t>(2u * static_cast<uint32_t>(limit));
  // cut never exceeds k, so the fill length k - cut below cannot wrap.
  const size_t cut = WholeCut(def, k);
  std::memcpy(p.szPlayerName, def, cut);
  std::memset(p.szPlayerName + cut, 0, k - cut);
  b->nMaxBytes = static_cast<int32_t>(k);
  p.lpNameBox = b;
  BoxCreateArgs args{b, false};
  VelAttachProcess(NameBoxCreate, &args);
  if (!args.ok) VelMessageBox("エラー", "名前変更に失敗", VEL_BOX_OK, VEL_ICON_WARNING, 0);
  VelDebugPrintf(10, 0, "player_name_set_begin %s, %d, %d, %d, %d, %d, %d", def, limit, x, y, w, h, fh);
  char shown[kPlayerNameBytes + 1];
  // def may run on past cut, so the field gets its own terminated copy.
  std::memcpy(shown, def, cut);
  shown[cut] = 0;
  VelTextFieldSetText(b->hField, shown);
  VelTextFieldShow(b->hField, 1);
  // Check, relayout and reset work only in state 1. An accepted check moves it to 2, the one state
  // from which the end command stores a name.
  b->nBoxState = 1;
  return 1;
}

// A refused text puts the stored name back in the field and leaves state 1, so the script can
// check again. After an acceptance the state is 2, and a further check answers 0.
int AdvCmdPlayerNameSetCheck(EngineContext* ctx) {
  PlayerName& p = ctx->playerName;
  NameInputBox* b = p.lpNameBox;
  if (b == nullptr || b->nBoxState != 1) {
    AdvResultSet(ctx, 0);
    VelDebugPrintf(16, 0, "player_name_set_check not run");
    return 1;
  }
  char typed[kTypedRead];
  VelTextFieldGetText(b->hField, typed, kTypedRead);
  char name[kPlayerNameBytes + 1];
  NameCopy(p, name);
  int32_t result = 0;
  if (!NameAcceptable(typed)) {
    VelTextFieldSetText(b->hField, name);
    VelBeep();
  } else {
    // name is still the default that the begin command stored, so the flag tells whether the
    // player typed something else.
    p.bNameChanged = std::strcmp(typed, name) != 0 ? 1 : 0;
    // NameAcceptable has limited the text to 32 bytes, so at most 33 are copied with the NUL.
    std::memcpy(b->szAccepted, typed, std::strlen(typed) + 1);
    b->nBoxState = 2;
    result = 1;
  }
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d]player_name_set_check", result);
  return 1;
}

// Closes the box in whatever state it is. Without an accepted check the typed text is dropped and
// the stored name stays.
int AdvCmdPlayerNameSetEnd(EngineContext* ctx) {
  PlayerName& p = ctx->playerName;
  NameInputBox* b = p.lpNameBox;
  if (b == nullptr) {
    VelDebugPrintf(16, 0, "player_name_set_end not run");
    return 1;
  }
  if (b->nBoxState == 2) {
    // The text the check accepted: what was typed after it was never checked.
    const size_t n = strnlen(b->szAccepted, kPlayerNameBytes);
    // Clearing first keeps the tail of a longer earlier name from following a shorter new one.
    std::memset(p.szPlayerName, 0, sizeof p.szPlayerName);
    std::memcpy(p.szPlayerName, b->szAccepted, n);
    p.nNameLength = static_cast<int32_t>(n);
  }
  VelAttachProcess(NameBoxDestroyIn, &p);
  VelDebugPrintf(10, 0, "player_name_set_end");
  return 1;
}

int AdvCmdPlayerNameRelayout(EngineContext* ctx) {
  NameInputBox* b = ctx->playerName.lpNameBox;
  if (b == nullptr || b->nBoxState != 1) return 1;
  // The field is touched only when the window's size or mode has changed since the last layout.
  if (NameBoxLayout(b)) VelAttachProcess(NameBoxRelayout, b);
  return 1;
}

// Changes only the text in the field; the box stays in state 1 and bNameChanged keeps its value.
int AdvCmdPlayerNameReset(EngineContext* ctx) {
  PlayerName& p = ctx->playerName;
  if (p.lpNameBox == nullptr || p.lpNameBox->nBoxState != 1) {
    VelDebugPrintf(16, 0, "player_name_reset not run");
    return 1;
  }
  char name[kPlayerNameBytes + 1];
  NameCopy(p, name);
  VelTextFieldSetText(p.lpNameBox->hField, name);
  VelDebugPrintf(10, 0, "player_name_reset");
  return 1;
}

// Checks the length only, not the character rules of NameAcceptable, and leaves bNameChanged
// alone. A name of exactly 32 bytes is stored without a NUL, which NameCopy allows for.
int AdvCmdPlayerNameSetDirect(EngineContext* ctx) {
  string_args::TextBuffer<kNameTextRead> buf;
  const char* t = Text(ctx, Pop(ctx), buf);
  const size_t n = std::strlen(t);
  if (n > static_cast<size_t>(kPlayerNameBytes)) {
    Overflow("player_name_set_direct");
    return 0;
  }
  PlayerName& p = ctx->playerName;
  std::memset(p.szPlayerName, 0, sizeof p.szPlayerName);
  std::memcpy(p.szPlayerName, t, n);
  p.nNameLength = static_cast<int32_t>(n);
  p.nNameMaxBytes = static_cast<int32_t>(n);
  VelDebugPrintf(10, 0, "player_name_set_direct %s", t);
  return 1;
}
