// The machine queries of group 0x12 through a fake machine: memory and disk figures split into
// MB words, the network kinds, touch, the display adapters, the fixed Windows version.
#include <cmath>

#include "engine/startup/startup_globals.h"
#include "tests/library/query_fixture.h"

namespace library_test {
namespace {

// Sets up a machine, calls one command handler through Call and checks the word it returns, its
// trace, or the high word it leaves in temp memory. Memory, disk and network figures come from the
// fields of fake, while touch devices and monitors are set through the headless controls. Passing
// nullptr to SystemInfoSourceSet makes a test read the real machine instead. Such tests can only
// check bounds, because the figures vary.
constexpr uint64_t kGiB = uint64_t(1) << 30;

// Builds text in the layout of Linux's /proc/meminfo, with sizes in kB. MemFree is fixed at 1000
// kB, less than one MB, so code that read it in place of MemAvailable would give 0 and fail.
std::string MemInfo(uint64_t total_kb, uint64_t avail_kb, uint64_t swap_total_kb = 0, uint64_t swap_free_kb = 0) {
  return "MemTotal:       " + std::to_string(total_kb) + " kB\nMemFree:          1000 kB\nMemAvailable:   " +
         std::to_string(avail_kb) + " kB\nSwapTotal:      " + std::to_string(swap_total_kb) +
         " kB\nSwapFree:       " + std::to_string(swap_free_kb) + " kB\n";
}

TEST_F(QueryTest, MemoryStatusGivesMegabytesAndTheHighWord) {
  fake.meminfo = MemInfo(8 * 1024 * 1024, 6 * 1024 * 1024, 2 * 1024 * 1024, 1024 * 1024);
  // 204800 kB is 200 MB, the amount that selector 6 takes off the address space. VmPeak differs,
  // so reading the wrong line would show.
  fake.status = "Name:\tsorvane\nVmPeak:\t  300000 kB\nVmSize:\t  204800 kB\n";
  // A nonzero start proves that the 0 found afterwards was really written.
  Temp(100) = 77;
  EXPECT_EQ(Call(AdvCmdGetMemoryStatus, {1, 100}), 8192);
  EXPECT_EQ(Temp(100), 0) << "the high word of 8192 MB";
  struct Case {
    int32_t selector;
    int32_t mb;
  };
  // With 8 GB of memory, 6 GB available, 2 GB of swap and 1 GB of it free, selector 3 adds 8192 +
  // 2048 = 10240 and selector 4 adds 6144 + 1024 = 7168. For selector 0, 2 of 8 GB in use is 25,
  // and 25 >> 20 is 0. Selectors outside the range give 0.
  const Case cases[] = {
      {0, 0},  // 25 %, which the shift makes 0
      {2, 6144}, {3, 10240}, {4, 7168},
      {5, static_cast<int32_t>((uint64_t(1) << 47) >> 20)},
      {6, static_cast<int32_t>(((uint64_t(1) << 47) - 200 * 1024 * 1024) >> 20)},
      {7, 0}, {8, 0}, {-1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(AdvCmdGetMemoryStatus, {c.selector, -1}), c.mb) << c.selector;
  EXPECT_EQ(Temp(100), 0) << "-1 writes nothing";
}

TEST_F(QueryTest, AFigureBeyond32BitsOfMegabytesSplitsIntoTwoWords) {
  // 2^52 bytes = 2^32 MB: low word 0, high word 1.
  fake.meminfo = "MemTotal: " + std::to_string((uint64_t(1) << 52) / 1024) + " kB\n";
  EXPECT_EQ(Call(AdvCmdGetMemoryStatus, {1, 7}), 0);
  EXPECT_EQ(Temp(7), 1);
  // Five MB more puts 5 in the low word and leaves the high word at 1.
  fake.meminfo = "MemTotal: " + std::to_string(((uint64_t(1) << 52) + (uint64_t(5) << 20)) / 1024) + " kB\n";
  EXPECT_EQ(Call(AdvCmdGetMemoryStatus, {1, 7}), 5);
  EXPECT_EQ(Temp(7), 1);
}

TEST_F(QueryTest, AHighDestinationOutsideTempMemoryIsRefused) {
  fake.meminfo = MemInfo(8 * 1024 * 1024, 0);
  fake.disk = {kGiB, kGiB, kGiB};
  ExpectError("get_memory_status : variable 5000 outside 0..4095");
  // The index is -2 because -1 is the value that asks for no high word and raises no error.
  ExpectError("get_disk_space : variable -2 outside 0..4095");
  // The whole of temp memory is compared afterwards, so a stray write at some other index would be
  // caught too.
  const std::vector<int32_t> before(ctx()->script.TempMemory, ctx()->script.TempMemory + kTempMemoryWords);
  EXPECT_EQ(Call(AdvCmdGetMemoryStatus, {1, 5000}), 8192) << "the result still comes";
  EXPECT_EQ(Call(AdvCmdGetDiskSpace, {0, -2}), 1024);
  EXPECT_TRUE(Logged("get_memory_status : variable 5000", 0));
  EXPECT_TRUE(Logged("get_disk_space : variable -2", 0));
  EXPECT_EQ(std::vector<int32_t>(ctx()->script.TempMemory, ctx()->script.TempMemory + kTempMemoryWords), before);
}

TEST_F(QueryTest, DiskSpaceReadsTheSaveFolderVolume) {
  // Selectors 0, 1 and 2 return these three figures in this order. They differ so that a mix-up
  // shows: 2^40 bytes are 1048576 MB, and 5 * 2^39 bytes are 5 * 524288 MB.
  fake.disk = {uint64_t(1) << 40, uint64_t(3) << 40, uint64_t(5) << 39};
  Temp(3) = 99;
  EXPECT_EQ(Call(AdvCmdGetDiskSpace, {0, 3}), 1048576);
  EXPECT_EQ(Temp(3), 0);
  EXPECT_EQ(Call(AdvCmdGetDiskSpace, {1, -1}), 3 * 1048576);
  EXPECT_EQ(Call(AdvCmdGetDiskSpace, {2, -1}), 5 * 524288);
  EXPECT_EQ(Call(AdvCmdGetDiskSpace, {3, -1}), 0);
  fake.disk_ok = false;
  EXPECT_EQ(Call(AdvCmdGetDiskSpace, {0, 3}), 0) << "a folder that cannot be asked has no space";
  EXPECT_EQ(Temp(3), 0);
}

TEST_F(QueryTest, TheRealSaveFolderVolumeAnswers) {
  platform::SystemInfoSourceSet(nullptr);
  // SaveFolderPath is a global buffer, so it is copied here and put back at the end for the tests
  // that follow. The check between is an EXPECT, which lets the restore run even when it fails.
  char saved[kAdvPathMax];
  AdvStrCopy(saved, kAdvPathMax, SaveFolderPath);
  AdvStrCopy(SaveFolderPath, kAdvPathMax, sorvane_test::MakeTempDir("disk").c_str());
  EXPECT_GT(Call(AdvCmdGetDiskSpace, {1, -1}), 0);
  AdvStrCopy(SaveFolderPath, kAdvPathMax, saved);
}

TEST_F(QueryTest, OsVersionIsTheFixedWindowsTable) {
  // The index is the selector, and a selector of -1 gives 0.
  const int32_t want[] = {6, 2, 9200, 2, 0, 0, 0x100, 1, 0x30, 0};
  for (int32_t s = 0; s <= 9; ++s) EXPECT_EQ(Call(AdvCmdGetOsVersion, {s}), want[s]) << s;
  EXPECT_EQ(Call(AdvCmdGetOsVersion, {-1}), 0);
}

TEST_F(QueryTest, NetworkKindsAndTheirTraces) {
  using platform::NetInterface;
  // In these rows the fourth flag is true only for lo, and the fifth is false only in the row
  // without an address.
  const NetInterface lo{"lo", true, true, true, true};
  struct Case {
    const char* name;
    std::vector<NetInterface> list;
    int32_t result;
    const char* trace;
  };
  // wwan0 and eth0 alive together return 0, the same as no network, so the trace is what tells the
  // two apart.
  const Case cases[] = {
      {"loopback only", {lo}, 0, "is_network Network is not alive."},
      {"eth0 up with an address", {lo, {"eth0", true, true, false, true}}, 1, "is_network NETWORK_ALIVE_LAN"},
      {"eth0 down", {lo, {"eth0", false, false, false, true}}, 0, "is_network Network is not alive."},
      {"ppp0", {{"ppp0", true, true, false, true}}, 2, "is_network NETWORK_ALIVE_WAN"},
      {"wwan0 and eth0", {{"wwan0", true, true, false, true}, {"eth0", true, true, false, true}}, 0,
       "is_network Function succeeded, but dwFlags is unknown value."},
      {"no address", {{"eth0", true, true, false, false}}, 0, "is_network Network is not alive."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.interfaces = c.list;
    // Several rows expect the same trace, so a line left from the row before would hide a missing
    // one.
    ClearLogs();
    EXPECT_EQ(Call(AdvCmdIsNetwork), c.result);
    EXPECT_TRUE(Logged(c.trace, 10));
  }
}

TEST_F(QueryTest, TouchNeedsADeviceAndTheSwitch) {
  VelHeadlessSetTouchDevices(0);
  EXPECT_EQ(Call(AdvCmdIsTouch), 0);
  EXPECT_TRUE(Logged("is_touch Touch is not alive.", 10));
  VelHeadlessSetTouchDevices(1);
  EXPECT_EQ(Call(AdvCmdIsTouch), 1) << "on by default";
  // The device is still there; the switch alone brings the answer to 0, and a nonzero value such
  // as 5 turns it on again.
  Call(AdvCmdTouchEnable, {0});
  EXPECT_EQ(VelTouchEnableIs(), 0);
  EXPECT_EQ(Call(AdvCmdIsTouch), 0);
  Call(AdvCmdTouchEnable, {5});
  EXPECT_EQ(Call(AdvCmdIsTouch), 1);
  // The mode is only kept.
  EXPECT_EQ(Call(AdvCmdIsTouchMode), 0);
  // Any sign will do: -3 is reported back as 1.
  Call(AdvCmdTouchMode, {-3});
  EXPECT_EQ(Call(AdvCmdIsTouchMode), 1);
  Call(AdvCmdTouchMode, {0});
  EXPECT_EQ(Call(AdvCmdIsTouchMode), 0);
  VelHeadlessSetTouchDevices(0);
  Call(AdvCmdSetPow, {0x1234});
  EXPECT_EQ(VelHeadlessPow(), 0x34) << "the low byte";
}

TEST_F(QueryTest, AdapterInfoComesFromTheMonitors) {
  // The rectangles hold left, top, right and bottom, so the second monitor is 3200 - 1280 = 1920
  // wide.
  const VelRect two[] = {{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}};
  VelHeadlessSetMonitors(two, 2);
  struct Case {
    int32_t selector, adapter, result;
  };
  // Selector 0 counts the monitors and ignores the adapter, so adapter 7 still gives 2. For the
  // sizes, an adapter of -1 or one past the last gives 0.
  const Case cases[] = {{0, 0, 2}, {0, 7, 2},   {1, 0, 1280}, {2, 0, 1024}, {3, 0, 60}, {1, 1, 1920},
                        {2, 1, 1080}, {1, 2, 0}, {2, -1, 0},  {4, 0, 0},    {-1, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(Call(AdvCmdGetAdapterInfo, {c.selector, c.adapter}), c.result) << c.selector << "," << c.adapter;
  VelHeadlessSetMonitors(nullptr, 0);
  EXPECT_EQ(Call(AdvCmdGetAdapterInfo, {1, 0}), 1920) << "the headless default";
  EXPECT_EQ(Call(AdvCmdGetAdapterInfo, {2, 0}), 1080);
}

TEST_F(QueryTest, The3dWordsAndTextureMemory) {
  EXPECT_EQ(Call(AdvCmdIs3d), 1);
  EXPECT_EQ(Call(AdvCmdGet3dParamA), 0);
  EXPECT_EQ(Call(AdvCmdGet3dParamB), 0);
  EXPECT_EQ(Call(AdvCmdGet3dFlag), 0);
  // VEL reads the real /proc/meminfo; the figure moves a little between two reads.
  platform::SystemInfoSourceSet(nullptr);
  platform::MemoryFigures m{};
  ASSERT_TRUE(platform::MemoryStatusRead(&m));
  // Widened to 64 bits so that the subtraction below cannot overflow. The second figure is in
  // bytes, and >> 20 turns it into MB.
  const int64_t mb = Call(AdvCmdGetTextureMemory);
  EXPECT_GT(mb, 0);
  EXPECT_LT(std::llabs(mb - static_cast<int64_t>(m.qwAvailable >> 20)), 512);
}

}  // namespace
}  // namespace library_test
