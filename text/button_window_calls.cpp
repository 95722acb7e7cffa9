// The message window's calls on its button group, through the engine context.
#include "engine/engine_context.h"
#include "text/button_state.h"

// Passes the message window's button calls on to the ButtonManager in the engine context. Each
// function first looks at its own pointer in this table; when that is set, the call goes there and
// ctx is not touched. The table starts zeroed, so by default the calls reach the real buttons.
ButtonCallSeamTable ButtonCallSeam{};

void ButtonVisibleSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t show) {
  if (ButtonCallSeam.lpVisibleSet) return ButtonCallSeam.lpVisibleSet(group, slot, show);
  // The ButtonManager pointer selects the other overload, so this is no recursion.
  ButtonVisibleSet(&ctx->buttonManager, group, slot, show);
}

void ButtonStateSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t enable, int32_t state) {
  if (ButtonCallSeam.lpStateSet) return ButtonCallSeam.lpStateSet(group, slot, enable, state);
  ButtonStateSet(&ctx->buttonManager, group, slot, enable, state);
}

void ButtonStateReset(EngineContext* ctx, int32_t group, int32_t slot) {
  if (ButtonCallSeam.lpStateReset) return ButtonCallSeam.lpStateReset(group, slot);
  ButtonStateReset(&ctx->buttonManager, group, slot);
}

void ButtonGroupLockSet(EngineContext* ctx, int32_t group, int32_t lock) {
  if (ButtonCallSeam.lpLockSet) return ButtonCallSeam.lpLockSet(group, lock);
  if (group < 0 || group >= kButtonGroupCount) return;
  ctx->buttonManager.Group[group].bLock = static_cast<uint32_t>(lock);
}

int32_t ButtonStyleSlotGet(EngineContext* ctx, int32_t group, int which) {
  if (ButtonCallSeam.lpStyleSlotGet) return ButtonCallSeam.lpStyleSlotGet(group, which);
  // Ordered by the kButtonStyle values, not by style number: kButtonStyleRec is 2 and picks
  // BTN_STYLE_REC, which is 8.
  static constexpr int32_t kStyles[] = {BTN_STYLE_NAME, BTN_STYLE_VOICE, BTN_STYLE_REC, BTN_STYLE_VOICE2};
  if (which < 0 || which > 3) return -1;
  return ButtonStyleSlotGet(&ctx->buttonManager, group, kStyles[which]);
}
