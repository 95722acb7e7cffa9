// Screen-effect tests: the engine frame on a harness context at 1280 x 720 (headless, manual
// clock, 16 ms a frame, seeded random source), a data folder for the particle pictures, and
// layers given pictures the way the placement commands give them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/frame/engine_frame.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "engine/startup/startup_globals.h"
#include "graphics/fx_slot.h"
#include "graphics/graph_object.h"
#include "graphics/graph_object_update.h"
#include "graphics/layer.h"
#include "graphics/screen_effect.h"
#include "graphics/screen_effect_update.h"
#include "tests/graphics/image_files.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"
#include "vel/file/file_control.h"
#include "vel/render/render_control.h"

namespace effects_test {

inline EngineContext* g_ctx = nullptr;
inline void TaskFrame(void*) {
  if (g_ctx) AdvEngineFrame(g_ctx);
}
inline void TaskInit(void*) { VelTaskChangeNext(TaskFrame); }
inline int Start() {
  void* block = nullptr;
  VelTaskCreate(TaskInit, nullptr, 16, &block, 1, 0, "effects test");
  return 1;
}

constexpr uint32_t kT0 = 0x20000000;
constexpr int kW = 1280, kH = 720;

// A .krx of a solid colour with a cell grid.
inline std::vector<uint8_t> CellKrx(int w, int h, int cw, int ch, uint32_t argb) {
  vel::krx::Header hd = vel::krx::DefaultHeader();
  hd.width = static_cast<uint16_t>(w);
  hd.height = static_cast<uint16_t>(h);
  hd.cell_w = static_cast<uint16_t>(cw);
  hd.cell_h = static_cast<uint16_t>(ch);
  hd.cell_count = static_cast<uint16_t>((w / cw) * (h / ch));
  platform::ByteWriter o;
  vel::krx::HeaderLayout(o, hd);
  std::vector<uint8_t> png = graphics_test::Png(w, h, argb);
  o.Bytes(png.data(), png.size());
  return o.Take();
}

class EffectTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    AdvCommandRegisterAll();
    InitVel(kW, kH, Start);
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = kW;
    ScreenHeight = kH;
    VelHeadlessSetTime(kT0);
    VelUpdateTime();
    VelRandomSeed(77);
    dir_ = sorvane_test::MakeTempDir("effects");
    std::filesystem::create_directories(dir_ + "/data");
    VelFileSetProgramFolder(dir_.c_str());
    VelSystemPathSet("data");
    Write("snow.krx", CellKrx(96, 32, 32, 32, 0xFFFFFFFF));
    Write("petals.krx", CellKrx(256, 64, 32, 32, 0xFFFFC0D0));
    Write("onerow.krx", CellKrx(256, 32, 32, 32, 0xFFFFC0D0));
    h = std::make_unique<sorvane_test::EngineHarness>();
    ctx = h->ctx();
    g_ctx = ctx;
    AsyncLineCallback = nullptr;
    ScriptPassId = kPassMain;
    FxAreaData = {};
    FxAreaData.nHead = kFxSlotNone;
    ASSERT_EQ(VelHeadlessStart(), 1);
    sprites0_ = VelRenderTestSpriteCount();
  }
  void TearDown() override {
    AdvEffectClear(ctx);
    AdvFxClear(ctx);
    for (int n = 0; n < kAdvLayerCount; ++n) AdvLayerRelease(ctx, &ctx->layers[n]);
    VelHeadlessFinish();
    g_ctx = nullptr;
    h.reset();
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    VelEffectEnable(1);
    VelFixture::TearDown();
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir_ + "/data/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Assembles a script whose files are snow, petals and onerow (ids 0, 1, 2), then body, then
  // `mov r1, 1` and an endless frame loop.
  void Script(const std::string& body) {
    h->Assemble(".file snow \"snow\"\n.file petals \"petals\"\n.file onerow \"onerow\"\n.file nothing \"nothing\"\n"
                "start:\n" + body + "    mov r1, 1\nidle:\n    call wait_frame\n    goto idle\n");
  }
  // A bare script for handler calls (the file list as above).
  void Files() { Script(""); }
  uint32_t File(const char* name) { return h->Symbol(name); }
  int32_t R(int n) { return ctx->script.RegisterFile[n]; }
  // One frame; the first one runs at kT0.
  void Step(uint32_t ms = 16) {
    VelHeadlessStep(frames_ == 0 ? 0 : ms);
    ++frames_;
  }
  uint32_t Now() { return VeltimeGetTime(); }
  static void SetNow(uint32_t ms) {
    VelHeadlessSetTime(ms);
    VelUpdateTime();
  }
  // Runs a handler with its arguments given in script order.
  int Call(int (*fn)(EngineContext*), std::initializer_list<int32_t> args = {}) {
    std::vector<int32_t> v(args);
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
    return fn(ctx);
  }
  // A w x h picture of one colour on layer n, shown at the layer's priority.
  VelHandle Place(int n, uint32_t argb, int w = kW, int hh = kH) {
    GraphObject* obj = AdvGraphObjectAlloc(1, n);
    obj->hSprite = VelSpriteCreate(VelRenderGetActive(), w, hh, AdvLayerPriorityGet(ctx, n));
    VelSpritePaint(obj->hSprite, nullptr, argb);
    VelSpriteViewCtrl(obj->hSprite, 1);
    ctx->layers[n].lpImage = obj;
    return obj->hSprite;
  }
  int SpritesNow() { return VelRenderTestSpriteCount() - sprites0_; }
  ScreenEffectState& E() { return ctx->screenEffect; }

  std::unique_ptr<sorvane_test::EngineHarness> h;
  EngineContext* ctx = nullptr;
  int frames_ = 0;
  std::string dir_;

 private:
  int saved_w_ = 0, saved_h_ = 0, sprites0_ = 0;
};

}  // namespace effects_test
