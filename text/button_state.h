// Button groups and the system button (hotkey) slots.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

#include <vel/vel.h>

struct EngineContext;
struct GraphObject;

constexpr int kButtonGroupCount = 16;
constexpr int kButtonEntryCount = 128;
constexpr int kSystemButtonCount = 32;
constexpr int kButtonStyleSlotCount = 6;
constexpr uint32_t kButtonNoSound = 0x0FFFFFFF;  // a sound argument meaning "none"
// The message window's own group: its buttons are shown by the window, not by the run.
constexpr int kMessageWindowButtonGroup = 3;

enum : uint32_t { kButtonDisabled = 1 };  // ButtonEntry::dwFlags

// Style numbers of btn_expansion.
enum : int32_t {
  BTN_STYLE_SKIP = 1,
  BTN_STYLE_VOICE = 2,
  BTN_STYLE_AUTO = 3,
  BTN_STYLE_NAME = 4,
  BTN_STYLE_REC = 8,
  BTN_STYLE_REC2 = 9,
  BTN_STYLE_VOICE2 = 10,
};

// One button; 32 bytes in the snapshot (the object word is written as 0 there).
struct ButtonEntry {
  GraphObject* lpObject;   // pool entry 144 + group * 128 + index; nullptr = no button
  uint32_t dwClickOffset;  // label offsets from the code base; 0 = none
  uint32_t dwOnOffset;
  uint32_t dwOffOffset;
  uint32_t dwSpare;        // kept unchanged
  int32_t nLink;
  int32_t nTips;
  uint32_t dwFlags;        // kButtonDisabled
};

struct ButtonGroup {
  uint32_t bInit;
  uint32_t dwUnused;
  uint32_t bSlideEnd;
  uint32_t bLock;
  uint32_t dwLockTime;   // 0xFFFFFFFF (and 0): until btn_unlock
  uint32_t dwLockStart;
  int32_t nPushIndex;
  int32_t nOnIndex;
  int32_t nOffIndex;
  VelHandle hButtonSet;
  ButtonEntry* lpOnEntry;  // the hovered entry
  uint32_t dwSound[2];     // btn_init's sound arguments, for a restore
  ButtonEntry Entry[kButtonEntryCount];
  GraphObject* lpOnImage;
  VelSpriteInfo OnImageInfo;  // the hovered button's info from before the hover
  int32_t nStyleSlot[kButtonStyleSlotCount];  // skip, auto, voice, name, rec, voice2; -1 none
  uint32_t nToggle;
};

struct SystemButtonSlot {
  uint32_t bInit;
  uint32_t bEnable;
  uint32_t dwKeyMask;
  uint32_t dwCallOffset;
};

struct ButtonManager {
  uint8_t bReleaseMode;     // decide keys act on release instead of on press
  uint32_t dwInvalidStart;  // when the input-invalid time began
  uint32_t dwInvalidTime;   // its length in ms; 0 = input accepted, 0xFFFFFFFF = until a wait ends
  uint32_t bRunSkip;        // the script step polls neither buttons nor hotkeys
  ButtonGroup Group[kButtonGroupCount];
  SystemButtonSlot SystemButton[kSystemButtonCount];
};

// Releases every group's buttons and sets; bReleaseMode and the invalid time stay.
void AdvButtonReleaseAll(EngineContext* ctx);

struct DisplayCommand;
// Applies a queued button display record (0x80003, 0x80004, 0x80005, 0x8000d).
void AdvButtonDisplayApply(EngineContext* ctx, const DisplayCommand* cmd);

// VelButtonCtrl then VelButtonSetPos on an existing button; always 1.
int ButtonStateSet(ButtonManager* m, int group, int index, int enable, int state);
// VelButtonReset then VelButtonSetPos(3) on an existing button.
void ButtonStateReset(ButtonManager* m, int group, int index);
// Shows or hides one button (index 0..127) or all of the group (-1). 0 for a bad group or index.
int ButtonVisibleSet(ButtonManager* m, int group, int index, int show);
// The style slot of style 1, 2, 3, 4, 8 or 10; -1 for any other style, group or no manager,
// and for a slot outside 0..127.
int32_t ButtonStyleSlotGet(const ButtonManager* m, int group, int32_t style);
// Runs the entry's leave label as a gosub (nothing when it has none).
void ButtonLeaveGosub(EngineContext* ctx, const ButtonEntry* entry);

namespace platform {
class ByteWriter;
class ByteReader;
}  // namespace platform
// The button snapshot block: groups 0..3.
void AdvButtonStateSave(EngineContext* ctx, platform::ByteWriter& w);
// 1, or 0 when a group sound could not be loaded again (the block is read to its end anyway).
int AdvButtonStateLoad(EngineContext* ctx, platform::ByteReader& r);
// Reads the block as Load does, changing nothing: 1 when it is whole.
int AdvButtonStateCheck(platform::ByteReader& r);

// ---- what the message window asks of its button group ------------------------------------------
// The same operations addressed through the engine context (group and slot as the window keeps
// them); a test may route them through ButtonCallSeam instead.
constexpr int32_t kButtonAll = -1;
enum : int { kButtonStyleName = 0, kButtonStyleVoice = 1, kButtonStyleRec = 2, kButtonStyleVoice2 = 3 };
void ButtonVisibleSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t show);
void ButtonStateSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t enable, int32_t state);
void ButtonStateReset(EngineContext* ctx, int32_t group, int32_t slot);
// The group's bLock (1 locked).
void ButtonGroupLockSet(EngineContext* ctx, int32_t group, int32_t lock);
// The group's style slot (name, voice, rec, voice2), -1 when none or outside 0..127.
int32_t ButtonStyleSlotGet(EngineContext* ctx, int32_t group, int which);

struct ButtonCallSeamTable {
  void (*lpVisibleSet)(int32_t group, int32_t slot, int32_t show);
  void (*lpStateSet)(int32_t group, int32_t slot, int32_t enable, int32_t state);
  void (*lpStateReset)(int32_t group, int32_t slot);
  void (*lpLockSet)(int32_t group, int32_t lock);
  int32_t (*lpStyleSlotGet)(int32_t group, int which);
};
extern ButtonCallSeamTable ButtonCallSeam;
