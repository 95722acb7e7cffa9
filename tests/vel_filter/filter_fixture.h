// Small sprites for the pixel-operation tests: a 64 x 48 VEL with its render set active,
// sprites made from given pixels and their pixels read back.
#pragma once

#include <cstdint>
#include <vector>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"
#include "vel/render/render_control.h"

namespace filter_test {

using Pixels = std::vector<uint32_t>;

class FilterFixture : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(64, 48);
    render_ = VelRenderInit();
    VelRenderSetActive(render_);
  }
  void TearDown() override {
    VelRenderUninit(render_);
    VelFixture::TearDown();
  }
  VelHandle Make(int w, int h, const Pixels& px) {
    VelHandle s = VelSpriteCreate(render_, w, h, 0);
    uint32_t* p = VelSpriteLock(s, nullptr, nullptr);
    for (size_t i = 0; i < px.size(); ++i) p[i] = px[i];
    VelSpriteUnlock(s);
    return s;
  }
  static Pixels Get(VelHandle s) {
    int w = 0, h = 0;
    const uint32_t* p = VelSpriteLock(s, &w, &h);
    return Pixels(p, p + static_cast<size_t>(w) * h);
  }
  VelHandle render_ = 0;
};

}  // namespace filter_test
