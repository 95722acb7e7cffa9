// Button group commands: init and uninit, show and hide, release, enable, locks, queries.
// Older commands log "over ID" / "over NO" and succeed; newer ones log and fail.
#include "text/button_commands.h"

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "audio/sound_state.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "text/button_internal.h"

using namespace button_internal;

namespace {

// Takes the next script argument off the stack. The handlers below pop first and validate
// afterwards, so a rejected command still consumes its arguments. They then change the group
// directly or queue a display record, and return 1 to succeed or 0 to fail.
int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }
ButtonManager* Mgr(EngineContext* ctx) { return &ctx->buttonManager; }
bool GroupOk(int32_t g) { return g >= 0 && g < kButtonGroupCount; }
bool IndexOk(int32_t i) { return i >= 0 && i < kButtonEntryCount; }

// The buffer starts zeroed, so a name that was never written reads as empty and yields handle 0,
// meaning no sound.
VelHandle LoadSound(EngineContext* ctx, uint32_t arg) {
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, arg, 1);
  if (name[0] == 0) return 0;
  return AdvSoundLoad(ctx, name, 5, nullptr);
}

// Queues a show/hide record for an existing button.
void QueueView(EngineContext* ctx, uint32_t code, int32_t g, int32_t i, uint32_t show) {
  ButtonEntry* e = EntryAt(Mgr(ctx), g, i);
  if (e == nullptr || e->lpObject == nullptr) return;
  DisplayCommand cmd{};
  cmd.dwCode = code;
  cmd.dwArg[0] = static_cast<uint32_t>(g);
  cmd.dwArg[1] = static_cast<uint32_t>(i);
  cmd.dwArg[2] = show;
  AdvDisplayQueuePush(ctx, &cmd);
}

// Removes one button, and is a no-op on an empty slot. Clearing the entry comes last because the
// steps before it read its object and its leave offset.
void ReleaseEntry(EngineContext* ctx, ButtonGroup& g, int i) {
  ButtonEntry& e = g.Entry[i];
  if (e.lpObject == nullptr) return;
  // The set identifies the button by its sprite, so it is taken out while the object can still
  // supply the handle.
  VelButtonDelete(g.hButtonSet, e.lpObject->hSprite);
  AdvGraphObjectReleaseQueued(ctx, e.lpObject);
  // A hovered button leaves as if the mouse had moved off it; otherwise lpOnEntry would keep
  // pointing at a cleared slot.
  if (g.lpOnEntry == &e) {
    g.nOffIndex = i;
    ButtonLeaveGosub(ctx, &e);
    g.lpOnEntry = nullptr;
    g.lpOnImage = nullptr;
  }
  e = {};
}

}  // namespace

int AdvCmdBtnInit(EngineContext* ctx) {
  int32_t group = Pop(ctx);
  // Braced initialisers are evaluated left to right, so snd[0] gets the first pop and snd[1] the
  // second.
  uint32_t snd[2] = {static_cast<uint32_t>(Pop(ctx)), static_cast<uint32_t>(Pop(ctx))};
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn_init  %d over ID", group);
    return 1;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  // A repeated init keeps the existing set and sounds; btn_uninit has to run first.
  if (g.bInit) {
    VelDebugPrintf(0, 0, "btn_init[%d] : 既に初期化されています。", group);
    return 1;
  }
  VelHandle h[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    // "None" is stored as 0, so a restore does not load a sound the live group never had.
    g.dwSound[k] = snd[k] == kButtonNoSound ? 0 : snd[k];
    if (snd[k] != kButtonNoSound) h[k] = LoadSound(ctx, snd[k]);
  }
  g.hButtonSet = VelButtonCreateEx(h[0], h[1], 0);
  g.bInit = 1;
  g.bLock = 0;
  for (int32_t& s : g.nStyleSlot) s = -1;
  VelDebugPrintf(10, 0, "btn_init %d, %d, %d", group, static_cast<int32_t>(snd[0]), static_cast<int32_t>(snd[1]));
  return 1;
}

// Buttons are not deleted from the set one by one, because the whole set is released after the
// loop. No leave gosub runs and nOffIndex keeps its value. Clearing bInit lets btn_init build the
// group again.
int AdvCmdBtnUninit(EngineContext* ctx) {
  int32_t group = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn_uninit  %d over ID", group);
    return 1;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  if (!g.bInit) return 1;
  for (ButtonEntry& e : g.Entry) {
    if (e.lpObject) AdvGraphObjectReleaseQueued(ctx, e.lpObject);
    e = {};
  }
  VelButtonRelease(g.hButtonSet);
  g.lpOnEntry = nullptr;
  g.hButtonSet = 0;
  g.bInit = 0;
  VelDebugPrintf(10, 0, "btn_uninit %d", group);
  return 1;
}

