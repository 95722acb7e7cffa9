// String commands inside an assembled script run headless: a text built with string,
// wsprint and strcat is checked through registers, and hostile formats do not stop the run.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace {

class StringScript : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
  }
  sorvane_test::EngineHarness h;
  int32_t R(int n) { return h.ctx()->script.RegisterFile[n]; }
};

TEST_F(StringScript, BuildsABC123AndReadsItBack) {
  h.Assemble(u8R"(
.text letters "ABC"
    call string(0) -> r1
    call string(0) -> r2
    call wsprint(r1, "%s", letters, 0, 0, 0, 0, 0, 0, 0)
    call wsprint(r2, "%d%x", 12, 3, 0, 0, 0, 0, 0, 0)
    call strcat(r1, "-")
    call strcat(r1, r2)
    call strlen(r1) -> r3
    call get_char(r1, 3, 0) -> r4
    call get_char(r1, 6, 0) -> r5
    call stricmp(r1, "abc-123") -> r6
    call is_string(r1) -> r7
    call strcut(r1, 2) -> r8
    call strlen(r1) -> r10
    ; hostile formats: each prints something and the script goes on
    call wsprint(r2, "%-5s…%d", 1, 2, 3, 4, 5, 6, 7, 8)
    call strlen(r2) -> r11
    call wsprint(r2, "%u n %d", 42, 0, 0, 0, 0, 0, 0, 0)
    call strlen(r2) -> r12
    call wsprint(r2, "%99999d%99999x", 1, 2, 0, 0, 0, 0, 0, 0)
    call strlen(r2) -> r13
    mov r20, 1
)");
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(R(1), 0x10000000);
  EXPECT_EQ(R(2), 0x10000001);
  EXPECT_EQ(R(3), 7);    // "ABC-123"
  EXPECT_EQ(R(4), '-');
  EXPECT_EQ(R(5), '3');
  EXPECT_EQ(R(6), 0);
  EXPECT_EQ(R(7), 1);
  EXPECT_EQ(R(8), 7);    // counted before the cut
  EXPECT_EQ(R(10), 5);   // "ABC-1"
  EXPECT_EQ(R(11), 8);   // "%-5s…%d" as it stands (the … is two bytes)
  EXPECT_EQ(R(12), 7);   // "42 n %d"
  EXPECT_EQ(R(13), 2046);
  EXPECT_EQ(R(20), 1);
  EXPECT_EQ(std::string(h.ctx()->stringVariables.szSlots[0]), "ABC-1");
  EXPECT_EQ(h.ctx()->script.nIntStackCount, 0);
}

}  // namespace
