// The hotkey slot commands: bind a slot to a label, release it, enable or disable it.
#include "text/hotkey_commands.h"

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include <vel/vel.h>

namespace {

// Pops the script's arguments and edits the slots in ctx->buttonManager.SystemButton. Binding
// fills a slot and switches it on, release empties it, and enable touches only its switch. The
// handlers return 1 even when the slot number matches nothing.
constexpr int32_t kAllSlots = 65535;
// Slots from here on get a debug message but are still bound.
constexpr int32_t kFirstSlotWithoutInput = 21;

SystemButtonSlot* SlotAt(EngineContext* ctx, int32_t slot) {
  if (slot < 0 || slot >= kSystemButtonCount) return nullptr;
  return &ctx->buttonManager.SystemButton[slot];
}

}  // namespace

int AdvCmdSystemBtnSet(EngineContext* ctx) {
  // The pops run from left to right, so this order is the argument order.
  const int32_t slot = AdvStackPop(ctx), label = AdvStackPop(ctx), held = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "system_btn_set  %d, %d, %d", slot, label, held);
  SystemButtonSlot* s = SlotAt(ctx, slot);
  if (s == nullptr) return 1;  // no such slot: nothing changes
  if (slot >= kFirstSlotWithoutInput)
    VelDebugPrintf(16, 0, "system_btn_set : slot %d has no input and never fires", slot);
  // Any non-zero argument sets all 32 mask bits.
  s->dwKeyMask = held != 0 ? 0xFFFFFFFFu : 0u;
  s->bEnable = 1;
  s->bInit = 1;
  s->dwCallOffset = AdvLabelOffsetGet(ctx, label);
  return 1;
}

int AdvCmdSystemBtnRelease(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "system_btn_release  %d", slot);
  for (int i = 0; i < kSystemButtonCount; ++i) {
    // 65535 selects all slots; any other number outside the range matches none.
    if (slot != kAllSlots && slot != i) continue;
    SystemButtonSlot& s = ctx->buttonManager.SystemButton[i];
    s.bInit = 0;  // the held-key mask stays
    s.bEnable = 0;
    s.dwCallOffset = 0;
  }
  return 1;
}

// A released slot can be enabled again, but its call offset stays 0 until it is bound.
int AdvCmdSystemBtnEnable(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx), on = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "system_btn_enable %d, %d", slot, on);
  for (int i = 0; i < kSystemButtonCount; ++i)
    if (slot == kAllSlots || slot == i) ctx->buttonManager.SystemButton[i].bEnable = static_cast<uint32_t>(on);
  return 1;
}