// btn_hide and btn_show: the view change is queued for the next run.
static int ButtonViewCommand(EngineContext* ctx, const char* name, uint32_t code, int show) {
  // Declarators are evaluated in order, so the group is popped before the index. Reordering them
  // would swap the arguments.
  int32_t g = Pop(ctx), i = Pop(ctx);
  if (!GroupOk(g)) VelDebugPrintf(0, 0, "%s  %d, %d over ID", name, g, i);
  else if (!IndexOk(i)) VelDebugPrintf(0, 0, "%s  %d, %d over NO", name, g, i);
  else {
    QueueView(ctx, code, g, i, show);
    VelDebugPrintf(10, 0, "%s %d, %d", name, g, i);
  }
  return 1;
}

int AdvCmdBtnHide(EngineContext* ctx) { return ButtonViewCommand(ctx, "btn_hide", kDisplayButtonView, 0); }

// Uses a different record code from btn_hide, though AdvButtonDisplayApply treats both alike and
// follows the flag in the third argument.
int AdvCmdBtnShow(EngineContext* ctx) { return ButtonViewCommand(ctx, "btn_show", kDisplayButtonView2, 1); }

// A bad group fails the command, but a bad index only releases nothing and still succeeds. Index
// -1 releases every slot, and the hovered button among them triggers its leave gosub.
int AdvCmdBtnRelease(EngineContext* ctx) {
  int32_t group = Pop(ctx), index = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn group over error : %d", group);
    return 0;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  if (index == -1) {
    for (int i = 0; i < kButtonEntryCount; ++i) ReleaseEntry(ctx, g, i);
  } else if (IndexOk(index)) {
    ReleaseEntry(ctx, g, index);
  }
  VelDebugPrintf(10, 0, "btn_release %d, %d", group, index);
  return 1;
}

// Index -1 applies to every existing button in the group. The set receives the raw value, while
// the entry's flag treats any nonzero value as enabled.
int AdvCmdBtnEnable(EngineContext* ctx) {
  int32_t group = Pop(ctx), index = Pop(ctx), on = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn_enable  %d, %d, %d over ID", group, index, on);
    return 1;
  }
  if (index != -1 && !IndexOk(index)) {
    VelDebugPrintf(0, 0, "btn_enable  %d, %d, %d over NO", group, index, on);
    return 1;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  for (int i = 0; i < kButtonEntryCount; ++i) {
    if (index != -1 && i != index) continue;
    ButtonEntry& e = g.Entry[i];
    if (e.lpObject == nullptr) continue;
    VelButtonCtrl(g.hButtonSet, e.lpObject->hSprite, on);
    // The entry's own flag is kept in step with the state given to the button set.
    if (on != 0) e.dwFlags &= ~kButtonDisabled;
    else e.dwFlags |= kButtonDisabled;
  }
  VelDebugPrintf(10, 0, "btn_enable %d, %d, %d", group, index, on);
  return 1;
}

// The getters of a group's indexes: -1 and the command's own line for a group outside 0..15.
static int GroupIndexResult(EngineContext* ctx, const char* bad_line, const char* trace, int32_t ButtonGroup::*word) {
  // The caller picks the field through a pointer to member, so one body serves several getters.
  // Both format strings must take exactly one integer, the group.
  int32_t group = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, bad_line, group);
    AdvResultSet(ctx, -1);
    return 1;
  }
  AdvResultSet(ctx, Mgr(ctx)->Group[group].*word);
  VelDebugPrintf(10, 0, trace, group);
  return 1;
}

int AdvCmdBtnGetPush(EngineContext* ctx) {
  return GroupIndexResult(ctx, "btn_get_push %d", "btn_get_push %d", &ButtonGroup::nPushIndex);
}

// Locks the group with a time in milliseconds. For 500, dwLockTime becomes 500 and dwLockStart the
// current time.
int AdvCmdBtnLock(EngineContext* ctx) {
  int32_t group = Pop(ctx);
  uint32_t ms = static_cast<uint32_t>(Pop(ctx));
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "***btn_lock %d, %d over ID", group, static_cast<int32_t>(ms));
    return 1;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  g.bLock = 1;
  if (ms != 0) {
    g.dwLockTime = ms;
    g.dwLockStart = VeltimeGetTime();
  } else {
    // A time of 0 stores the largest 32-bit value with a start of 0, which keeps it distinct from
    // a lock of no length.
    g.dwLockTime = 0xFFFFFFFFu;
    g.dwLockStart = 0;
  }
  VelDebugPrintf(10, 0, "btn_lock %d, %d", group, static_cast<int32_t>(ms));
  return 1;
}

int AdvCmdBtnUnlock(EngineContext* ctx) {
  int32_t group = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "***btn_unlock %d over ID", group);
    return 1;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  // The times are cleared along with the flag, so no old duration outlives the lock.
  g.bLock = g.dwLockTime = g.dwLockStart = 0;
  VelDebugPrintf(10, 0, "btn_unlock %d", group);
  return 1;
}

