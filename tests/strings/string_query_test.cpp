// The reading string commands: lengths, single bytes, digits and comparisons, at their edges.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/strings/string_fixture.h"

namespace {

using string_test::kUntouched;
using string_test::Ref;
using string_test::StringCommands;

TEST_F(StringCommands, Lengths) {
  SetSlot(2, "hello");
  EXPECT_EQ(Call("strlen", {Id("t_abcdef")}), 6);
  EXPECT_TRUE(Logged("[6]strlen abcdef", 10));
  EXPECT_EQ(Call("strlen", {Ref(2)}), 5);
  EXPECT_EQ(Call("strlen", {0x1FFFFFFFu}), 0);
  EXPECT_EQ(Call("strlen", {0x0FFFFFFFu}), 0);
  EXPECT_EQ(Call("strlen", {Id("t_empty")}), 0);
  SetSlot(2, std::string(kStringSlotMaxLength, 'z'));
  EXPECT_EQ(Call("strlen", {Ref(2)}), 2046);

  EXPECT_EQ(Call("strlenf", {Id("f_se")}), 5);
  EXPECT_TRUE(Logged("[5]strlenf SE012", 10));
  MakeLongNameFull();
  EXPECT_EQ(Call("strlenf", {Id("f_long")}), 32);
  SetSlot(3, std::string(40, 'q'));
  EXPECT_EQ(Call("strlenf", {Ref(3)}), 31);  // a name from a slot keeps 31 bytes
}

TEST_F(StringCommands, GetStrCharEdges) {
  SetSlot(1, "a\xE9");
  EXPECT_EQ(Call("get_str_char", {Ref(1), 0}), 'a');
  EXPECT_EQ(Call("get_str_char", {Ref(1), 1}), -23);  // 0xE9 sign-extended
  EXPECT_EQ(Call("get_str_char", {Ref(1), 2}), 0);
  EXPECT_EQ(Call("get_str_char", {Id("t_abcdef"), 5}), 'f');
  // A read of 2048 holds 2044 text bytes (0..2043) of a full slot; 2044..2047 lie past it and
  // read 0 without an error.
  SetSlot(1, std::string(kStringSlotMaxLength, 'x'));
  EXPECT_EQ(Call("get_str_char", {Ref(1), 2043}), 'x');
  EXPECT_EQ(Call("get_str_char", {Ref(1), 2044}), 0);
  EXPECT_EQ(Call("get_str_char", {Ref(1), 2045}), 0);
  EXPECT_EQ(Call("get_str_char", {Ref(1), 2047}), 0);

  ExpectError("get_str_char : string position error");
  ExpectError("内部エラー");  // the handler answers 0 for a bad position
  for (uint32_t position : {2048u, 0xFFFFFFFFu, 0x80000000u}) {
    ClearLogs();
    EXPECT_EQ(Call("get_str_char", {Ref(1), position}), -1);
    EXPECT_TRUE(Logged("get_str_char : string position error", 0));
    EXPECT_TRUE(Logged("内部エラー", 0));
  }
}

TEST_F(StringCommands, GetCharEdges) {
  SetSlot(4, "AB");
  EXPECT_EQ(Call("get_char", {Ref(4), 0, 0}), 'A');
  EXPECT_EQ(Call("get_char", {Ref(4), 1, 7}), 'B');  // the mode changes nothing
  EXPECT_EQ(Call("get_char", {Ref(4), 2, 0}), 0);    // the NUL at the length
  EXPECT_EQ(Call("get_char", {0x1FFFFFFFu, 0, 0}), 0);
  SetSlot(5, "あ");
  EXPECT_EQ(Call("get_char", {Ref(5), 0, 0}), static_cast<int32_t>(static_cast<signed char>(0x82)));

  ExpectError("get_char : 文字の位置指定がオーバーしています。");
  ClearLogs();
  EXPECT_EQ(Call("get_char", {Ref(4), 3, 0}), kUntouched);
  EXPECT_TRUE(Logged("get_char : 文字の位置指定がオーバーしています。[3/2]", 0));
  EXPECT_EQ(Call("get_char", {Ref(4), static_cast<uint32_t>(-1), 0}), kUntouched);
  EXPECT_TRUE(Logged("[-1/2]", 0));
  EXPECT_EQ(Call("get_char", {0x1FFFFFFFu, 1, 0}), kUntouched);

  ExpectError("get_char : string型以外の型を指定しました。");
  for (uint32_t value : {Id("t_abcdef"), 0x0FFFFFFFu, 0x10000010u, 0x30000004u}) {
    ClearLogs();
    EXPECT_EQ(Call("get_char", {value, 0, 0}), kUntouched);
    EXPECT_TRUE(Logged("get_char : string型以外の型を指定しました。", 0));
  }
}

TEST_F(StringCommands, StrgetcfDigitsAndEdges) {
  struct Case {
    uint32_t name;
    int32_t position, count, result;
  };
  const Case cases[] = {
      {Id("f_se"), 2, 3, 12},    // "012"
      {Id("f_se"), 1, 2, 0},     // "E0": not all digits
      {Id("f_se"), 0, 0, 'S'},
      {Id("f_se"), 3, 2, 12},
      {Id("f_se"), 4, 1, 2},
      {Id("f_se"), 4, 2, 0},     // the NUL after the name is no digit
      {Id("f_se"), 31, 0, 0},
      {Id("f_se"), 4095, 0, 0},  // the last byte of the area
      {Id("f_se"), 4000, 95, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << ", " << c.count);
    EXPECT_EQ(Call("strgetcf", {c.name, static_cast<uint32_t>(c.position), static_cast<uint32_t>(c.count)}),
              c.result);
  }
  EXPECT_TRUE(Logged("[12]strgetcf SE012, 2, 3", 10));
  EXPECT_FALSE(Logged("strgetcf SE012, 1, 2"));
  SetSlot(6, "x4294967297");  // wraps like any script arithmetic
  EXPECT_EQ(Call("strgetcf", {Ref(6), 1, 10}), 1);
  SetSlot(6, "\xB5");
  EXPECT_EQ(Call("strgetcf", {Ref(6), 0, 0}), -75);

  ExpectError("strgetcf : position");
  for (auto [position, count] : {std::pair{4096, 0}, std::pair{-1, 0}, std::pair{4000, 96}, std::pair{0, -1},
                                 std::pair{INT_MAX, INT_MAX}, std::pair{1, INT_MAX}}) {
    SCOPED_TRACE(testing::Message() << position << ", " << count);
    ClearLogs();
    EXPECT_EQ(Call("strgetcf", {Id("f_se"), static_cast<uint32_t>(position), static_cast<uint32_t>(count)}), 0);
    EXPECT_TRUE(Logged("strgetcf : position", 0));
  }
}

TEST_F(StringCommands, ComparisonsFoldEveryByte) {
  EXPECT_EQ(Call("stricmp", {Id("t_abc"), Id("t_abc_lower")}), 0);
  EXPECT_EQ(Call("stricmp", {Id("t_abc"), Id("t_abd")}), 1);
  EXPECT_EQ(Call("stricmp", {Id("t_abc"), Id("t_abcdef")}), 1);
  EXPECT_EQ(Call("stricmp", {Id("t_empty"), 0x0FFFFFFFu}), 0);
  // 0x83 0x41 and 0x83 0x61 are two different katakana; folding the trail byte makes them equal.
  SetSlot(1, "\x83\x41");
  SetSlot(2, "\x83\x61");
  EXPECT_EQ(Call("stricmp", {Ref(1), Ref(2)}), 0);
  SetSlot(2, "\x83\x42");
  EXPECT_EQ(Call("stricmp", {Ref(1), Ref(2)}), 1);

  SetSlot(3, "e01");
  EXPECT_EQ(Call("strstrf", {Id("f_se"), Ref(3)}), 1);
  EXPECT_EQ(Call("strstrf", {Id("f_se"), 0x0FFFFFFFu}), 1);  // the empty name occurs everywhere
  EXPECT_EQ(Call("strstrf", {0x0FFFFFFFu, 0x1FFFFFFFu}), 1);
  EXPECT_EQ(Call("strstrf", {Id("f_se"), Id("f_cd")}), 0);
  EXPECT_EQ(Call("strstrf", {0x0FFFFFFFu, Id("f_cd")}), 0);
  MakeLongNameFull();  // 32 bytes without a NUL still end where the name ends
  SetSlot(3, "012345");
  EXPECT_EQ(Call("strstrf", {Id("f_long"), Ref(3)}), 1);
}

}  // namespace
