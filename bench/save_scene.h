// The save benchmarks' scene: a headless 1280x720 engine with a typical state (filled memories
// and strings, a call stack of 8, a picture on screen) and its save context.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "save/save_point.h"
#include "tests/support/engine_harness.h"
#include <vel/vel.h>
#include "vel/headless/control.h"

struct SaveScene {
  std::unique_ptr<sorvane_test::EngineHarness> h;
  SaveScene() {
    VelHeadlessEnable(1);
    VelInitParams p;
    VelDefaultCreate(&p);
    p.nScreenWidth = p.nWindowWidth = 1280;
    p.nScreenHeight = p.nWindowHeight = 720;
    VelInit(&p);
    h = std::make_unique<sorvane_test::EngineHarness>();
    EngineContext* ctx = h->ctx();
    h->LoadCode(std::vector<uint32_t>(256, 0x00010000u | kOpNop));
    AdvSaveContextInit(ctx);
    AdvScriptReset(ctx);
    VelHandle bg = VelSpriteCreate(ctx->hRenderTarget, 1280, 720, 9000);
    uint32_t* px = VelSpriteLock(bg, nullptr, nullptr);
    for (int i = 0; i < 1280 * 720; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    VelSpriteUnlock(bg);
    VelSpriteViewCtrl(bg, 1);
    VelHeadlessStep(16);
    ScriptState& s = ctx->script;
    for (int i = 0; i < kUserMemoryWords; ++i) s.UserMemory[i] = i * 3;
    ctx->callStack.nMemoryStackDepth = 4;
    for (auto& slot : ctx->stringVariables.szSlots) std::memset(slot, 'a', 200);
    s.nIntStackCount = 12;
    s.T = 20;
    for (int i = 0; i < 8; ++i) AdvDataEntryPush(ctx, 12 + 16 * i, kDataEntryGosub);
  }
  ~SaveScene() {
    AdvScriptReset(h->ctx());
    AdvSaveContextUninit(h->ctx());
    h.reset();
    VelUninit();  // joins VEL's work thread before the program ends
  }
  EngineContext* ctx() { return h->ctx(); }
};

