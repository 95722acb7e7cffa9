// The deferred display queue (sub-list 1 of the engine list), applied by run, run_no_wait,
// run_stack, the reset instruction and the forced cover. Main thread only.
#pragma once

#include <cstdint>

struct EngineContext;

// A queued display change: a code and ten argument words (only the first three are used).
struct DisplayCommand {
  uint32_t dwCode;
  uint32_t dwArg[10];
};

enum : uint32_t {
  kDisplayShow = 0x30002,           // w1 layer
  kDisplayShowEx = 0x30003,         // w1 layer
  kDisplayReleaseSprite = 0x30005,  // w1 sprite handle: VelSpriteRelease
  kDisplayRemove = 0x3000d,         // w1 layer: start its removal transition
  kDisplayShowFace = 0x30014,       // w1 layer, shown as the message window is
  kDisplayShowText = 0x30016,       // w1 layer
  kDisplayShowDraw = 0x3002b,       // w1 layer
  kDisplaySpriteView = 0x3002e,     // w1 sprite, w2 show
  kDisplaySpriteHide = 0x3002f,     // w1 sprite
  kDisplayTransition = 0x30032,     // w1 layer: show, start its program, start the transition
  kDisplayButtonShow = 0x80003,     // button records: w1 group, w2 entry, w3
  kDisplayButtonView = 0x80004,
  kDisplayButtonView2 = 0x80005,
  kDisplayButtonPos = 0x8000d,
  kDisplaySaveInfo5 = 0xa0005,      // save-information pictures: w1 layer
  kDisplaySaveInfo6 = 0xa0006,
  kDisplaySaveInfoD = 0xa000d,
  kDisplaySaveInfoE = 0xa000e,
  kDisplaySaveInfo10 = 0xa0010,
  kDisplayAnimeStart = 0xf0000001,  // w1 program handle: start it when paused
};

// Appends a copy of the command. 1, or 0 (logged with the code) when memory is short: the
// command is lost and the caller goes on.
int AdvDisplayQueuePush(EngineContext* ctx, const DisplayCommand* cmd);
// Pushes {code, w1}.
int AdvDisplayQueuePushWord(EngineContext* ctx, uint32_t code, uint32_t w1);
// Applies every queued record in order and frees them; then the message window's click latch
// and the run-without-wait word are cleared. 1.
int AdvDisplayQueueRun(EngineContext* ctx);
// Frees the queue unapplied (a reset), releasing the sprites whose release was queued.
void AdvDisplayQueueDiscard(EngineContext* ctx);
