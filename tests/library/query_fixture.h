// Platform-query tests: a headless engine (no script needed for most handlers), the machine
// facts from a fake source, and a helper to run a handler with its arguments.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/library/platform_query_commands.h"
#include "engine/script/interpreter.h"
#include "platform/system_info.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace library_test {

// What the fake source answers; each test fills what it needs.
struct FakeMachine {
  std::vector<platform::NetInterface> interfaces;
  std::string meminfo, status;
  platform::DiskFigures disk{};
  bool disk_ok = true;
};
inline FakeMachine* g_fake = nullptr;

inline bool FakeInterfaces(std::vector<platform::NetInterface>* out) {
  *out = g_fake->interfaces;
  return true;
}
inline bool FakeReadText(const char* path, std::string* out) {
  *out = std::string(path) == "/proc/meminfo" ? g_fake->meminfo : g_fake->status;
  return true;
}
inline bool FakeDisk(const std::string&, platform::DiskFigures* out) {
  *out = g_fake->disk;
  return g_fake->disk_ok;
}
inline const platform::SystemInfoSource kFakeSource{FakeInterfaces, FakeReadText, FakeDisk};

class QueryTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    g_fake = &fake;
    platform::SystemInfoSourceSet(&kFakeSource);
    h.Assemble("end\n");
  }
  void TearDown() override {
    platform::SystemInfoSourceSet(nullptr);
    g_fake = nullptr;
    VelFixture::TearDown();
  }
  EngineContext* ctx() { return h.ctx(); }
  // Pushes args (first popped first), runs the handler; the value it left in r1.
  int32_t Call(int (*handler)(EngineContext*), std::initializer_list<int32_t> args = {}) {
    std::vector<int32_t> v(args);
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx(), *it);
    ctx()->script.nResultIndex = 1;
    ctx()->script.RegisterFile[1] = 0x5A5A5A5A;
    EXPECT_EQ(handler(ctx()), 1);
    EXPECT_EQ(ctx()->script.nIntStackCount, 0) << "every argument popped";
    return ctx()->script.RegisterFile[1];
  }
  int32_t& Temp(int i) { return ctx()->script.TempMemory[i]; }

  FakeMachine fake;
  sorvane_test::EngineHarness h;
};

}  // namespace library_test
