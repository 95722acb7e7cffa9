// Graphics tests: headless VEL at 1280x720, an engine harness (its render target), and pushed
// values read back from the real sprites.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"
#include "vel/file/file_control.h"
#include "vel/render/render_control.h"

namespace graphics_test {

class GraphicsTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(1280, 720);
    h = std::make_unique<sorvane_test::EngineHarness>();
    ctx = h->ctx();
    b3DRender = 0;
  }
  void TearDown() override {
    h.reset();
    EXPECT_EQ(AdvGraphObjectLiveCount(), 0) << "the harness empties the pool";
    b3DRender = 0;
    VelFixture::TearDown();
  }

  static VelSpriteInfo Info(VelHandle s) {
    VelSpriteInfo i{};
    EXPECT_EQ(VelSpriteGetInfo(s, &i), 1);
    return i;
  }
  static float F(const VelSpriteInfo& i, int word) {
    float f;
    std::memcpy(&f, &i.dwWord[word], 4);
    return f;
  }
  // A live layer object with a w x h sprite.
  GraphObject* Layer(int n, int w = 100, int h2 = 50) {
    GraphObject* o = AdvGraphObjectAlloc(1, n);
    o->hSprite = VelSpriteCreate(ctx->hRenderTarget, w, h2, 0);
    return o;
  }

  std::unique_ptr<sorvane_test::EngineHarness> h;
  EngineContext* ctx = nullptr;
};

// A fresh game folder for file fixtures; VEL looks for data files in <dir>/data.
class FolderTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    dir_ = sorvane_test::MakeTempDir("graphics");
    data_ = dir_ + "/data";
    std::filesystem::create_directories(data_);
    VelFileSetProgramFolder(dir_.c_str());
    VelSystemPathSet("data");
  }
  void TearDown() override {
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    GraphicsTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((data_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string dir_, data_;
};

}  // namespace graphics_test
