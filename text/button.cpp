// Button groups: the functions other modules call (release, display records, state, visibility,
// style slots, the leave gosub).
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "graphics/anime.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "text/button_internal.h"
#include "text/button_state.h"
#include "text/select.h"

namespace button_internal {

// Turns a script-supplied group number into a pointer, or null when the number is out of range or
// there is no manager. EntryAt builds on it, so the display, state and visibility functions below
// get their bounds check here and must test the result before touching a button.
ButtonGroup* GroupAt(ButtonManager* m, int group) {
  if (m == nullptr || group < 0 || group >= kButtonGroupCount) return nullptr;
  return &m->Group[group];
}

ButtonEntry* EntryAt(ButtonManager* m, int group, int index) {
  ButtonGroup* g = GroupAt(m, group);
  if (g == nullptr || index < 0 || index >= kButtonEntryCount) return nullptr;
  return &g->Entry[index];
}

// Matches by address, so it finds the slot itself and not an equal button elsewhere; a pointer
// from another group, or null, gives -1.
int EntryIndexOf(const ButtonGroup& g, const ButtonEntry* e) {
  for (int i = kButtonEntryCount - 1; i >= 0; --i)
    if (&g.Entry[i] == e) return i;
  return -1;
}

VelHandle SpriteOf(const ButtonEntry& e) { return e.lpObject ? e.lpObject->hSprite : 0; }

// Pushes the current dwPc before overwriting it, since that is the position the gosub returns to.
// The offset is relative to dwCodeBase.
void JumpGosub(EngineContext* ctx, uint32_t offset) {
  ScriptRunner& r = ctx->script.runner;
  AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);  // logs a failure; the jump happens anyway
  r.dwPc = r.dwCodeBase + offset;
}

// Ends the hover. The index must be taken while lpOnEntry is still set; the gosub only moves the
// program counter, so the script code runs after the hover pointers are cleared.
void HoverLeave(EngineContext* ctx, ButtonGroup& g) {
  if (g.lpOnEntry == nullptr) return;
  g.nOffIndex = EntryIndexOf(g, g.lpOnEntry);
  ButtonLeaveGosub(ctx, g.lpOnEntry);
  g.lpOnEntry = nullptr;
  g.lpOnImage = nullptr;
}

// Frees nothing, so objects and the button set must be released first. The memset depends on field
// order: a field declared after nStyleSlot needs its own reset here.
void GroupClear(ButtonGroup& g) {
  // Everything up to the style slots goes; the slots become "none", the toggle 0.
  std::memset(static_cast<void*>(&g), 0, offsetof(ButtonGroup, nStyleSlot));
  // 0 is a valid entry index, so an empty slot has to be -1.
  for (int32_t& s : g.nStyleSlot) s = -1;
  g.nToggle = 0;
}

}  // namespace button_internal

using namespace button_internal;

// Releases objects at once instead of queueing them as btn_release does, and runs no leave gosub.
void AdvButtonReleaseAll(EngineContext* ctx) {
  ButtonManager& m = ctx->buttonManager;
  // Every group, initialised or not: buttons of a group released by btn_uninit are already
  // gone, but a restore or a failed init can leave objects behind.
  for (ButtonGroup& g : m.Group) {
    for (ButtonEntry& e : g.Entry) {
      if (e.lpObject) AdvGraphObjectRelease(e.lpObject);  // its program goes with it
      e = {};
    }
    VelButtonRelease(g.hButtonSet);
    GroupClear(g);
  }
  m.bRunSkip = 0;
}

