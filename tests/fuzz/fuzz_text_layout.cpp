// Fuzz entry for the text paths that take script and backlog texts: expansion, layout (tags,
// ruby, breaks, reveal rects), the box wrapper and the tail cut. The first eight bytes pick the
// settings; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "text/text_expand.h"
#include "text/text_layout.h"
#include "vel/headless/control.h"

namespace {

struct World {
  EngineContext* ctx = nullptr;
  VelHandle sprite = 0;
  TextRevealMask mask{};
  World() {
    VelHeadlessEnable(1);
    VelInitParams p;
    VelDefaultCreate(&p);
    p.nScreenWidth = p.nWindowWidth = 320;
    p.nScreenHeight = p.nWindowHeight = 240;
    VelInit(&p);
    VelHandle render = VelRenderInit();
    sprite = VelSpriteCreate(render, 256, 128, 10);
    ctx = static_cast<EngineContext*>(std::calloc(1, sizeof(EngineContext)));
    mask.nStride = 264;
  }
  // VEL's work thread must be joined before the program ends.
  ~World() {
    std::free(ctx);
    VelUninit();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  if (size < 8) return 0;
  VelHeadlessFontCellFace((data[0] & 3) != 0);  // the real face for a quarter of the inputs
  int fontSize = 1 + data[1] % 48;
  int ruby = data[2] % 4 == 0 ? 0 : data[2] % 20;
  int width = data[3] * 2;
  int height = data[4];
  VelFontSetFontSize(fontSize);
  VelFontSetEffect(data[5] & 3);
  VelFontSetType((data[5] >> 2) & 3);
  TextSettings = {static_cast<int8_t>(data[6]) / 16, data[6] & 1, 2, 2, 2};
  TextRevealMode = {data[7] & 1, 1, 0};
  w.ctx->script.UserMemory[data[7] % 16] = static_cast<int32_t>(0x80000000u >> (data[7] & 7));

  std::string text(reinterpret_cast<const char*>(data + 8), size - 8);
  text = text.c_str();  // up to the first NUL, as the engine's texts are
  static char expanded[4096];
  AdvTextExpand(w.ctx, expanded, sizeof expanded, text.c_str());
  uint32_t pair[2] = {0xFFFFFFFF, 0xFF000000};
  int32_t x = 0, y = 0;
  GlyphRectListClear(&PageGlyphRects);
  AdvTextLayout(w.ctx, w.sprite, expanded, &x, &y, width, height, fontSize, ruby, pair, &w.mask);
  AdvTextLayout(w.ctx, w.sprite, text.c_str(), nullptr, nullptr, width, height, fontSize, ruby, pair, nullptr);
  static char wrapped[4096];
  TextWrapToBox(wrapped, text.c_str(), width, height, fontSize);
  TextCenterLineMeasure(text.c_str(), fontSize, width);
  std::string cut = text;
  SjisCutTail(cut.data(), cut.size() / 2);
  return 0;
}
