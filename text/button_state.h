// Button groups and the system button (hotkey) slots.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

struct EngineContext;

// The words the engine frame reads so far; the button module adds the groups and hotkey slots.
struct ButtonManager {
  uint8_t bReleaseMode;     // decide keys act on release instead of on press
  uint32_t dwInvalidStart;  // when the input-invalid time began
  uint32_t dwInvalidTime;   // its length in ms; 0 = input accepted, 0xFFFFFFFF = until a wait ends
  uint32_t bRunSkip;        // the script step polls neither buttons nor hotkeys
};

void AdvButtonReleaseAll(EngineContext* ctx);

struct DisplayCommand;
// Applies a queued button display record (0x80003, 0x80004, 0x80005, 0x8000d).
void AdvButtonDisplayApply(EngineContext* ctx, const DisplayCommand* cmd);

// What the message window asks of a script button group. Until button groups are built these
// log once and do nothing; a test may route them through ButtonCallSeam.
constexpr int32_t kButtonAll = -1;
enum : int { kButtonStyleName = 0, kButtonStyleVoice = 1, kButtonStyleRec = 2, kButtonStyleVoice2 = 3 };
void ButtonVisibleSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t show);
void ButtonStateSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t enable, int32_t state);
void ButtonStateReset(EngineContext* ctx, int32_t group, int32_t slot);
// The group's bLock (1 locked).
void ButtonGroupLockSet(EngineContext* ctx, int32_t group, int32_t lock);
// The group's style slot (name, voice, rec, voice2), -1 when none.
int32_t ButtonStyleSlotGet(EngineContext* ctx, int32_t group, int which);

struct ButtonCallSeamTable {
  void (*lpVisibleSet)(int32_t group, int32_t slot, int32_t show);
  void (*lpStateSet)(int32_t group, int32_t slot, int32_t enable, int32_t state);
  void (*lpStateReset)(int32_t group, int32_t slot);
  void (*lpLockSet)(int32_t group, int32_t lock);
  int32_t (*lpStyleSlotGet)(int32_t group, int which);
};
extern ButtonCallSeamTable ButtonCallSeam;
