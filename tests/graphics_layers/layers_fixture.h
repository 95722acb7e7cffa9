// Layer tests: headless VEL at 64x36 under the manual clock, an engine harness, and pictures
// placed on layers the way the placement commands place them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/layer_update.h"
#include "graphics/run_commands.h"
#include "graphics/sprite_load.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"
#include "vel/render/render_control.h"

namespace layers_test {

constexpr int kW = 64, kH = 36;
constexpr uint32_t kT0 = 0x20000000u;
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class LayersTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(kW, kH);
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = kW;
    ScreenHeight = kH;
    VelRandomSeed(1234);
    SetNow(kT0);
    h = std::make_unique<sorvane_test::EngineHarness>();
    ctx = h->ctx();
    sprites0 = VelRenderTestSpriteCount();
  }
  void TearDown() override {
    h.reset();
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    VelFixture::TearDown();
  }

  static void SetNow(uint32_t ms) {
    VelHeadlessSetTime(ms);
    VelUpdateTime();
  }
  LayerRecord& L(int n) { return ctx->layers[n]; }
  int QueueCount() { return VelListGetDataCount(ctx->hEngineList, 1); }
  int SpritesNow() { return VelRenderTestSpriteCount(); }

  // A full-screen colour picture on the layer, queued to show: the layer is cleared first (an
  // emptied object after sp_copy_image goes at once, else the release waits for the run).
  VelHandle Place(int n, uint32_t argb) {
    LayerRecord& rec = L(n);
    if (rec.bKeepOld) {
      AdvGraphObjectRelease(rec.lpImage);
      rec.lpImage = nullptr;
    } else if (rec.lpImage != nullptr) {
      AdvLayerReleaseWait(ctx, &rec);
    }
    GraphObject* obj = AdvGraphObjectAlloc(1, n);
    char name[16];
    std::snprintf(name, sizeof name, "#%08X", argb);
    obj->hSprite = AdvSpriteLoad(name, kW, kH, AdvLayerPriorityGet(ctx, n), 0);
    EXPECT_NE(obj->hSprite, 0u);
    rec.lpImage = obj;
    AdvDisplayQueuePushWord(ctx, kDisplayShow, static_cast<uint32_t>(n));
    return obj->hSprite;
  }
  // Keeps the current sprite as the next transition's old picture (sp_copy_image).
  void CopyImage(int n) {
    LayerRecord& rec = L(n);
    rec.bKeepOld = 1;
    rec.hOldSprite = rec.lpImage->hSprite;
    rec.lpImage->hSprite = 0;
  }
  // From the kept old picture to the current one (sp_transition).
  void Transition(int n, uint32_t mode, uint32_t ms) {
    LayerRecord& rec = L(n);
    ASSERT_NE(AdvLayerTransitionHandle(&rec), 0u);
    rec.hNewSprite = rec.lpImage->hSprite;
    rec.dwTransTime = ms;
    rec.nTransMode = mode;
    rec.nTransState = kLayerTransPending;
    AdvDisplayQueuePushWord(ctx, kDisplayTransition, static_cast<uint32_t>(n));
  }
  // A new picture over the current one through a transition (sp_set_transition).
  VelHandle SetTransition(int n, uint32_t argb, uint32_t mode, uint32_t ms) {
    LayerRecord& rec = L(n);
    rec.bKeepOld = 1;
    rec.hOldSprite = rec.lpImage->hSprite;
    char name[16];
    std::snprintf(name, sizeof name, "#%08X", argb);
    rec.lpImage->hSprite = AdvSpriteLoad(name, kW, kH, AdvLayerPriorityGet(ctx, n), 0);
    Transition(n, mode, ms);
    return rec.lpImage->hSprite;
  }
  // Removal through a transition (sp_cls_transition).
  void ClsTransition(int n, uint32_t mode, uint32_t ms) {
    LayerRecord& rec = L(n);
    ASSERT_NE(AdvLayerTransitionHandle(&rec), 0u);
    ASSERT_EQ(AdvLayerTransitionCancel(ctx, &rec), 1);
    rec.nTransState = kLayerTransRemove;
    rec.bKeepOld = 1;
    rec.hNewSprite = 0;
    rec.hOldSprite = rec.lpImage->hSprite;
    rec.nTransMode = mode;
    rec.dwTransTime = ms;
    rec.lpImage->hSprite = 0;
    AdvDisplayQueuePushWord(ctx, kDisplayRemove, static_cast<uint32_t>(n));
  }

  // Runs a handler with its arguments given in script order.
  int Call(int (*fn)(EngineContext*), std::initializer_list<int32_t> args = {}) {
    std::vector<int32_t> v(args);
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
    return fn(ctx);
  }

  // The composed frame now (RGB).
  std::vector<uint32_t> Frame() {
    VelHeadlessCompose();
    int w = 0, hh = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &hh);
    std::vector<uint32_t> out;
    if (f == nullptr || w != kW || hh != kH) {
      ADD_FAILURE() << "no 64x36 frame";
      return out;
    }
    for (int i = 0; i < w * hh; ++i) out.push_back(f[i] & 0xFFFFFFu);
    return out;
  }
  // Every pixel of the frame is rgb (reports the first one that is not).
  ::testing::AssertionResult FrameIs(uint32_t rgb) {
    std::vector<uint32_t> f = Frame();
    for (size_t i = 0; i < f.size(); ++i)
      if (f[i] != (rgb & 0xFFFFFFu))
        return ::testing::AssertionFailure() << "pixel " << i % kW << "," << i / kW << " is " << std::hex << f[i]
                                             << ", want " << (rgb & 0xFFFFFFu);
    return f.empty() ? ::testing::AssertionFailure() << "no frame" : ::testing::AssertionSuccess();
  }
  // With SORVANE_TEST_SHOTS=dir, writes the last composed frame there as name.
  static void Shot(const std::string& name) {
    const char* dir = std::getenv("SORVANE_TEST_SHOTS");
    if (dir == nullptr || *dir == 0) return;
    std::filesystem::create_directories(dir);
    EXPECT_EQ(VelHeadlessSavePng((std::string(dir) + "/" + name).c_str()), 1);
  }
  static bool Shown(VelHandle s) {
    VelSpriteInfo i{};
    return VelSpriteGetInfo(s, &i) == 1 && i.dwWord[0] != 0;
  }
  static bool Alive(VelHandle s) { return VelSpriteGetWidth(s) != 0; }

  std::unique_ptr<sorvane_test::EngineHarness> h;
  EngineContext* ctx = nullptr;
  int sprites0 = 0;

 private:
  int saved_w_ = 0, saved_h_ = 0;
};

}  // namespace layers_test
