// The message window record: frame image, text and name sprites, three animated mode icons, the
// novel-mode page and the window's button group.
// Plain data: zero is the initial state (before text_init, after text_uninit or a reset).
#pragma once

#include <cstdint>

#include <vel/vel.h>
#include "text/text_reveal_state.h"

struct EngineContext;
struct GraphObject;
struct SystemSettings;

constexpr uint32_t kTextIdNone = 0x0FFFFFFF;
constexpr int kNovelPageTextBytes = 4096;

// The page of novel mode so far (4116 bytes, saved whole).
struct NovelPage {
  int32_t bNamed;     // the last line of the page had a name
  int32_t nLastX;     // x of the last line
  int32_t nNextY;     // y where the next line starts
  int32_t nPageEndX;  // end of the last line's text on screen (for the icons)
  int32_t nPageEndY;
  char szPage[kNovelPageTextBytes];  // the page as tagged text
};
static_assert(sizeof(NovelPage) == 4116, "saved whole in the window's snapshot block");

struct MessageWindowIcon {
  GraphObject* lpObject;
  VelHandle hAnimation;
};

struct MessageWindow {
  int32_t bInit;
  int32_t nType;      // 0 normal, 1 novel mode, 2 normal without the name sprite
  int32_t nIconMode;  // 0 icons stay where text_set_icon put them, 1 they follow the text
  int32_t nFontSize;
  int32_t nRubySize;  // 0 = no ruby line
  int32_t nX, nY;     // text sprite position
  int32_t nWidth;     // a multiple of 4
  int32_t nHeight;
  int32_t nNameX, nNameY;
  uint16_t wButtonGroup;  // 0..15, 0xFFFF = none
  uint16_t wSpare;        // 0; saved with the layout
  int32_t nNovelX, nNovelY;
  int32_t nNovelArg3;  // stored and saved, never read
  int32_t nNovelBottom;
  NovelPage novelPage;
  int32_t bVisible;
  int32_t bLineRead;
  uint32_t bClickLatch;  // a click arrived for the current line
  int32_t nTimeArg;
  int32_t bExternal;     // the script draws its own mode icons
  uint32_t TextState;    // low half: phase bits 1 reveal, 2 click wait, 4 timed; high half: variant
  uint32_t dwLineFlags;  // bit 0 a speaker name is shown, bit 1 the line has a voice
  uint32_t dwPhaseStart;  // when the reveal or the click wait began
  uint32_t dwPhaseTime;   // reveal duration, then the auto-mode wait (ms)
  uint32_t dwRevealResume;
  uint32_t dwTimedWait;       // a timed click wait (wait_click ms): its length ...
  uint32_t dwTimedWaitStart;  // ... and its start
  int32_t nRevealLength;
  uint32_t dwVoiceId, dwNameId, dwTextId;
  uint32_t dwFullTextId;
  int32_t nPenX, nPenY;
  VelHandle hPreviewTask;
  GraphObject* lpNameObject;   // system object 5
  GraphObject* lpTextObject;   // system object 4
  GraphObject* lpNovelObject;  // system object 6
  GraphObject* lpBaseObject;   // system object 0: the frame image
  MessageWindowIcon Icon[3];   // 0 click wait, 1 skip, 2 auto (system objects 1..3)
  TextRevealMask RevealMask;
  int32_t nIconIndex;
  uint32_t dwColour, dwEdgeColour;
  uint32_t dwDefColour, dwDefEdgeColour;
  char szName[260];
  char szText[4096];
  char szVoice[32];
};

// TextState words.
enum : uint32_t {
  kLinePhaseReveal = 0x1,
  kLinePhaseClick = 0x2,
  kLinePhaseMask = 0xFFFF,
  kLineVariantNormal = 0x10000,
  kLineVariantNoWait = 0x20000,
  kLineVariantAtOnce = 0x40000,
  kLineVariantContinue = 0x80000,
};

// System object indexes of the window's pictures (range 0 of the pool).
enum : int {
  kWindowObjectBase = 0,
  kWindowObjectIcon0 = 1,
  kWindowObjectText = 4,
  kWindowObjectName = 5,
  kWindowObjectNovel = 6,
};
constexpr int kWindowBasePriority = 0x1307;  // the frame; icon n gets 0x1307 - (n + 1)
constexpr int kWindowTextPriority = 0x1303;
constexpr int kNameSpriteWidth = 1024;
constexpr int kNameSpriteHeight = 64;

