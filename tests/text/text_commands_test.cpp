// The layout settings commands and the font commands, run through the interpreter.
#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "tests/support/engine_harness.h"
#include "tests/text/text_test_util.h"

namespace {

// Put in r1 before each run; a command that returns nothing leaves it there, which tells "no
// result" from a result of 0.
constexpr int32_t kUntouched = 0x5A5A5A5A;

const char* const kPrelude = u8R"(
.file f_font "nofont"
)";

class CommandTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(320, 240);
    text_test::ResetFont(24);
    text_test::ResetTextGlobals();
    h.Assemble(kPrelude);
  }
  void TearDown() override {
    // The font and layout globals are reset first, while VEL is still initialised; the base
    // TearDown shuts it down.
    text_test::ResetFont(24);
    text_test::ResetTextGlobals();
    VelFixture::TearDown();
  }
  EngineContext* ctx() { return h.ctx(); }
  int32_t& R(int n) { return ctx()->script.RegisterFile[n]; }

  // Runs `command` with `args` (first argument first); r1 afterwards.
  int32_t Call(const std::string& command, const std::vector<uint32_t>& args = {}) {
    // The script is assembled again only when the command changes; a repeated command reuses the
    // program and just rewinds the program counter below. The mov to r9 after the call proves that
    // execution continued past the command.
    if (command != last_) {
      h.Assemble(std::string(kPrelude) + "call " + command + " -> r1\nmov r9, 77\n");
      last_ = command;
    }
    ctx()->script.runner.dwPc = ctx()->script.runner.dwRestartOffset;
    // Arguments are pushed last first, so the first one ends up on top of the stack.
    for (auto it = args.rbegin(); it != args.rend(); ++it) AdvStackPush(ctx(), static_cast<int32_t>(*it));
    R(1) = kUntouched;
    R(9) = 0;
    EXPECT_EQ(h.Run(), 1);
    EXPECT_EQ(R(9), 77) << command << ": the program did not go on";
    EXPECT_EQ(ctx()->script.nIntStackCount, 0) << command << " popped the wrong number of words";
    return R(1);
  }

  sorvane_test::EngineHarness h;
  std::string last_;
};

TEST_F(CommandTest, LayoutSettingsReturnThePreviousValue) {
  // The 2 is the line interval set by ResetTextGlobals. The command takes three values but returns
  // only the old interval, so the next call gives 5.
  EXPECT_EQ(Call("text_set_line_interval", {5, 7, 9}), 2);
  EXPECT_EQ(TextSettings.nLineInterval, 5);
  EXPECT_EQ(TextSettings.nWidthOffset, 7);
  EXPECT_EQ(TextSettings.nHeightOffset, 9);
  EXPECT_TRUE(Logged("text_set_line_interval [interval=5 widthOffset=7 heightOffset=9]", 10));
  EXPECT_EQ(Call("text_set_line_interval", {1, 2, 3}), 5);
  EXPECT_EQ(Call("text_set_spacing", {4}), 0);
  EXPECT_EQ(Call("text_set_spacing", {0xFFFFFFFF}), 4);
  EXPECT_EQ(TextSettings.nSpacing, -1);
  EXPECT_EQ(Call("text_set_proportional", {1}), 0);
  EXPECT_EQ(Call("text_set_proportional", {0}), 1);
}

TEST_F(CommandTest, FontStateCommands) {
  EXPECT_EQ(Call("set_font_size", {30}), 24) << "the size before the call";
  EXPECT_EQ(VelFontGetFontSize(), 30);
  EXPECT_TRUE(Logged("set_font_size 30", 10));
  EXPECT_EQ(Call("get_font_size"), 30);
  EXPECT_TRUE(Logged("[30] get_font_size", 10));
  // The setters for type and effect return nothing, unlike set_font_size, so r1 keeps the
  // sentinel.
  EXPECT_EQ(Call("set_font_type", {1}), kUntouched);
  EXPECT_EQ(Call("get_font_type"), 1);
  EXPECT_TRUE(Logged("set_font_type 1", 10));
  EXPECT_EQ(Call("set_font_effect", {3}), kUntouched);
  EXPECT_EQ(Call("get_font_effect"), 3);
  EXPECT_TRUE(Logged("[3] get_font_effect", 10));
  Call("set_font_color", {0x00FF0000, 0xFF000080});
  // The log prints colours as signed decimals: 0xFF000080 has its top bit set and appears as
  // -16777088.
  EXPECT_TRUE(Logged("set_font_color 16711680, -16777088", 10));
  EXPECT_EQ(Call("get_font_color", {0}), 0x00FF0000);
  EXPECT_EQ(Call("get_font_color", {1}), static_cast<int32_t>(0xFF000080));
  EXPECT_EQ(Call("get_font_color", {7}), static_cast<int32_t>(0xFF000080)) << "any other value: the second";
  // Values read back through 16 bits.
  VelFontSetType(0x12345);
  EXPECT_EQ(Call("get_font_type"), 0x2345);
}

TEST_F(CommandTest, FontFilesAreNamedWithTheirExtensions) {
  Call("load_font", {h.Symbol("f_font")});
  // The script's "nofont" is logged in upper case with the command's own extension. The missing
  // file is logged at level 16, not 0, so no ExpectError is needed.
  EXPECT_TRUE(Logged("load_font NOFONT.dat", 10));
  EXPECT_TRUE(Logged("font load error : NOFONT.dat not found", 16));
  Call("load_font_ex", {h.Symbol("f_font")});
  EXPECT_TRUE(Logged("load_font_ex NOFONT.tga", 10));
  Call("unload_font");
  EXPECT_TRUE(Logged("unload_font", 10));
}

}  // namespace