// Only the group is checked aloud; an out-of-range index or an empty slot is skipped silently and
// the command succeeds.
int AdvCmdBtnSetHit(EngineContext* ctx) {
  int32_t group = Pop(ctx), index = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "***btn_set_hit %d, %d over ID", group, index);
    return 1;
  }
  ButtonEntry* e = EntryAt(Mgr(ctx), group, index);
  if (e && e->lpObject) VelButtonSetReaction(Mgr(ctx)->Group[group].hButtonSet, e->lpObject->hSprite);
  VelDebugPrintf(10, 0, "btn_set_hit %d, %d", group, index);
  return 1;
}

int AdvCmdBtnGetOnmouse(EngineContext* ctx) {
  return GroupIndexResult(ctx, "***btn_get_onmouse %d over ID", "btn_get_onmouse %d", &ButtonGroup::nOnIndex);
}

// Reports the button last left, as recorded by HoverLeave or by releasing the hovered button.
int AdvCmdBtnGetOffmouse(EngineContext* ctx) {
  return GroupIndexResult(ctx, "***btn_get_offmouse %d", "btn_get_offmouse %d", &ButtonGroup::nOffIndex);
}

int AdvCmdBtnOnmouseClear(EngineContext* ctx) {
  int32_t group = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "*** btn_onmouse_clear %d over ID", group);
    return 1;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  HoverLeave(ctx, g);
  // HoverLeave returns early when no entry is hovered, so lpOnImage is cleared here for that case
  // too.
  g.lpOnEntry = nullptr;
  g.lpOnImage = nullptr;
  VelDebugPrintf(10, 0, "btn_onmouse_clear %d", group);
  return 1;
}

// The state is handed on as a raw position. An empty slot within range succeeds without effect.
int AdvCmdBtnSetState(EngineContext* ctx) {
  int32_t group = Pop(ctx), index = Pop(ctx), enable = Pop(ctx), state = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn group over error : %d", group);
    return 0;
  }
  if (!IndexOk(index)) {
    VelDebugPrintf(0, 0, "btn count over error : %d", index);
    return 0;
  }
  ButtonStateSet(Mgr(ctx), group, index, enable, state);
  VelDebugPrintf(10, 0, "btn_set_state %d, %d, %d, %d", group, index, enable, state);
  return 1;
}

int AdvCmdBtnMode(EngineContext* ctx) {
  int32_t flag = Pop(ctx);
  // Any nonzero flag is stored as 1, while the trace below shows the value as the script gave it.
  Mgr(ctx)->bReleaseMode = flag != 0 ? 1 : 0;
  VelButtonMode(Mgr(ctx)->bReleaseMode);
  VelDebugPrintf(10, 0, "btn_mode %d", flag);
  return 1;
}

// A bad group or index returns 0 before any result is set, unlike the index getters, which set -1
// and succeed.
int AdvCmdBtnOnCheck(EngineContext* ctx) {
  int32_t group = Pop(ctx), index = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn group over error : %d", group);
    return 0;
  }
  if (!IndexOk(index)) {
    VelDebugPrintf(0, 0, "btn count over error : %d", index);
    return 0;
  }
  ButtonGroup& g = Mgr(ctx)->Group[group];
  int32_t r = 0;
  if (g.Entry[index].lpObject && VelButtonGetReaction(g.hButtonSet, nullptr) != 0) r = 1;
  AdvResultSet(ctx, r);
  VelDebugPrintf(10, 0, "btn_on_check %d, %d", group, index);
  return 1;
}

// The start and length belong to the manager, not to one group, and a new call replaces the
// earlier period.
int AdvCmdBtnSetInvalidTime(EngineContext* ctx) {
  uint32_t ms = static_cast<uint32_t>(Pop(ctx));
  Mgr(ctx)->dwInvalidStart = VeltimeGetTime();
  Mgr(ctx)->dwInvalidTime = ms;
  VelDebugPrintf(10, 0, "btn_set_invalid_time %d", static_cast<int32_t>(ms));
  return 1;
}

int AdvCmdBtnRunSkip(EngineContext* ctx) {
  int32_t flag = Pop(ctx);
  // Stored as given, not reduced to 0 or 1. AdvButtonReleaseAll sets it back to 0.
  Mgr(ctx)->bRunSkip = static_cast<uint32_t>(flag);
  VelDebugPrintf(10, 0, "btn_run_skip %d", flag);
  return 1;
}

// Reports the bLock flag alone and does not compare the lock time with the clock. A bad group
// gives -1, so a script testing for nonzero would take it as locked.
int AdvCmdBtnIsLock(EngineContext* ctx) {
  int32_t group = Pop(ctx);
  if (!GroupOk(group)) {
    VelDebugPrintf(0, 0, "btn_is_lock  %d over ID", group);
    AdvResultSet(ctx, -1);
    return 1;
  }
  AdvResultSet(ctx, static_cast<int32_t>(Mgr(ctx)->Group[group].bLock));
  VelDebugPrintf(10, 0, "btn_is_lock %d", group);
  return 1;
}
