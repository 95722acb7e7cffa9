// The slot commands: rotation, wsprint, copies and appends, substr, strreplace, strslim,
// strcut, and the destination rule every writer shares.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/strings/string_fixture.h"

namespace {

using string_test::kUntouched;
using string_test::Ref;
using string_test::StringCommands;

TEST_F(StringCommands, SeventeenStringsRotateAndZeroTheReusedSlot) {
  std::vector<int32_t> refs;
  for (int k = 0; k < 16; ++k) {
    refs.push_back(Call("string", {0}));
    SetSlot(k, "slot" + std::to_string(k));
  }
  for (int k = 0; k < 16; ++k) EXPECT_EQ(refs[k], static_cast<int32_t>(Ref(k)));
  EXPECT_EQ(Call("string", {0}), static_cast<int32_t>(Ref(0)));  // the 17th: the first again
  EXPECT_EQ(SlotText(0), "");
  EXPECT_EQ(SlotText(1), "slot1");
  EXPECT_EQ(ctx()->stringVariables.nStringIndex, 1u);
  EXPECT_TRUE(Logged("string 0", 10));
  EXPECT_TRUE(Logged("string 15", 10));
}

TEST_F(StringCommands, StringToleratesARestoredIndexOutOfRange) {
  ctx()->stringVariables.nStringIndex = 35;  // read modulo 16
  EXPECT_EQ(Call("string", {0}), static_cast<int32_t>(Ref(3)));
  EXPECT_EQ(ctx()->stringVariables.nStringIndex, 4u);
}

TEST_F(StringCommands, StringAdvanceTable) {
  struct Case {
    uint32_t index;
    int32_t n;
    uint32_t new_index;
    int32_t result;
    int zeroed;  // the slot zeroed, -1 none
  };
  const Case cases[] = {
      {1, -3, 14, 0, -1},
      {14, 5, 3, static_cast<int32_t>(Ref(5)), 5},  // slot n, not the new index
      {2, 15, 1, static_cast<int32_t>(Ref(15)), 15},
      {7, 1, 8, static_cast<int32_t>(Ref(1)), 1},
      {4, 0, 4, 0, -1},
      {3, 16, 3, 0, -1},   // no slot 16: only the index moves
      {3, 100, 7, 0, -1},
      {3, -20, 15, 0, -1},
      {0, INT_MIN, 0, 0, -1},
      {5, INT_MAX, 4, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << ", n " << c.n);
    MarkAllSlots();
    ctx()->stringVariables.nStringIndex = c.index;
    EXPECT_EQ(Call("string_advance", {static_cast<uint32_t>(c.n)}), c.result);
    EXPECT_EQ(ctx()->stringVariables.nStringIndex, c.new_index);
    for (int i = 0; i < kStringSlotCount; ++i) {
      if (i == c.zeroed) {
        for (int k = 0; k < kStringSlotBytes; ++k) ASSERT_EQ(Slot(i)[k], 0);
      } else {
        EXPECT_TRUE(SlotMarked(i)) << "slot " << i;
      }
    }
  }
  EXPECT_TRUE(Logged("string 0", 10));
  EXPECT_TRUE(Logged("string 5", 10));
}

TEST_F(StringCommands, IsStringTestsBit28) {
  const std::pair<uint32_t, int32_t> cases[] = {
      {Ref(3), 1}, {0x1FFFFFFFu, 1}, {0x30000000u, 1}, {0xFFFFFFFFu, 1}, {5, 0}, {0x0FFFFFFFu, 0}, {0, 0}};
  for (auto [value, expected] : cases) EXPECT_EQ(Call("is_string", {value}), expected) << std::hex << value;
}

TEST_F(StringCommands, WsprintTable) {
  SetSlot(2, "ab");
  SetSlot(3, "se012x");
  struct Case {
    const char* format;
    std::vector<uint32_t> values;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"%05d|%x|%s%%%n", {42, 255, Ref(2), 9, 9, 9, 9, 9}, "00042|ff|ab%\r\n"},
      {"%'x%'", {}, "\"x\""},
      {"%3", {7}, "%3"},  // ends inside a conversion: the rest is printed as it stands
      {"a%3", {7}, "a%3"},
      {"%", {7}, "%"},
      {"%X|%08X|%#x|%#X|%#x", {0xBEEF, 0xFFFFFFFFu, 255, 255, 0}, "BEEF|FFFFFFFF|0xff|0XFF|0"},
      {"[%-4d][%4d][%+d][% d][%+d]", {7, 7, 7, 7, static_cast<uint32_t>(-7)}, "[7   ][   7][+7][ 7][-7]"},
      {"%d|%D|%.3d|%.0d|%08.3d", {0x80000000u, 12, 5, 0, 5}, "-2147483648|12|005||     005"},
      {"%hd|%hx|%ld|%lx", {70000, 0x12345678, static_cast<uint32_t>(-1), 0xABCDEF12u}, "4464|5678|-1|abcdef12"},
      {"%c%c|%3c|%-3c|", {'O', 'K', 'x', 'y'}, "OK|  x|y  |"},
      {"%t and %T", {Id("t_abcdef"), Ref(2)}, "abcdef and ab"},
      {"%f|%F|%f", {Id("f_se"), Ref(3), 0x0FFFFFFFu}, "SE012|SE012X|"},
      {"%s|%S", {0x0FFFFFFFu, 0x1FFFFFFFu}, "|"},
      {"値%d個", {3}, "値3個"},
      {"%d%d%d%d%d%d%d%d", {1, 2, 3, 4, 5, 6, 7, 8}, "12345678"},
      {"no conversion", {}, "no conversion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    SetSlot(15, c.format);
    SetSlot(5, "old text");
    Wsprint(Ref(5), Ref(15), c.values);
    EXPECT_EQ(SlotText(5), c.expected);
  }
}

TEST_F(StringCommands, WsprintHostileFormatsStayInsideTheirSlot) {
  ExpectError("more than 8 values");
  struct Case {
    const char* format;
    std::string expected;  // empty: only the length is checked
  };
  // "…" is 0x81 0x63: its trail byte is a 'c' and must not end the conversion.
  const std::vector<Case> cases = {
      {"%-5s…%d", "%-5s…%d"},
      {"%u n %d", "42 n %d"},
      {"%p%d", "%p%d"},
      {"%*d", "%*d"},
      {"%lld|%I64d", "%lld|%I64d"},
      {"%99999d", ""},
      {"%.99999x", ""},
      {"%s%s%s%s%s%s%s%s%s%s", ""},
      {"%n%n%n%n%n%n%n%n%n%n%n%n", ""},
      {"%\x81", "%\x81"},  // a lead byte at the very end
  };
  std::string long_text(kStringSlotMaxLength, 'L');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    MarkAllSlots();
    SetSlot(1, long_text);
    SetSlot(15, c.format);
    std::vector<uint32_t> values = {42};
    if (std::string(c.format).rfind("%s", 0) == 0) values.assign(8, Ref(1));
    Wsprint(Ref(7), Ref(15), values);
    size_t len = strnlen(Slot(7), kStringSlotBytes);
    EXPECT_LE(len, kStringSlotMaxLength);
    EXPECT_EQ(Slot(7)[kStringSlotBytes - 1], 0);
    if (!c.expected.empty()) {
      EXPECT_EQ(SlotText(7), c.expected);
    }
    EXPECT_TRUE(SlotMarked(6));
    EXPECT_TRUE(SlotMarked(8));
  }
  // Eight long values fill the slot exactly to its last text byte.
  MarkAllSlots();
  SetSlot(1, long_text);
  SetSlot(15, "%s%s%s%s%s%s%s%s");
  Wsprint(Ref(7), Ref(15), std::vector<uint32_t>(8, Ref(1)));
  EXPECT_EQ(SlotText(7), long_text);
}