// Applies queued records such as those from QueueView. The button is looked up again because it
// may have been released since the record was queued; such a record is dropped.
void AdvButtonDisplayApply(EngineContext* ctx, const DisplayCommand* cmd) {
  ButtonManager* m = &ctx->buttonManager;
  int group = static_cast<int32_t>(cmd->dwArg[0]), index = static_cast<int32_t>(cmd->dwArg[1]);
  ButtonEntry* e = EntryAt(m, group, index);
  if (e == nullptr || e->lpObject == nullptr) return;
  VelHandle sprite = e->lpObject->hSprite;
  switch (cmd->dwCode) {
    case kDisplayButtonShow:
      // The window group's sprite is not shown here, but its animation still starts below.
      if (group != AdvButtonWindowGroup(ctx)) VelSpriteViewCtrl(sprite, 1);
      if (e->lpObject->hAnime) AdvAnimeStart(e->lpObject->hAnime);
      break;
    case kDisplayButtonView:
    case kDisplayButtonView2:
      VelSpriteViewCtrl(sprite, cmd->dwArg[2] != 0 ? 1 : 0);
      break;
    case kDisplayButtonPos:
      // Positions step by three per state: an argument of 2 gives position 6. The unsigned
      // multiply wraps instead of overflowing.
      VelButtonSetPos(m->Group[group].hButtonSet, sprite, static_cast<int32_t>(cmd->dwArg[2] * 3u));
      break;
    default:
      break;
  }
}

// Passes state through as a raw position, without the factor of three used for display records. It
// returns 1 even when no button exists, and leaves kButtonDisabled alone.
int ButtonStateSet(ButtonManager* m, int group, int index, int enable, int state) {
  ButtonEntry* e = EntryAt(m, group, index);
  if (e && e->lpObject) {
    VelHandle set = m->Group[group].hButtonSet;
    VelButtonCtrl(set, e->lpObject->hSprite, enable);
    VelButtonSetPos(set, e->lpObject->hSprite, state);
  }
  return 1;
}

void ButtonStateReset(ButtonManager* m, int group, int index) {
  ButtonEntry* e = EntryAt(m, group, index);
  if (e == nullptr || e->lpObject == nullptr) return;
  VelHandle set = m->Group[group].hButtonSet;
  VelButtonReset(set, e->lpObject->hSprite);
  VelButtonSetPos(set, e->lpObject->hSprite, 3);
}

// Acts immediately, without the display queue. Index -1 means the whole group; an empty slot still
// counts as success, and only a bad group or index returns 0.
int ButtonVisibleSet(ButtonManager* m, int group, int index, int show) {
  ButtonGroup* g = GroupAt(m, group);
  if (g == nullptr) return 0;
  if (index == -1) {
    for (ButtonEntry& e : g->Entry)
      if (e.lpObject) VelSpriteViewCtrl(e.lpObject->hSprite, show);
    return 1;
  }
  if (index < 0 || index >= kButtonEntryCount) return 0;
  if (g->Entry[index].lpObject) VelSpriteViewCtrl(g->Entry[index].lpObject->hSprite, show);
  return 1;
}

int32_t ButtonStyleSlotGet(const ButtonManager* m, int group, int32_t style) {
  if (m == nullptr || group < 0 || group >= kButtonGroupCount) return -1;
  const int32_t* s = m->Group[group].nStyleSlot;
  int32_t slot = -1;
  switch (style) {
    case BTN_STYLE_SKIP: slot = s[0]; break;
    case BTN_STYLE_AUTO: slot = s[1]; break;
    case BTN_STYLE_VOICE: slot = s[2]; break;
    case BTN_STYLE_NAME: slot = s[3]; break;
    case BTN_STYLE_REC: slot = s[4]; break;
    case BTN_STYLE_VOICE2: slot = s[5]; break;
    default: break;
  }
  // btn_expansion and a save file can hold any index: one past the group is no button.
  return slot >= 0 && slot < kButtonEntryCount ? slot : -1;
}

// An offset of 0 means the button has no leave gosub. The entry must not be cleared before this
// call, because the offset is read from it.
void ButtonLeaveGosub(EngineContext* ctx, const ButtonEntry* entry) {
  if (entry == nullptr || entry->dwOffOffset == 0) return;
  ScriptRunner& r = ctx->script.runner;
  VelDebugPrintf(10, 0, "off btn[%d] ret / %d / stack(%d)", static_cast<int>(entry->dwOffOffset),
                 static_cast<int>(r.dwPc), ctx->script.nIntStackCount);
  JumpGosub(ctx, entry->dwOffOffset);
}
