// Image-operation tests: small pictures made by sp_create and filled with known pixels, the
// slot commands run from assembled scripts, and a restore as the layer snapshot does it (every
// picture loaded again with the pixels it had, the reset's counter, then the replay).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "graphics/image_op.h"
#include "graphics/image_op_commands.h"
#include "tests/graphics_sprites/sprites_fixture.h"

namespace imageop_test {

using Pixels = std::vector<uint32_t>;

class ImageOpTest : public sprites_test::SpritesTest {
 protected:
  // A w x h picture on the layer with the given pixels (row-major), remembered as the
  // picture a restore loads again.
  void Picture(int layer, int w, int hgt, const Pixels& px) {
    Run("    call sp_create(" + std::to_string(layer) + ", f\"#00000000\", 0, 0, " + std::to_string(w) + ", " +
        std::to_string(hgt) + ")\n");
    ASSERT_NE(Sprite(layer), 0u);
    Put(layer, px);
    base_[layer] = px;
  }
  // A picture made by the script (sp_create with a colour name) is remembered as it is now.
  void Remember(int layer) { base_[layer] = Get(layer); }
  void Put(int layer, const Pixels& px) {
    int w = 0, hh = 0;
    uint32_t* p = VelSpriteLock(Sprite(layer), &w, &hh);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(px.size(), static_cast<size_t>(w) * hh);
    std::copy(px.begin(), px.end(), p);
    VelSpriteUnlock(Sprite(layer));
  }
  Pixels Get(int layer) {
    int w = 0, hh = 0;
    const uint32_t* p = VelSpriteLock(Sprite(layer), &w, &hh);
    return p ? Pixels(p, p + static_cast<size_t>(w) * hh) : Pixels();
  }
  // Every remembered picture back as it was loaded, the counter reset, the slots replayed.
  void Restore() {
    for (auto& [layer, px] : base_)
      if (Sprite(layer) != 0) Put(layer, px);
    ctx->imageOps = {};
    AdvImageOpReplayAll(ctx, nullptr);
  }
  // The composed frame.
  Pixels Frame() {
    VelHeadlessCompose();
    int w = 0, hh = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &hh);
    return f ? Pixels(f, f + static_cast<size_t>(w) * hh) : Pixels();
  }

  std::map<int, Pixels> base_;
};

// A 4 x 4 picture of distinct colours with alpha 255, 128 and 0 mixed in.
inline Pixels Pattern(uint32_t seed) {
  Pixels p(16);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t a = (i + seed) % 3 == 0 ? 0xFF : (i + seed) % 3 == 1 ? 0x80 : 0x00;
    p[i] = a << 24 | ((i * 37 + seed * 91) & 0xFF) << 16 | ((i * 73 + seed) & 0xFF) << 8 | ((i * 19 + seed * 7) & 0xFF);
  }
  return p;
}

}  // namespace imageop_test