TEST_F(StringCommands, WritersRefuseDestinationsThatAreNoSlot) {
  struct Writer {
    const char* name;
    std::vector<uint32_t> rest;  // arguments after the destination
    bool result_zero;            // strslim and strcut answer 0
  };
  const std::vector<Writer> writers = {
      {"wsprint", {Id("t_abcdef"), 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"strcpy", {Id("t_abcdef"), static_cast<uint32_t>(-1)}, false},
      {"strcpyf", {Id("f_se"), static_cast<uint32_t>(-1)}, false},
      {"strcat", {Id("t_abcdef")}, false},
      {"strcatf", {Id("f_se")}, false},
      {"substr", {Id("t_abcdef"), 0, static_cast<uint32_t>(-1)}, false},
      {"strreplace", {Id("f_cd"), Id("f_se")}, false},
      {"strslim", {}, true},
      {"strcut", {1}, true},
  };
  const uint32_t bad[] = {Id("t_abcdef"), 0x0FFFFFFFu, 0x1FFFFFFFu, 0x10000010u, 0x1000FFFFu, 0x30000001u};
  for (const Writer& w : writers) {
    ExpectError(std::string(w.name) + " : string型以外の型を指定しました。");
    for (uint32_t dest : bad) {
      SCOPED_TRACE(testing::Message() << w.name << " to 0x" << std::hex << dest);
      MarkAllSlots();
      ClearLogs();
      std::vector<uint32_t> args = {dest};
      args.insert(args.end(), w.rest.begin(), w.rest.end());
      int32_t r = Call(w.name, args);
      EXPECT_TRUE(Logged(std::string(w.name) + " : string型以外の型を指定しました。", 0));
      for (int i = 0; i < kStringSlotCount; ++i) EXPECT_TRUE(SlotMarked(i)) << "slot " << i;
      EXPECT_EQ(AdvStringVariableGet(ctx(), 0x1FFFFFFFu)[0], 0);  // the shared empty string
      EXPECT_EQ(r, w.result_zero ? 0 : kUntouched);
    }
  }
}

TEST_F(StringCommands, CopiesAndAppends) {
  SetSlot(1, "HELLOWORLD");
  Call("strcpy", {Ref(1), Id("t_abcdef"), 3});
  EXPECT_EQ(SlotText(1), "abc");
  Call("strcpy", {Ref(1), Id("t_abcdef"), static_cast<uint32_t>(-1)});
  EXPECT_EQ(SlotText(1), "abcdef");
  Call("strcpy", {Ref(1), Id("t_abcdef"), 100});
  EXPECT_EQ(SlotText(1), "abcdef");
  Call("strcpy", {Ref(1), Ref(1), 2});  // from itself
  EXPECT_EQ(SlotText(1), "ab");
  Call("strcat", {Ref(1), Ref(1)});
  EXPECT_EQ(SlotText(1), "abab");
  Call("strcat", {Ref(1), Id("t_abc")});
  EXPECT_EQ(SlotText(1), "ababABC");

  Call("strcpyf", {Ref(2), Id("f_se"), static_cast<uint32_t>(-1)});
  EXPECT_EQ(SlotText(2), "SE012");
  MakeLongNameFull();
  Call("strcpyf", {Ref(2), Id("f_long"), static_cast<uint32_t>(-1)});  // 32 bytes, no NUL in File.dat
  EXPECT_EQ(SlotText(2), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  Call("strcpyf", {Ref(2), Id("f_se"), 2});
  EXPECT_EQ(SlotText(2), "SE");
  Call("strcatf", {Ref(2), Id("f_cd")});
  EXPECT_EQ(SlotText(2), "SECD");

  // A name from a slot is upper-cased; a half-width kana (0xB1) takes the next byte with it.
  const std::pair<std::string, std::string> names[] = {
      {"abc", "ABC"}, {"\xB1" "b", "\xB1" "b"}, {"a\xB1" "bc", "A\xB1" "bC"}, {"http://x", "http://x"},
      {"あa", "あA"}};
  for (const auto& [in, out] : names) {
    SetSlot(3, in);
    Call("strcpyf", {Ref(2), Ref(3), static_cast<uint32_t>(-1)});
    EXPECT_EQ(SlotText(2), out);
  }
}

TEST_F(StringCommands, SubstrTable) {
  struct Case {
    int32_t start, count;
    std::string expected;
  };
  const Case cases[] = {
      {2, 3, "cde"}, {2, -1, "cdef"}, {0, 0, ""}, {0, -1, "abcdef"}, {6, -1, ""}, {10, -1, ""},
      {10, 2, ""},   {2, 100, "cdef"}, {4, INT_MAX, "ef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ", " << c.count);
    SetSlot(4, "previous contents");
    Call("substr", {Ref(4), Id("t_abcdef"), static_cast<uint32_t>(c.start), static_cast<uint32_t>(c.count)});
    EXPECT_EQ(SlotText(4), c.expected);
  }
  // The source is a read of 2048 bytes: a full slot gives its first 2044 bytes.
  SetSlot(5, std::string(kStringSlotMaxLength - 3, 'q') + "xyz");
  Call("substr", {Ref(4), Ref(5), 0, static_cast<uint32_t>(-1)});
  EXPECT_EQ(SlotText(4), std::string(2043, 'q') + "x");
  Call("substr", {Ref(4), Ref(5), 2040, static_cast<uint32_t>(-1)});
  EXPECT_EQ(SlotText(4), "qqqx");
  // A negative start (or a count below -1) reads nothing and writes nothing.
  ExpectError("substr : start");
  for (auto [start, count] : {std::pair{-1, 2}, std::pair{INT_MIN, -1}, std::pair{1, -2}}) {
    SetSlot(4, "kept");
    Call("substr", {Ref(4), Id("t_abcdef"), static_cast<uint32_t>(start), static_cast<uint32_t>(count)});
    EXPECT_EQ(SlotText(4), "kept");
  }
}

TEST_F(StringCommands, StrreplaceTable) {
  struct Case {
    std::string text;
    std::string pattern;      // put into slot 10 (a file-name argument: upper-cased)
    std::string replacement;  // slot 11
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ABCDEF", "CD", "XY", "ABXYEF"},
      {"ABCDEF", "CD", "X", "ABXDEF"},        // the rest is not shifted
      {"ABCDEF", "cd", "xy", "ABXYEF"},       // pattern and replacement upper-cased first
      {"abcdef", "cd", "XY", "abcdef"},       // so a lower-case "cd" is never found
      {"ABCDEF", "ZZ", "XY", "ABCDEF"},       // no match: nothing written
      {"ABCDEF", "EF", "1234", "ABCD1234"},   // runs over the old NUL
      {"ABCDEF", "AB", "", "ABCDEF"},
      {"ABAB", "AB", "X", "XBAB"},            // the first occurrence only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.pattern + " / " + c.replacement);
    SetSlot(9, c.text);
    SetSlot(10, c.pattern);
    SetSlot(11, c.replacement);
    Call("strreplace", {Ref(9), Ref(10), Ref(11)});
    EXPECT_EQ(SlotText(9), c.expected);
  }
  // Names from File.dat work the same.
  SetSlot(9, "ABCDEF");
  Call("strreplace", {Ref(9), Id("f_cd"), Id("f_se")});
  EXPECT_EQ(SlotText(9), "ABSE012");

  // Bytes after the NUL (left by a shorter copy) come back when the replacement crosses it.
  SetSlot(9, std::string("ABC\0XYZ", 7));
  SetSlot(10, "C");
  SetSlot(11, "12");
  Call("strreplace", {Ref(9), Ref(10), Ref(11)});
  EXPECT_EQ(SlotText(9), "AB12XYZ");

  // At the end of a full slot the replacement stops before the slot's last byte.
  MarkAllSlots();
  SetSlot(9, std::string(kStringSlotMaxLength - 1, 'A') + "B");
  SetSlot(10, "B");
  SetSlot(11, "123");
  Call("strreplace", {Ref(9), Ref(10), Ref(11)});
  EXPECT_EQ(SlotText(9), std::string(kStringSlotMaxLength - 1, 'A') + "1");
  EXPECT_TRUE(SlotMarked(8));
}

TEST_F(StringCommands, StrslimRemovesTags) {
  const std::pair<std::string, std::string> cases[] = {
      {"a<b>c<d", "ac"}, {"<ruby>x</ruby>", "x"}, {"plain", "plain"}, {"", ""}, {"<>", ""}, {"a>b", "a>b"}};
  for (const auto& [in, out] : cases) {
    SetSlot(6, in);
    EXPECT_EQ(Call("strslim", {Ref(6)}), 1);
    EXPECT_EQ(SlotText(6), out);
  }
  EXPECT_TRUE(Logged("strslim [a<b>c<d][ac]", 10));
}

TEST_F(StringCommands, StrcutTable) {
  struct Case {
    std::string text;
    int32_t n;
    std::string expected;
    int32_t count;
  };
  const std::string full(kStringSlotMaxLength, 'A');
  const std::vector<Case> cases = {
      {"あいうえ", 2, "あい", 4},
      {"ABCDEFGH", 2, "ABCDE", 8},  // byte 4 is ASCII: 2n + 1 bytes stay
      {"AB", 2, "AB", 2},
      {"", 0, "", 0},
      {"ABC", 0, "A", 3},
      {"Aあ", 1, "A\x82", 2},       // byte 2 is a trail byte >= 0x80: cut at 2n, splitting the character
      {"A\r\nB", 1, "A\r\n", 3},    // CR takes the byte after it
      {full, 1500, full, 2046},     // byte 3000 lies past the string: nothing to cut
      {full, 5000, full, 2046},
      {full, 1000, full.substr(0, 2001), 2046},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.size() << " bytes, n " << c.n);
    SetSlot(12, c.text);
    EXPECT_EQ(Call("strcut", {Ref(12), static_cast<uint32_t>(c.n)}), c.count);
    EXPECT_EQ(SlotText(12), c.expected);
  }
  EXPECT_TRUE(Logged("strcut [ABCDE][2]", 10));

  ExpectError("strcut : -1 out of range");
  SetSlot(12, "ABC");
  EXPECT_EQ(Call("strcut", {Ref(12), static_cast<uint32_t>(-1)}), 3);
  EXPECT_EQ(SlotText(12), "ABC");
}

TEST_F(StringCommands, RepeatedAppendsStopAtTheSlotEnd) {
  MarkAllSlots();
  SetSlot(3, "");
  for (int k = 0; k < 400; ++k) Call("strcat", {Ref(3), Id("t_abcdef")});
  EXPECT_EQ(strnlen(Slot(3), kStringSlotBytes), kStringSlotMaxLength);
  EXPECT_EQ(Slot(3)[kStringSlotBytes - 1], 0);
  EXPECT_EQ(SlotText(3).substr(0, 12), "abcdefabcdef");
  EXPECT_TRUE(SlotMarked(2));
  EXPECT_TRUE(SlotMarked(4));
  for (int k = 0; k < 10; ++k) Call("strcatf", {Ref(3), Id("f_long")});
  EXPECT_EQ(strnlen(Slot(3), kStringSlotBytes), kStringSlotMaxLength);
  // Copying a full slot onto itself and appending it to itself stay full too.
  Call("strcpy", {Ref(3), Ref(3), static_cast<uint32_t>(-1)});
  Call("strcat", {Ref(3), Ref(3)});
  EXPECT_EQ(strnlen(Slot(3), kStringSlotBytes), kStringSlotMaxLength);
  EXPECT_TRUE(SlotMarked(4));
}

}  // namespace
