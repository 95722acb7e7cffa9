// Platform basics: the CP932 codec, bounds-checked byte IO, the atomic file writer.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "tests/support/root_folder_guard.h"
#include "tests/support/vel_fixture.h"

namespace {

struct CodecCase {
  const char* what;
  std::string cp932;
  std::string utf8;
};

TEST(Cp932Codec, RoundTripsEveryCharacterClass) {
  const std::vector<CodecCase> cases = {
      {"ascii", "abc 123\\/", "abc 123\\/"},
      {"half-width kana", "\xB1\xDD", u8"\uFF71\uFF9D"},
      {"kana", "\x83\x4A\x83\x69", u8"カナ"},
      {"kanji with trail 0x5C", "\x95\x5C", u8"表"},
      {"kanji", "\x8A\xBF\x8E\x9A", u8"漢字"},
      {"NEC extension", "\x87\x40", u8"①"},
      {"IBM extension", "\xFA\x5C", u8"纊"},
      {"empty", "", ""},
  };
  for (const CodecCase& c : cases) {
    int replaced = -1;
    EXPECT_EQ(platform::Cp932ToUtf8(c.cp932, &replaced), c.utf8) << c.what;
    EXPECT_EQ(replaced, 0) << c.what;
    EXPECT_EQ(platform::Utf8ToCp932(c.utf8, &replaced), c.cp932) << c.what;
    EXPECT_EQ(replaced, 0) << c.what;
  }
}

TEST(Cp932Codec, InvalidInputIsReplacedNeverPassedOn) {
  int replaced = 0;
  // 0x80 is not a CP932 byte; a lone lead byte at the end is truncated.
  EXPECT_EQ(platform::Cp932ToUtf8("a\x80" "b", &replaced), u8"a\uFFFDb");
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(platform::Cp932ToUtf8("x\x82", &replaced), u8"x\uFFFD");
  EXPECT_EQ(replaced, 1);
  // A character CP932 lacks and malformed UTF-8 both become '?', counted.
  EXPECT_EQ(platform::Utf8ToCp932(u8"a\U0001F600b", &replaced), "a?b");
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(platform::Utf8ToCp932("a\xC3" "b\xFF", &replaced), "a?b?");
  EXPECT_EQ(replaced, 2);
}

TEST(ByteIo, ReaderRefusesToReadPastItsEnd) {
  const uint8_t data[] = {1, 0, 0, 0, 0xFF, 0xFE, 7};
  platform::ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U16(), 0xFEFFu);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.U32(), 0u);  // only 1 byte left: refused, zero, error latched
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Pos(), 6u);
  EXPECT_EQ(r.U8(), 0u);   // latched: later reads fail too
  uint8_t buf[4] = {9, 9, 9, 9};
  EXPECT_FALSE(r.Bytes(buf, 1));
  EXPECT_EQ(buf[0], 0);
  platform::ByteReader big(data, sizeof data);
  EXPECT_EQ(big.Take(SIZE_MAX), nullptr);  // no overflow in the bounds check
  EXPECT_FALSE(big.Ok());
}

TEST(ByteIo, WriterIsLittleEndianAndFixedBuffersAreBounded) {
  platform::ByteWriter w;
  w.U16(0x001A);
  w.U32(0x11223344);
  w.I32(-2);
  EXPECT_EQ(w.Vector(), (std::vector<uint8_t>{0x1A, 0, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF}));
  uint8_t fixed[5] = {};
  platform::ByteWriter f(fixed, sizeof fixed);
  f.U32(0xAABBCCDD);
  EXPECT_TRUE(f.Ok());
  f.U16(1);  // would pass the end
  EXPECT_FALSE(f.Ok());
  EXPECT_EQ(fixed[4], 0);
}

TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporary) {
  std::string dir = sorvane_test::MakeTempDir("atomic");
  std::string path = dir + "/system.dat";
  std::string a = "first version", b = "second";
  ASSERT_TRUE(platform::AtomicFileWrite(path, a.data(), a.size()));
  ASSERT_TRUE(platform::AtomicFileWrite(path, b.data(), b.size()));
  std::vector<uint8_t> got;
  ASSERT_TRUE(platform::FileReadAll(path, &got));
  EXPECT_EQ(std::string(got.begin(), got.end()), b);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  // A folder that cannot be written: failure, nothing left behind.
  std::string ro = dir + "/ro";
  std::filesystem::create_directory(ro);
  chmod(ro.c_str(), 0500);
  if (geteuid() != 0) {
    EXPECT_FALSE(platform::AtomicFileWrite(ro + "/x.dat", a.data(), a.size()));
  }
  EXPECT_FALSE(platform::AtomicFileWrite(dir + "/missing/x.dat", a.data(), a.size()));
  EXPECT_FALSE(platform::FileExists(dir + "/missing/x.dat"));
  EXPECT_TRUE(platform::FolderExists(ro));
  EXPECT_FALSE(platform::FileExists(ro));
  chmod(ro.c_str(), 0700);
}

// The test programs refuse an engine file created in, renamed into or read from "/" (a test
// whose engine has no save folder) and fail the test that did it; nothing stays there.
TEST(RootFolderGuard, AnEngineFileInTheRootFolderFailsTheTestAndIsNotKept) {
  // Only root could create the temporary in "/" whose rename is refused.
  if (::access("/", W_OK) == 0)
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(platform::AtomicFileWrite("/sorvane_guard_probe.dat", "x", 1)),
                            "a test wrote into the root folder: /sorvane_guard_probe.dat");
  EXPECT_FALSE(platform::FileExists("/sorvane_guard_probe.dat"));
  EXPECT_FALSE(platform::FileExists("/sorvane_guard_probe.dat.tmp-" + std::to_string(::getpid())));
  std::vector<uint8_t> bytes;
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(platform::FileReadAll("/save002.dat", &bytes)),
                          "a test read from the root folder: /save002.dat");
  const struct {
    const char* path;
    int flags;
    bool refused;
  } cases[] = {{"/save002.dat", O_RDONLY, true},       {"/hist0000000b.dat", O_RDONLY, true},
               {"/save000.jpg", O_RDONLY, true},       {"/anything", O_WRONLY | O_CREAT, true},
               {"/anything", O_RDWR, true},            {"/etc", O_RDONLY | O_DIRECTORY, false},
               {"/", O_RDONLY, false},                 {"/tmp/s/save002.dat", O_WRONLY | O_CREAT, false},
               {"save002.dat", O_RDONLY, false},       {nullptr, O_RDONLY, false}};
  for (const auto& c : cases)
    EXPECT_EQ(sorvane_test::RootFolderGuardRefuses(c.path, c.flags), c.refused) << (c.path ? c.path : "null");
}

}  // namespace