// Process-wide: the colour text sprites are cleared to and the priority text_init gives the
// text and name sprites.
extern uint32_t TextPaintColour;
extern int32_t TextSpritePriority;

// {used, colour, edge, length, name[32]}: a speaker's colours, 48 bytes in system.dat.
struct NameColorEntry {
  int32_t bUsed;
  uint32_t dwColour;
  uint32_t dwEdgeColour;
  int32_t nLength;
  char szName[32];
};
// Entry i (0..15) of the settings' table, copied out / written back.
NameColorEntry NameColorEntryGet(const SystemSettings* s, int i);
void NameColorEntrySet(SystemSettings* s, int i, const NameColorEntry& e);

// The settings block of the root task that owns ctx; a context of its own (tests) gets a
// process-wide block with the defaults.
SystemSettings* MessageWindowSettings(EngineContext* ctx);

// What texts drawn in the window's style use: font size, ruby size, {text, edge} colours.
struct MessageWindowTextStyle {
  int32_t nFontSize;
  int32_t nRubySize;
  uint32_t dwColours[2];
};
MessageWindowTextStyle AdvMessageWindowTextStyleGet(EngineContext* ctx);

// 1 while the window is shown (faces follow it).
int AdvMessageWindowShownIs(EngineContext* ctx);

// Reveal planes for a width x height text sprite: stride roundup4(width) + 8; the line height
// from the size, the ruby size and the font effect. 0 (planes freed) when the size overflows or
// memory is short.
int TextRevealBufferAlloc(int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, TextRevealMask* mask);
void TextRevealBufferFree(TextRevealMask* mask);

void MessageWindowShow(EngineContext* ctx, MessageWindow* w, int show);
void MessageWindowButtonsSync(EngineContext* ctx, MessageWindow* w);
void MessageWindowModeIconSet(EngineContext* ctx, MessageWindow* w, int mode);
void MessageWindowIconsPlace(EngineContext* ctx, MessageWindow* w);
void TextSpritePaint(EngineContext* ctx, VelHandle sprite);
void NameColorApply(EngineContext* ctx, MessageWindow* w, const char* name);
// The speaker name of a name id into dest (260 bytes); 1 when a name was produced.
int SpeakerNameResolve(EngineContext* ctx, MessageWindow* w, uint32_t nameId, char* dest);
void MessageWindowNovelLayout(EngineContext* ctx, MessageWindow* w);
// Appends to the novel page; a page that cannot take it is cleared first.
void NovelPageAppend(MessageWindow* w, const char* text);
void NovelPageClear(MessageWindow* w);
// Releases the pictures (queued: they stay until the display queue runs) and the reveal
// planes and zeroes the record, keeping the preview task when keepPreview is set.
void MessageWindowReleaseAll(EngineContext* ctx, MessageWindow* w, bool queued, bool keepPreview);
// Engine reset and uninit: everything released now, the record zeroed.
void MessageWindowRelease(EngineContext* ctx);
// The pool object of a system picture index 0..6 (nullptr outside).
GraphObject* MessageWindowObjectAlloc(int index);
// Releases icon slot 0..2 (animation and picture); queued keeps the picture until the queue.
void MessageWindowIconRelease(EngineContext* ctx, MessageWindow* w, int slot, bool queued);

struct GraphicRecord;
// Opens an image file value (graphic.dat name resolved) into system object index: the object
// with its sprite, the record found (zero when none) in *rec; nullptr (object released, logged)
// when the load fails.
GraphObject* MessageWindowImageOpen(EngineContext* ctx, int index, uint32_t file, int width, int height,
                                    int priority, GraphicRecord* rec);
// Lays szName into the name sprite and szText into the text sprite from the pens, with the
// reveal record (restore and redraw); sets the line flags and nRevealLength. nameY: the name's
// pen y (2 for a redrawn line, 0 after a restore).
void MessageWindowRelayout(EngineContext* ctx, MessageWindow* w, int32_t nameY);
