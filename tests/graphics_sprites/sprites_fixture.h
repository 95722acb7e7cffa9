// Sprite command tests: assembled scripts on a headless engine at 1280x720 under the manual
// clock, with the pictures each test writes into a temporary data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include "engine/startup/startup_globals.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/graph_object_update.h"
#include "graphics/graphic_data.h"
#include "graphics/layer.h"
#include "graphics/layer_update.h"
#include "graphics/sprite_commands.h"
#include "tests/graphics/image_files.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"
#include "tools/gdat/gdat.h"
#include "vel/file/file_control.h"
#include "vel/render/render_control.h"

namespace sprites_test {

constexpr int kW = 1280, kH = 720;
constexpr uint32_t kT0 = 0x20000000u;

class SpritesTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    AdvCommandRegisterAll();
    InitVel(kW, kH);
    ScreenWidth = kW;
    ScreenHeight = kH;
    bFinePosGrid = 1;
    b3DRender = 0;
    VelEffectEnable(1);
    SetNow(kT0);
    dir_ = sorvane_test::MakeTempDir("sprites");
    data_ = dir_ + "/data";
    std::filesystem::create_directories(data_);
    VelFileSetProgramFolder(dir_.c_str());
    VelSystemPathSet("data");
    h = std::make_unique<sorvane_test::EngineHarness>();
    ctx = h->ctx();
    sprites0 = VelRenderTestSpriteCount();
  }
  void TearDown() override {
    VelWorkWaitIdle();
    h.reset();
    AdvGraphicDataFree(nullptr);
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    AdvStartupGlobalsReset();
    VelFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void SetNow(uint32_t ms) {
    VelHeadlessSetTime(ms);
    VelUpdateTime();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((data_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // graphic.dat from a gdat list.
  void Presets(const std::string& list) {
    std::vector<GraphicRecord> recs;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(gdat::ParseList(list, &recs, &error)) << error;
    ASSERT_TRUE(gdat::Build(recs, false, &file, &error)) << error;
    AdvGraphicDataLoadBytes(file.data(), file.size());
  }
  // Assembles and runs the script until it yields or ends.
  void Run(const std::string& src) {
    h->Assemble(src);
    h->Run();
  }
  // Runs a handler with its arguments given in script order; its return value.
  int Call(int (*fn)(EngineContext*), std::initializer_list<int32_t> args = {}) {
    std::vector<int32_t> v(args);
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
    ctx->script.nResultIndex = 0;
    return fn(ctx);
  }
  int32_t R(int n) { return ctx->script.RegisterFile[n]; }
  LayerRecord& L(int n) { return ctx->layers[n]; }
  GraphObject* Obj(int n) { return ctx->layers[n].lpImage; }
  VelHandle Sprite(int n) { return Obj(n) != nullptr ? Obj(n)->hSprite : 0; }
  int SpritesNow() { return VelRenderTestSpriteCount(); }

  static VelSpriteInfo Info(VelHandle s) {
    VelSpriteInfo i{};
    VelSpriteGetInfo(s, &i);
    return i;
  }
  static float F(const VelSpriteInfo& i, int word) {
    float f;
    std::memcpy(&f, &i.dwWord[word], 4);
    return f;
  }
  static bool Shown(VelHandle s) { return Info(s).dwWord[0] != 0; }
  static bool Alive(VelHandle s) { return VelSpriteGetWidth(s) != 0; }

  // One frame's layer work (shake, transitions, links), the push to the sprites, and a compose.
  void Frame() {
    AdvGraphObjectFrameClear();
    AdvLayerUpdate(ctx);
    AdvGraphObjectUpdateAll();
    VelHeadlessCompose();
  }
  // RGB of a pixel of the last composed frame.
  static uint32_t Pixel(int x, int y) {
    int w = 0, hh = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &hh);
    if (f == nullptr || x < 0 || y < 0 || x >= w || y >= hh) return 0xDEADBEEF;
    return f[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
  }
  // With SORVANE_TEST_SHOTS=dir, writes the last composed frame there as name.
  static void Shot(const std::string& name) {
    const char* dir = std::getenv("SORVANE_TEST_SHOTS");
    if (dir == nullptr || *dir == 0) return;
    std::filesystem::create_directories(dir);
    EXPECT_EQ(VelHeadlessSavePng((std::string(dir) + "/" + name).c_str()), 1);
  }

  std::unique_ptr<sorvane_test::EngineHarness> h;
  EngineContext* ctx = nullptr;
  int sprites0 = 0;
  std::string dir_, data_;
};

}  // namespace sprites_test
