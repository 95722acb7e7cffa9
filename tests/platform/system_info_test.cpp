// The /proc parsers behind the memory queries, and the real readers answering at all.
#include <gtest/gtest.h>

#include "platform/system_info.h"

namespace {

// Feeds made-up /proc texts to MemoryStatus, which takes the meminfo text first and the process
// status text second, and compares the byte figures. Only a missing or unreadable MemTotal makes
// it fail. The last test asks the running system, so it checks relations and ranges instead of
// exact numbers.
TEST(SystemInfo, MemoryStatusReadsKilobyteLines) {
  platform::MemoryFigures m{};
  ASSERT_TRUE(platform::MemoryStatus("MemTotal:       16318464 kB\nMemFree: 1 kB\nMemAvailable:    8159232 kB\n"
                                     "Buffers: 5 kB\nSwapCached: 9 kB\nSwapTotal:  2097148 kB\nSwapFree: 2097000 kB\n",
                                     "Name:\tx\nVmSize:\t  123456 kB\nVmRSS:\t 100 kB\n", &m));
  EXPECT_EQ(m.qwTotal, 16318464ull * 1024);
  EXPECT_EQ(m.qwAvailable, 8159232ull * 1024);
  EXPECT_EQ(m.qwSwapTotal, 2097148ull * 1024);
  EXPECT_EQ(m.qwSwapFree, 2097000ull * 1024) << "SwapCached is another key";
  EXPECT_EQ(m.qwVmSize, 123456ull * 1024);
}

TEST(SystemInfo, MemoryStatusWithoutMemTotalFailsAndMissingKeysStayZero) {
  platform::MemoryFigures m{};
  EXPECT_FALSE(platform::MemoryStatus("MemFree: 5 kB\n", "", &m));
  EXPECT_FALSE(platform::MemoryStatus("MemTotal: kB\n", "", &m)) << "no number";
  EXPECT_FALSE(platform::MemoryStatus("", "", &m));
  // A VmSize key without a number is tolerated and gives 0, while the same gap in MemTotal fails
  // the call.
  ASSERT_TRUE(platform::MemoryStatus("MemTotal: 1024 kB", "VmSize:", &m)) << "no final line break";
  EXPECT_EQ(m.qwTotal, 1024ull * 1024);
  EXPECT_EQ(m.qwAvailable, 0u);
  EXPECT_EQ(m.qwVmSize, 0u);
  // A figure too large for 64 bits saturates instead of wrapping to a small one.
  ASSERT_TRUE(platform::MemoryStatus("MemTotal: 99999999999999999999999 kB\n", "", &m));
  // The figure is about 10^23, and 64 bits end near 1.8 * 10^19.
  EXPECT_EQ(m.qwTotal, UINT64_MAX);
}

TEST(SystemInfo, TheSystemAnswers) {
  platform::MemoryFigures m{};
  ASSERT_TRUE(platform::MemoryStatusRead(&m));
  EXPECT_GT(m.qwTotal, 0u);
  EXPECT_GT(m.qwVmSize, 0u);
  platform::DiskFigures d{};
  ASSERT_TRUE(platform::DiskSpace("/", &d));
  EXPECT_GE(d.qwTotal, d.qwFree);
  // Available may be less than free, since a file system can reserve blocks for root.
  EXPECT_GE(d.qwFree, d.qwAvailable);
  EXPECT_FALSE(platform::DiskSpace("/no/such/folder/anywhere", &d));
  // d still held the figures of "/" before this call, so the zero shows that a failure clears
  // them.
  EXPECT_EQ(d.qwTotal, 0u);
  const int net = platform::NetworkAlive();
  EXPECT_GE(net, 0);
  EXPECT_LE(net, 3);
}

}  // namespace
