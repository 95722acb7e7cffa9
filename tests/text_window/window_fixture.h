// Message window tests: headless VEL on the cell face, an engine harness with a small script
// (file and text ids), a game folder holding a cell-sheet icon, and handlers called directly
// with their arguments pushed.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/graphics/image_files.h"
#include "tests/text/text_test_util.h"
#include "text/message_window_commands.h"
#include "text/message_window_state.h"
#include "vel/image/krx_format.h"

namespace window_test {

// A w x h .krx sheet of cw x ch cells (count cells, 0 = the whole grid).
inline std::vector<uint8_t> CellSheet(int w, int h, int cw, int ch, int count) {
  vel::krx::Header hd = vel::krx::DefaultHeader();
  hd.width = static_cast<uint16_t>(w);
  hd.height = static_cast<uint16_t>(h);
  hd.cell_w = static_cast<uint16_t>(cw);
  hd.cell_h = static_cast<uint16_t>(ch);
  hd.cell_count = static_cast<uint16_t>(count);
  platform::ByteWriter o;
  vel::krx::HeaderLayout(o, hd);
  std::vector<uint8_t> png = graphics_test::Png(w, h, 0xFF20C040);
  o.Bytes(png.data(), png.size());
  return o.Take();
}

// Names sort into File.dat: "#..." takes FileId 0, which a snapshot stores as "no image".
const char* const kScript = u8R"(
.file f_icon "icon"
.file f_frame "zframe"
.file f_base "#B4101828"
.file f_missing "missing_icon"
.text t_hero "Aki"
.text t_player "/n"
.text t_line "abc"
nop
)";

class WindowTest : public graphics_test::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    VelHeadlessFontCellFace(1);
    text_test::ResetFont(24);
    text_test::ResetTextGlobals();
    TextPaintColour = 0;
    TextSpritePriority = kWindowTextPriority;
    settings_ = MessageWindowSettings(ctx);
    saved_ = *settings_;
    Write("icon.krx", CellSheet(64, 32, 16, 16, 6));
    Write("zframe.png", graphics_test::Png(96, 24, 0xB4101828));
    h->Assemble(kScript);
    ASSERT_EQ(VelHeadlessStart(), 1);
  }
  void TearDown() override {
    MessageWindowRelease(ctx);
    *settings_ = saved_;
    text_test::ResetFont(24);
    text_test::ResetTextGlobals();
    VelHeadlessFontCellFace(0);
    FolderTest::TearDown();
  }

  // Pushes args (first argument first) and runs the handler; its return value.
  int Run(int (*handler)(EngineContext*), std::initializer_list<int32_t> args = {}) {
    std::vector<int32_t> v(args);
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
    ctx->script.nResultIndex = 1;
    ctx->script.RegisterFile[1] = 0x5A5A5A5A;
    const int r = handler(ctx);
    EXPECT_EQ(ctx->script.nIntStackCount, 0) << "the handler popped the wrong number of words";
    ctx->script.nIntStackCount = 0;
    return r;
  }
  int32_t Result() const { return ctx->script.RegisterFile[1]; }
  int32_t Id(const char* name) const { return static_cast<int32_t>(h->Symbol(name)); }

  // The demo's window: size 24 at (160, 560), 960 x 150, the name above, ruby 12.
  void Init(int32_t size = 24, int32_t w = 960, int32_t h2 = 150, int32_t ruby = 12) {
    ASSERT_EQ(Run(AdvCmdTextInit, {size, 160, 560, w, h2, 160, 520, ruby}), 1);
  }
  MessageWindow& W() { return ctx->messageWindow; }
  static int Width(const GraphObject* o) {
    VelSpriteInfo i{};
    VelSpriteGetInfo(o->hSprite, &i);
    return static_cast<int>(i.dwWord[7]);
  }
  static int Height(const GraphObject* o) {
    VelSpriteInfo i{};
    VelSpriteGetInfo(o->hSprite, &i);
    return static_cast<int>(i.dwWord[8]);
  }
  static bool Shown(const GraphObject* o) {
    VelSpriteInfo i{};
    return o && VelSpriteGetInfo(o->hSprite, &i) && i.dwWord[0] != 0;
  }

  SystemSettings* settings_ = nullptr;
  SystemSettings saved_{};
};

}  // namespace window_test
