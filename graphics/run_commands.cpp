/*
 * Puts queued display changes on screen, with or without a screen effect. Outside stack mode a run
 * applies the queue first and then starts its effect, while the no-wait form sets a flag before
 * applying it. In stack mode both merely note a request in the shared RunStackState, and switching
 * the mode off carries out the last one noted. The forced variant lays a black picture over the
 * screen before applying the queue.
 */
#include "graphics/run_commands.h"

#include <cstdio>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_load.h"
#include <vel/vel.h>

namespace {

constexpr uint32_t kRunEffectMax = 100;
constexpr uint32_t kRunInputBlockMs = 100;
constexpr int kCoverLayer = 65;
const char kCoverImage[] = "#FF000000";

enum RunLog { kLogRun, kLogRunStack };

// The screen effect of a run, after the queue has been applied; then the script yields (the
// frame holds it while the effect plays).
void RunEffect(EngineContext* ctx, uint32_t effect, uint32_t time, uint32_t param, RunLog log) {
  // The queue is already applied, so a skip drops only the effect; the yield below happens either
  // way.
  if (isAdvSkipIs(ctx) != 0) {
    VelDebugPrintf(10, 0, log == kLogRun ? "run  skip" : "run_stack[1][skip]");
  } else {
    ButtonManager& b = ctx->buttonManager;
    // The button manager's invalid period starts with the effect and is set to kRunInputBlockMs,
    // whatever the effect's own length.
    b.dwInvalidStart = VeltimeGetTime();
    b.dwInvalidTime = kRunInputBlockMs;
    VelEffectEx(static_cast<int>(effect), time, param, 0);
    if (log == kLogRun)
      VelDebugPrintf(10, 0, "run  %d, %d", static_cast<int32_t>(effect), static_cast<int32_t>(time));
    else
      VelDebugPrintf(10, 0, "run_stack[1][%d][%d][%d]", static_cast<int32_t>(effect), static_cast<int32_t>(time),
                     static_cast<int32_t>(param));
  }
  ctx->script.runner.bYield = 1;
}

}  // namespace

int AdvCmdRun(EngineContext* ctx) {
  // All three are taken before the check: a refused run leaves none for the next pops.
  const auto effect = static_cast<uint32_t>(AdvStackPop(ctx));
  const auto time = static_cast<uint32_t>(AdvStackPop(ctx));
  const auto param = static_cast<uint32_t>(AdvStackPop(ctx));
  // Unsigned, so a negative number from the script is refused as well.
  if (effect > kRunEffectMax) {
    VelDebugPrintf(0, 0, "run error : 範囲外の値を指定しています。no = %d", static_cast<int32_t>(effect));
    return 0;
  }
  // The effect starts from the live time, not the frame's.
  VelUpdateTime();
  RunStackState& rs = ctx->words.runStack;
  // Only one request is kept: a second run overwrites the first, and a run_no_wait after it
  // changes the request to 2, which drops the effect.
  if (rs.bRunStack) {
    rs.nRunPending = 1;
    rs.nRunEffect = effect;
    rs.dwRunTime = time;
    rs.dwRunParam = param;
    return 1;
  }
  AdvDisplayQueueRun(ctx);
  RunEffect(ctx, effect, time, param, kLogRun);
  return 1;
}

int AdvCmdRunNoWait(EngineContext* ctx) {
  RunStackState& rs = ctx->words.runStack;
  if (rs.bRunStack) {
    rs.nRunPending = 2;
    return 1;
  }
  // Must be set before the queue runs, as the stacked and forced forms do too.
  ctx->layerRun.bRunNoWait = 1;
  VelDebugPrintf(10, 0, "run_no_wait");
  AdvDisplayQueueRun(ctx);
  return 1;
}

// Switching on forgets a request left from before. Switching off with nothing pending leaves the
// queue unapplied.
int AdvCmdRunStack(EngineContext* ctx) {
  const int32_t on = AdvStackPop(ctx);
  RunStackState& rs = ctx->words.runStack;
  if (on != 0) {
    rs.bRunStack = 1;
    rs.nRunPending = 0;
    return 1;
  }
  rs.bRunStack = 0;
  if (rs.nRunPending == 1) {
    // Refreshed again, because time may have passed since the run was stacked.
    VelUpdateTime();
    AdvDisplayQueueRun(ctx);
    RunEffect(ctx, rs.nRunEffect, rs.dwRunTime, rs.dwRunParam, kLogRunStack);
  } else if (rs.nRunPending == 2) {
    ctx->layerRun.bRunNoWait = 1;
    AdvDisplayQueueRun(ctx);
    VelDebugPrintf(10, 0, "run_stack[2]");
  }
  rs.nRunPending = 0;
  return 1;
}

void AdvRunNoWaitForce(EngineContext* ctx) {
  LayerRecord& rec = ctx->layers[kCoverLayer];
  AdvLayerRelease(ctx, &rec);
  if (GraphObject* obj = AdvGraphObjectAlloc(1, kCoverLayer)) {
    obj->hSprite = AdvSpriteLoad(kCoverImage, ScreenWidth, ScreenHeight, AdvLayerPriorityGet(ctx, kCoverLayer),
                                 AdvSpriteSkipIs(ctx));
    if (obj->hSprite == 0) {
      // Without a sprite the object is given back and layer 65 stays empty; the queue is applied
      // all the same.
      AdvGraphObjectRelease(obj);
    } else {
      // Named as a colour picture, so a save taken now brings the cover back.
      std::snprintf(obj->szName, sizeof obj->szName, "%s", kCoverImage);
      obj->dwImageRef = 0x10000000;
      rec.lpImage = obj;
      AdvDisplayQueuePushWord(ctx, kDisplayShowEx, kCoverLayer);
    }
  }
  ctx->layerRun.bRunNoWait = 1;
  VelDebugPrintf(10, 0, "force run_no_wait");
  AdvDisplayQueueRun(ctx);
}
