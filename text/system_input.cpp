// The input commands of group 0x09: thin wrappers over VEL's input model and the engine's
// key words.
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "text/system_input.h"
#include <vel/vel.h>

int AdvCmdGetMousePos(EngineContext* ctx) {
  const int32_t vx = AdvStackPop(ctx);
  const int32_t vy = AdvStackPop(ctx);
  AdvTempMemoryWrite(ctx, vx, VelInputGetMouseX(), "get_mouse_pos");
  AdvTempMemoryWrite(ctx, vy, VelInputGetMouseY(), "get_mouse_pos");
  return 1;
}

// The words are what a save point keeps (the mask only); VEL is told separately, so a reset
// or a restore changes the word without changing what VEL cancels.
int AdvCmdKeyCanncel(EngineContext* ctx) {
  const uint32_t mask = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t on = AdvStackPop(ctx);
  ctx->words.dwKeyCancelMask = mask;
  ctx->words.dwKeyCancelSwitch = static_cast<uint32_t>(on);
  VelInputKeyCancel(mask, on);
  VelDebugPrintf(10, 0, "key_canncel %d", static_cast<int32_t>(mask));
  if (VelDebugIs() && (mask & VEL_KEY_CTRL)) VelDebugPrintf(10, 0, "CTRLキーの制御がキャンセルされました");
  return 1;
}

int AdvCmdClearPushKeyLatch(EngineContext* ctx) {
  ctx->words.dwPushKeyLatch = 0;
  return 1;
}

int AdvCmdGetPushKeyLatch(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ctx->words.dwPushKeyLatch));
  return 1;
}

namespace {
int KeyWord(EngineContext* ctx, uint32_t keys, const char* name) {
  AdvResultSet(ctx, static_cast<int32_t>(keys));
  VelDebugPrintf(10, 0, "[%d] %s", static_cast<int32_t>(keys), name);
  return 1;
}
}  // namespace

int AdvCmdGetPullKey(EngineContext* ctx) { return KeyWord(ctx, VelInputGetKeyPull(), "get_pull_key"); }
int AdvCmdGetOnKey(EngineContext* ctx) { return KeyWord(ctx, VelInputGetKeyOn(), "get_on_key"); }
int AdvCmdGetPushKey(EngineContext* ctx) { return KeyWord(ctx, VelInputGetKeyPush(), "get_push_key"); }

int AdvCmdInputClear(EngineContext* ctx) {
  VelInputClear();
  VelInputKeyRepeatClear();
  ctx->messageWindow.bClickLatch = 0;
  VelDebugPrintf(10, 0, "input_clear");
  return 1;
}

// Scripts poll this every frame: only a key found down is traced.
int AdvCmdGetAsyncKey(EngineContext* ctx) {
  const int32_t vk = AdvStackPop(ctx);
  const int32_t down = VelIsActive() && VelInputGetAsyncKey(vk) ? 1 : 0;
  AdvResultSet(ctx, down);
  if (down) VelDebugPrintf(10, 0, "[%d] get_async_key %d", down, vk);
  return 1;
}

int AdvCmdSetCursorPos(EngineContext* ctx) {
  const int32_t x = AdvStackPop(ctx);
  const int32_t y = AdvStackPop(ctx);
  VelCursorSetPos(x, y);
  return 1;
}

int AdvCmdIsActive(EngineContext* ctx) {
  const int32_t active = VelIsActive();
  AdvResultSet(ctx, active);
  VelDebugPrintf(10, 0, "is_active %XH", static_cast<unsigned>(active));
  return 1;
}
