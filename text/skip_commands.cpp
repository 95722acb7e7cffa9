// Skip and auto modes and the forced scene and history skips.
#include "text/skip_commands.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_message.h"
#include "engine/system/system_data.h"
#include "graphics/graph_object.h"
#include "save/save_point.h"
#include "text/button_state.h"
#include "text/message_window_state.h"
#include <vel/vel.h>

namespace {

constexpr int32_t kAutoSpeedMax = 100;

// Shows the mode on the window's skip or auto button, when it has one.
void ModeButtonSet(EngineContext* ctx, int32_t style, int state, const char* name) {
  const MessageWindow& w = ctx->messageWindow;
  if (w.wButtonGroup == 0xFFFF) {
    VelDebugPrintf(10, 0, "not %s button", name);
    return;
  }
  ButtonManager& m = ctx->buttonManager;
  const int group = w.wButtonGroup;
  const int32_t slot = ButtonStyleSlotGet(&m, group, style);
  if (slot < 0 || slot >= kButtonEntryCount) return;
  const ButtonEntry& e = m.Group[group].Entry[slot];
  if (e.lpObject == nullptr) {
    VelDebugPrintf(16, 0, "*Warnning %s_set SpriteIcon is NULL !!", name);
    return;
  }
  VelButtonSetPos(m.Group[group].hButtonSet, e.lpObject->hSprite, state);
}

// The end of a forced skip: a save point at the next instruction, then back to the held one.
void ForcedSkipRewind(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  ScriptRunner& r = ctx->script.runner;
  if (!s.bSavePointLock) AdvSavePointTake(ctx, r.dwPc);
  if (s.lpSnapshot == nullptr || s.dwCursor == 0) {
    // Save points locked from the start: there is nothing to go back to, the run goes on here.
    VelDebugPrintf(16, 0, "[%u]skip cancelled without a save point: the run goes on", r.dwInstructionOffset);
    return;
  }
  AdvSavePointRewind(ctx);
}

}  // namespace

int AdvCmdSkipSet(EngineContext* ctx) {
  const int32_t on = AdvStackPop(ctx);
  MessageWindow& w = ctx->messageWindow;
  if (on != 0 && MessageWindowSettings(ctx)->bSkipUnread == 0 && w.bLineRead == 0) {
    AdvScriptMessagePost(ctx, kMessageSkipStopped, 0);
    VelDebugPrintf(10, 0, "cancel skip_set");
    return 1;
  }
  ctx->words.dwSkip = static_cast<uint32_t>(on) & 0xFF;
  MessageWindowModeIconSet(ctx, &w, ctx->words.dwSkip != 0 ? 1 : 0);
  ModeButtonSet(ctx, BTN_STYLE_SKIP, static_cast<int>(ctx->words.dwSkip) * 3, "skip");
  VelDebugPrintf(10, 0, "skip_set %d", on);
  return 1;
}

int AdvCmdSkipIs(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ctx->words.dwSkip));
  VelDebugPrintf(10, 0, "[%d]skip_is", static_cast<int32_t>(ctx->words.dwSkip));
  return 1;
}

int AdvCmdAutoSet(EngineContext* ctx) {
  const int32_t value = AdvStackPop(ctx);
  ctx->words.dwAuto = static_cast<uint32_t>(value);
  MessageWindowModeIconSet(ctx, &ctx->messageWindow, value != 0 ? 2 : 0);
  // -1 hands -3 to the button set, which keeps the state in range.
  ModeButtonSet(ctx, BTN_STYLE_AUTO, value * 3, "auto");
  VelDebugPrintf(10, 0, "auto_set %d", value);
  return 1;
}

int AdvCmdAutoIs(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ctx->words.dwAuto));
  VelDebugPrintf(10, 0, "[%d]auto_is", static_cast<int32_t>(ctx->words.dwAuto));
  return 1;
}

int AdvCmdAutoSetTime(EngineContext* ctx) {
  const uint32_t time = static_cast<uint32_t>(AdvStackPop(ctx));
  MessageWindowSettings(ctx)->nAutoSpeed = time > kAutoSpeedMax ? kAutoSpeedMax : static_cast<int32_t>(time);
  return 1;
}

int AdvCmdAutoGetTime(EngineContext* ctx) {
  const int32_t speed = MessageWindowSettings(ctx)->nAutoSpeed;
  AdvResultSet(ctx, speed);
  VelDebugPrintf(10, 0, "auto_get_time  [%d]", speed);
  return 1;
}

int AdvCmdSkipUnreadSet(EngineContext* ctx) {
  MessageWindowSettings(ctx)->bSkipUnread = AdvStackPop(ctx);
  return 1;
}

int AdvCmdSkipUnreadIs(EngineContext* ctx) {
  AdvResultSet(ctx, MessageWindowSettings(ctx)->bSkipUnread);
  return 1;
}

int AdvCmdSceneSkip(EngineContext* ctx) {
  const int32_t param = AdvStackPop(ctx);
  ctx->words.dwSceneSkip = 1;
  ctx->words.dwSceneSkipParam = static_cast<uint32_t>(param);
  VelDebugPrintf(10, 0, "scene_skip %d", param);
  ScriptRunner& r = ctx->script.runner;
  std::memset(r.dwScriptPoints, 0, sizeof r.dwScriptPoints);
  r.nScriptPointDepth = 0;
  // Runs on from the next instruction within this command; the caller's run then takes pc
  // (and a yield) from wherever this one stopped.
  AdvScriptRun(ctx);
  return 1;
}

int AdvCmdSceneSkipCancel(EngineContext* ctx) {
  if (ctx->words.dwSceneSkip == 0) return 1;
  ctx->words.dwSceneSkip = 0;
  VelDebugPrintf(10, 0, "cancel scene skip");
  ForcedSkipRewind(ctx);
  return 1;
}

int AdvCmdHistorySkip(EngineContext* ctx) {
  const int32_t position = AdvStackPop(ctx);
  ctx->words.dwHistorySkipTarget = static_cast<uint32_t>(position);
  ctx->words.dwHistorySkip = 1;
  VelDebugPrintf(10, 0, "history_skip %x", position);
  return 1;
}

int AdvCmdHistorySkipCancel(EngineContext* ctx) {
  if (ctx->words.dwHistorySkip == 0) return 1;
  ctx->words.dwHistorySkip = 0;
  VelDebugPrintf(10, 0, "cancel history skip");
  ForcedSkipRewind(ctx);
  return 1;
}

int AdvCmdHistorySkipIs(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ctx->words.dwHistorySkip));
  return 1;
}

int AdvCmdAdvSkipSet(EngineContext* ctx) {
  const uint32_t flags = isAdvSkipIs(ctx);
  AdvResultSet(ctx, static_cast<int32_t>(flags));
  VelDebugPrintf(10, 0, "adv_skip_set %XH", flags);
  return 1;
}
