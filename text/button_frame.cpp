// The per-frame button dispatch: clicks, hovers and leaves of every group become gosubs.
// Handlers pushed last run first, so higher groups' handlers run before lower ones'.
#include "text/button_frame.h"

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "graphics/graph_object.h"
#include "text/button_internal.h"

using namespace button_internal;

namespace {

constexpr uint32_t kClickInvalidMs = 100;
constexpr uint32_t kHoverInvalidMs = 50;

void InvalidStart(EngineContext* ctx, uint32_t ms) {
  if (isAdvSkipIs(ctx) != 0) return;  // skipping starts no invalid time
  ctx->buttonManager.dwInvalidStart = VeltimeGetTime();
  ctx->buttonManager.dwInvalidTime = ms;
}

// A lock ends once its time is over; the group is polled again from the next frame.
bool LockedSkip(ButtonGroup& g) {
  if (!g.bLock) return false;
  if (g.dwLockTime == 0) return true;
  if (VeltimeGetTime() - g.dwLockStart < g.dwLockTime) return true;
  g.bLock = 0;
  return true;
}

void Click(EngineContext* ctx, int gi, ButtonGroup& g, VelHandle clicked) {
  ScriptRunner& r = ctx->script.runner;
  bool cancel_leave = false;
  for (int i = kButtonEntryCount - 1; i >= 0; --i) {
    ButtonEntry& e = g.Entry[i];
    if (e.lpObject == nullptr || e.lpObject->hSprite != clicked) continue;
    if (e.dwClickOffset == 0) {
      cancel_leave = true;  // a button without a click label swallows the click
      break;
    }
    if (e.dwFlags & kButtonDisabled) continue;
    VelDebugPrintf(10, 0, "click btn[%d][%d] [%d] ret / %d", gi, i, static_cast<int>(e.dwClickOffset),
                   static_cast<int>(r.dwPc));
    AdvDataEntryPush(ctx, r.dwPc, kDataEntryClick);
    r.dwPc = r.dwCodeBase + e.dwClickOffset;
    g.nPushIndex = i;
    InvalidStart(ctx, kClickInvalidMs);
    break;
  }
  if (!cancel_leave) HoverLeave(ctx, g);
}

void Hover(EngineContext* ctx, int gi, ButtonGroup& g, VelHandle hovered) {
  ScriptRunner& r = ctx->script.runner;
  if (hovered != 0 && g.lpOnEntry != nullptr) {
    if (SpriteOf(*g.lpOnEntry) == hovered) return;
    HoverLeave(ctx, g);  // the new button is taken up in a later frame
    return;
  }
  if (hovered != 0) {
    for (int i = kButtonEntryCount - 1; i >= 0; --i) {
      ButtonEntry& e = g.Entry[i];
      if (e.lpObject == nullptr || e.lpObject->hSprite != hovered) continue;
      if (e.dwOnOffset == 0) return;
      if (e.dwFlags & kButtonDisabled) continue;
      VelDebugPrintf(10, 0, "on btn[%d][%d] [%d] ret / %d / stack(%d)", gi, i, static_cast<int>(e.dwOnOffset),
                     static_cast<int>(r.dwPc), ctx->script.nIntStackCount);
      AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);
      r.dwPc = r.dwCodeBase + e.dwOnOffset;
      g.nOnIndex = i;
      g.lpOnEntry = &e;
      g.lpOnImage = e.lpObject;
      VelSpriteGetInfo(e.lpObject->hSprite, &g.OnImageInfo);
      InvalidStart(ctx, kHoverInvalidMs);
      return;
    }
    return;
  }
  if (g.lpOnEntry != nullptr && SpriteOf(*g.lpOnEntry) != 0) {
    HoverLeave(ctx, g);
    InvalidStart(ctx, kHoverInvalidMs);
  }
}

}  // namespace

int AdvButtonFrame(EngineContext* ctx) {
  ButtonManager& m = ctx->buttonManager;
  if (m.dwInvalidTime != 0) return 0;
  int event = 0;
  for (int gi = 0; gi < kButtonGroupCount; ++gi) {
    ButtonGroup& g = m.Group[gi];
    if (!g.bInit || LockedSkip(g)) continue;
    VelButtonReaction reaction{};
    VelHandle clicked = VelButtonGetReaction(g.hButtonSet, &reaction);
    if (reaction.dwMissed != 0) {
      event = 1;
      VelInputClear();
      continue;
    }
    if (clicked != 0) {
      Click(ctx, gi, g, clicked);
      event = 1;
      continue;
    }
    Hover(ctx, gi, g, reaction.hHover);
  }
  if (event) ctx->messageWindow.bClickLatch = 0;
  return event;
}

namespace {

constexpr uint32_t kHotkeyInvalidMs = 50;
constexpr int kSlotsWithInput = 21;  // slots 21..31 are tied to no input and never fire

// Whether slot s's input fired, from the frame's key word and wheel.
bool SlotFired(int s, uint32_t keys, int wheel) {
  switch (s) {
    case 0: return (keys & VEL_KEY_MOUSE_RIGHT) != 0;
    case 1: return wheel < 0;  // away from the user
    case 2: return wheel > 0;
    case 3: return (keys & 0x40800000u) != 0;
    case 16: return (keys & VEL_KEY_ESC) != 0;
    case 17: return (keys & VEL_KEY_UP) != 0;
    case 18: return (keys & VEL_KEY_DOWN) != 0;
    case 19: return (keys & VEL_KEY_LEFT) != 0;
    case 20: return (keys & VEL_KEY_RIGHT) != 0;
    default: return s >= 4 && s <= 15 && (keys & (static_cast<uint32_t>(VEL_KEY_F1) << (s - 4))) != 0;
  }
}

}  // namespace

int AdvSystemButtonFrame(EngineContext* ctx) {
  ButtonManager& m = ctx->buttonManager;
  if (m.dwInvalidTime != 0) return 0;
  const uint32_t push = VelInputGetKeyPush(), pull = VelInputGetKeyPull();
  const uint32_t on = VelInputGetKeyOn(), onEx = VelInputGetKeyOnEx();
  // A key held since an earlier frame (Ctrl, a held button) blocks every slot, the wheel
  // included; a key pushed or repeating this frame is the slot's own input, not a block.
  if ((on & ~(push | onEx)) != 0) return 0;
  const int wheel = static_cast<int16_t>(VelInputGetWheel());
  for (int s = 0; s < kSlotsWithInput; ++s) {
    SystemButtonSlot& slot = m.SystemButton[s];
    if (!slot.bInit || !slot.bEnable) continue;
    uint32_t keys = ((s == 0 || s == 3) && m.bReleaseMode) ? pull : push;
    keys |= slot.dwKeyMask & onEx;
    if (!SlotFired(s, keys, wheel)) continue;
    if (slot.dwCallOffset == 0) return 0;  // the first slot that fires ends the scan
    ScriptRunner& r = ctx->script.runner;
    VelDebugPrintf(10, 0, "system btn[%d][%d] ret / %d", s, static_cast<int>(slot.dwCallOffset),
                   static_cast<int>(r.dwPc));
    AdvDataEntryPush(ctx, r.dwPc, kDataEntryClick);
    r.dwPc = r.dwCodeBase + slot.dwCallOffset;
    InvalidStart(ctx, kHotkeyInvalidMs);
    ctx->messageWindow.bClickLatch = 0;
    return 1;
  }
  return 0;
}

void SystemButtonClearAll(EngineContext* ctx) {
  for (SystemButtonSlot& slot : ctx->buttonManager.SystemButton) slot = {};
}
