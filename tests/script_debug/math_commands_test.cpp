// The math commands: fixed-point results (expected values from bc -l to 30 digits, each at least
// 1e-6 from an integer), the random range arithmetic and the traces.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/script/debug_commands.h"
#include "engine/script/interpreter.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace {

// Runs the script math commands through the real interpreter and compares their results with
// worked values. Call builds a tiny script around one command, pushes the arguments, runs it and
// hands back r1, checking on the way that the script went on and that the stack is empty. The
// harness lives for a whole test, so each Call has to reset the state it depends on. The random
// range and clamp helpers are plain functions and are called directly, without a script. In the
// fixed-point commands 10000 stands for 1.0.
class MathTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    h.Assemble("end\n");
  }
  // Runs `command` through a one-instruction script with args (first argument first): r1.
  int32_t Call(const std::string& command, std::initializer_list<int32_t> args) {
    // A table often repeats a command, so the script is assembled only when the name changes; the
    // rewind below makes the kept one run again.
    if (command != last_) {
      h.Assemble("call " + command + " -> r1\nmov r9, 77\n");
      last_ = command;
    }
    EngineContext* c = h.ctx();
    c->script.runner.dwPc = c->script.runner.dwRestartOffset;
    std::vector<int32_t> v(args);
    // Pushed last to first, so the first argument ends on top: pow {20000, 5000} pushes 5000, then
    // 20000.
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(c, *it);
    // Cleared so that a 77 seen afterwards was written by this run, after the command returned,
    // and is not left over from the last one.
    c->script.RegisterFile[9] = 0;
    EXPECT_EQ(h.Run(), 1);
    EXPECT_EQ(c->script.RegisterFile[9], 77) << command;
    EXPECT_EQ(c->script.nIntStackCount, 0) << command << " popped the wrong number of words";
    return c->script.RegisterFile[1];
  }
  sorvane_test::EngineHarness h;
  std::string last_;
};

TEST_F(MathTest, FixedPointTable) {
  struct Case {
    const char* command;
    std::initializer_list<int32_t> args;
    int32_t result;
  };
  // Results are cut toward zero, not rounded, hence 9999 for sin 1.5708 and -9999 for cos 3.1416.
  // INT_MIN marks a result that is undefined or does not fit: 1000 x 1000 in mul is 10^6, which
  // scaled by 10000 gives 10^10.
  const Case cases[] = {
      // sin 1.5708 = 0.99999999993..., sin 0.5236 = 0.50000106036...
      {"sin", {15708}, 9999},
      {"sin", {5236}, 5000},
      {"cos", {0}, 10000},
      {"cos", {31416}, -9999},  // -0.99999999996...
      {"tan", {7854}, 10000},   // 1.00000367321...
      {"tan", {15708}, INT_MIN},  // -272241.808... x 10000 is past 32 bits
      {"atan", {10000}, 7853},  // 0.78539816339...
      {"log", {27183}, 10000},  // 1.00000668491...
      {"log", {0}, INT_MIN},
      {"log", {-1}, INT_MIN},
      {"log10", {20000}, 3010},  // 0.30102999566...
      {"pow", {20000, 5000}, 14142},  // 1.41421356237...
      {"pow", {-10000, 5000}, INT_MIN},
      {"sqrt", {40000}, 20000},
      {"sqrt", {20000}, 14142},
      {"sqrt", {-1}, INT_MIN},
      {"mul", {15000, 20000}, 30000},
      {"mul", {10000, 3}, 2},  // 1 x 0.0003 x 10000 rounds below 3 in double, then truncates
      {"mul", {10000000, 10000000}, INT_MIN},
      {"div", {10000, 30000}, 3333},
      {"div", {-10000, 30000}, -3333},
      {"div", {10000, 0}, INT_MIN},
      {"div", {0, 0}, INT_MIN},
      {"abs", {-5}, 5},
      {"abs", {INT_MIN}, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.command, c.args), c.result) << c.command << " " << *c.args.begin();
}

TEST_F(MathTest, EachFormTracesResultFirst) {
  ClearLogs();
  Call("sin", {15708});
  Call("pow", {20000, 5000});
  Call("mul", {15000, 20000});
  Call("div", {10000, 30000});
  Call("abs", {-5});
  VelRandomSeed(1);
  const int32_t r = Call("random", {1, 1});
  EXPECT_EQ(r, 1);
  for (const char* line : {"[9999] sin 15708", "[14142] pow 20000 ^ 5000", "[30000] mul 15000 * 20000",
                           "[3333] div 10000 / 30000", "[5] abs -5", "[1] random 1, 1"})
    EXPECT_TRUE(Logged(line, 10)) << line;
}

TEST(MathRandom, RangeTable) {
  // Each expect[i] belongs to rs[i]. For -5..5 the range is 11: 7 % 11 = 7 gives 2, and INT_MAX %
  // 11 = 1 gives -4.
  const int32_t rs[] = {0, 7, INT_MAX};
  struct Case {
    int32_t min, max;
    int32_t expect[3];
  } cases[] = {
      {1, 1, {1, 1, 1}},
      {0, 9, {0, 7, 7}},
      {5, 1, {5, 6, 6}},  // reversed: range -3, so 5 + r % 3
      {0, -1, {0, 0, 0}},  // range 0: min
      {INT_MIN, INT_MAX, {INT_MIN, INT_MIN, INT_MIN}},  // the whole 32 bits: range 0 again
      {0, INT_MAX, {0, 7, INT_MAX}},  // range 2^31 reads as INT_MIN: r % INT_MIN is r
      {-5, 5, {-5, 2, -4}},
  };
  for (const Case& c : cases)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(AdvRandomRange(rs[i], c.min, c.max), c.expect[i]) << c.min << ".." << c.max << " r=" << rs[i];
}

TEST_F(MathTest, SeededRandomCoversItsRange) {
  VelRandomSeed(12345);
  std::set<int32_t> seen;
  for (int i = 0; i < 10000; ++i) {
    const int32_t v = AdvRandomRange(VelRandomEx(), 0, 9);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 9);
    seen.insert(v);
  }
  // With 10000 draws over ten values, a missing one means that the range arithmetic cannot reach
  // it, an end such as 9 for instance.
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(Call("random", {0, 9}) / 10, 0);
}

TEST(MathClamp, BelowLowWinsOverAboveHigh) {
  EXPECT_EQ(AdvClamp(-3, 0, 10), 0);
  EXPECT_EQ(AdvClamp(12, 0, 10), 10);
  EXPECT_EQ(AdvClamp(5, 0, 10), 5);
  EXPECT_EQ(AdvClamp(5, 8, 2), 8);  // a reversed pair: low is tested first
}

}  // namespace
