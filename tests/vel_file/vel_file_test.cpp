// The file family: search locations, loose files and .pac archives, CP932 names, handles.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <vel/file.h>
#include "platform/cp932.h"
#include "platform/native_path.h"
#include "tests/support/vel_fixture.h"
#include "tests/support/zip_builder.h"
#include "vel/file/file_control.h"

namespace {

namespace fs = std::filesystem;
using sorvane_test::VelFixture;
using vel_file_test::BuildZip;
using vel_file_test::WriteFile;
using vel_file_test::ZipItem;

class VelFile : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    dir_ = sorvane_test::MakeTempDir("vel_file");
    fs::create_directories(dir_ + "/data");
    VelFileSetProgramFolder(dir_.c_str());
  }
  void TearDown() override {
    VelFileSetProgramFolder(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    VelFixture::TearDown();
  }

  // The whole file through a handle, or nullopt when it does not open.
  std::optional<std::string> Read(const char* name, VelFileEntry* entry_out = nullptr) {
    VelFileEntry e{};
    int h = VelFileCreate(name, &e);
    if (h < 0) return std::nullopt;
    std::string s(e.dwSize, '\0');
    int n = VelFileRead(h, s.data(), static_cast<int>(s.size()));
    EXPECT_EQ(n, static_cast<int>(e.dwSize)) << name;
    EXPECT_EQ(VelFileRead(h, s.data(), 1), 0) << "read past the end of " << name;
    EXPECT_EQ(VelFileClose(h), 0);
    if (entry_out) *entry_out = e;
    return s;
  }

  std::string dir_;
};

std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

TEST_F(VelFile, LooseDataFolderShadowsArchiveEntries) {
  WriteFile(dir_ + "/data/A.TXT", "loose");
  WriteFile(dir_ + "/bg.pac", BuildZip({{"a.txt", "packed"}, {"b.txt", "only packed"}}));
  ASSERT_EQ(VelSystemPathSet("data"), 1);
  ASSERT_EQ(VelSystemPathSet("bg"), 1);
  EXPECT_EQ(Read("a.txt"), "loose");
  VelFileEntry e{};
  EXPECT_EQ(Read("B.TXT", &e), "only packed");
  EXPECT_GT(e.dwOffset, 0u) << "a stored entry is read in place";
  EXPECT_EQ(e.dwSize, 11u);

  // Without the data folder the archive's copy is found.
  VelSystemPathClear();
  ASSERT_EQ(VelSystemPathSet("BG"), 1);
  EXPECT_EQ(Read("A.TXT"), "packed");
  // Setting a location twice keeps one.
  ASSERT_EQ(VelSystemPathSet("bg"), 1);
  // The loose file wins whenever the data folder was set: after one archive or several.
  WriteFile(dir_ + "/ev.pac", BuildZip({{"a.txt", "packed in ev"}, {"c.txt", "ev only"}}));
  ASSERT_EQ(VelSystemPathSet("ev"), 1);
  ASSERT_EQ(VelSystemPathSet("data"), 1);
  EXPECT_EQ(Read("A.TXT"), "loose") << "data was set after bg and ev";
  EXPECT_EQ(Read("c.txt"), "ev only");
  // Between archives, the first one set still wins.
  fs::remove(dir_ + "/data/A.TXT");
  EXPECT_EQ(Read("a.txt"), "packed");
}

// Upper-cased CP932 names find their files, and a kanji whose second byte is 0x5C ('\\')
// is never split as a separator: loose, in an archive with CP932 names, and with UTF-8 names.
TEST_F(VelFile, Cp932NamesMatchCaseInsensitivelyAndKeepTrailBytes) {
  fs::create_directories(dir_ + u8"/data/ソース");
  WriteFile(dir_ + u8"/data/表.png", "hyou");
  WriteFile(dir_ + u8"/data/ソース/ab.txt", "so-su");
  WriteFile(dir_ + u8"/data/Ｂb.txt", "fullwidth");
  WriteFile(dir_ + "/sjis.pac", BuildZip({{"pk/表.png", "packed hyou"}, {"ソ.dat", "packed so"}}));
  WriteFile(dir_ + "/utf.pac", BuildZip({{u8"u/表示.txt", "utf hyouji", false, true}}));
  ASSERT_EQ(VelSystemPathSet("data"), 1);
  ASSERT_EQ(VelSystemPathSet("sjis"), 1);
  ASSERT_EQ(VelSystemPathSet("utf"), 1);
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"表.PNG", "hyou"},
      {"表.png", "hyou"},
      {"ソース\\AB.TXT", "so-su"},
      {"ソース/ab.TXT", "so-su"},
      {"ＢB.TXT", "fullwidth"},
      {"PK\\表.PNG", "packed hyou"},
      {"pk/表.png", "packed hyou"},
      {"ソ.DAT", "packed so"},
      {"U\\表示.TXT", "utf hyouji"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.name), std::string(c.want)) << c.name;
  // The fullwidth Ｂ (0x82 0x61) is one character: its trail byte is no 'a' to fold.
  EXPECT_EQ(Read("Ｂb.txt"), std::string("fullwidth"));
  EXPECT_EQ(Read("\x82\x41" "B.TXT"), std::nullopt);
  EXPECT_EQ(Read("\x95"), std::nullopt) << "a lone lead byte";
}

TEST_F(VelFile, TwoThreadsReadEntriesOfOneArchiveInterleaved) {
  const std::string one = Pattern(300000, 1), two = Pattern(200000, 2), three = Pattern(150000, 3);
  WriteFile(dir_ + "/voice.pac", BuildZip({{"one.ogg", one}, {"two.ogg", two}, {"three.ogg", three, true}}));
  ASSERT_EQ(VelSystemPathSet("voice"), 1);
  auto worker = [](const char* name, const std::string* want, int* bad) {
    for (int round = 0; round < 20; ++round) {
      int h = VelFileCreate(name, nullptr);
      if (h < 0) {
        ++*bad;
        continue;
      }
      std::string got;
      char buf[777];
      int n;
      while ((n = VelFileRead(h, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
      if (got != *want) ++*bad;
      // Seek back into the middle and read again.
      uint32_t at = static_cast<uint32_t>(want->size() / 3 + round);
      if (VelFileSeek(h, at) != 0 || VelFileRead(h, buf, 100) != 100 || want->compare(at, 100, buf, 100) != 0) ++*bad;
      VelFileClose(h);
    }
  };
  int bad1 = 0, bad2 = 0, bad3 = 0, bad4 = 0;
  std::thread t1(worker, "ONE.OGG", &one, &bad1);
  std::thread t2(worker, "two.ogg", &two, &bad2);
  std::thread t3(worker, "THREE.ogg", &three, &bad3);
  std::thread t4(worker, "one.ogg", &one, &bad4);
  t1.join();
  t2.join();
  t3.join();
  t4.join();
  EXPECT_EQ(bad1 + bad2 + bad3 + bad4, 0);
}

TEST_F(VelFile, DeflatedEntriesAreInflatedOnOpen) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  WriteFile(dir_ + "/csv.pac", BuildZip({{"list.csv", text, true}, {"empty.txt", "", true}}));
  ASSERT_EQ(VelSystemPathSet("csv"), 1);
  VelFileEntry e{};
  int h = VelFileCreate("LIST.CSV", &e);
  ASSERT_GE(h, 0);
  EXPECT_EQ(e.dwOffset, 0u);
  EXPECT_EQ(e.dwSize, text.size());
  EXPECT_EQ(VelFileSize(h), static_cast<int64_t>(text.size()));
  ASSERT_EQ(VelFileSeek(h, 5), 0);
  char buf[4];
  ASSERT_EQ(VelFileRead(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0\nli");
  EXPECT_EQ(VelFileTell(h), 9);
  ASSERT_EQ(VelFileSeek(h, static_cast<uint32_t>(text.size()) + 10), 0);
  EXPECT_EQ(VelFileRead(h, buf, 4), 0);
  VelFileClose(h);
  EXPECT_EQ(Read("empty.txt"), std::string());
}

TEST_F(VelFile, DamagedDeflatedEntryFailsToOpen) {
  std::string zip = BuildZip({{"bad.txt", std::string(5000, 'x'), true}, {"good.txt", "fine"}});
  // Flip a byte of the first entry's compressed data (after its 30-byte header and name).
  zip[30 + 7 + 3] ^= 0x55;
  WriteFile(dir_ + "/d.pac", zip);
  ExpectError("bad.txt");
  ASSERT_EQ(VelSystemPathSet("d"), 1);
  EXPECT_EQ(VelFileCreate("bad.txt", nullptr), -1);
  EXPECT_TRUE(Logged("bad.txt", 0));
  EXPECT_EQ(Read("good.txt"), std::string("fine"));
}

TEST_F(VelFile, TruncatedOrGarbageArchivesAreRefused) {
  const std::string good = BuildZip({{"a.txt", "aaaa"}, {"b.txt", std::string(3000, 'b'), true}});
  std::string huge_count = good;
  for (size_t at : {8, 10}) {  // entries on this disk and in all: 0x7FFF
    huge_count[good.size() - 22 + at] = '\xFF';
    huge_count[good.size() - 22 + at + 1] = '\x7F';
  }
  std::string dir_outside = good;
  dir_outside[good.size() - 22 + 16] = '\xF0';  // central directory offset past the end
  std::string bad_local = good;
  bad_local[0] = 'X';  // a.txt's local header is gone; b.txt still opens
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"garbage", Pattern(5000, 9)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"last byte cut", good.substr(0, good.size() - 1)},
      {"end record only", good.substr(good.size() - 22)},
      {"entry count too large", huge_count},
      {"directory outside", dir_outside},
  };
  ExpectError("refused");
  for (const Case& c : cases) {
    VelSystemPathClear();
    ClearLogs();
    WriteFile(dir_ + "/t.pac", c.bytes);
    EXPECT_EQ(VelSystemPathSet("t"), 0) << c.what;
    EXPECT_TRUE(Logged("t.pac refused", 0)) << c.what;
    EXPECT_EQ(VelFileCreate("a.txt", nullptr), -1) << c.what;
  }
  VelSystemPathClear();
  WriteFile(dir_ + "/t.pac", bad_local);
  ExpectError("a.txt");
  ASSERT_EQ(VelSystemPathSet("t"), 1);
  EXPECT_EQ(VelFileCreate("a.txt", nullptr), -1);
  EXPECT_EQ(Read("b.txt"), std::string(3000, 'b'));
}

// Sets the sizes an entry claims, in its local header and its central directory record.
void SetClaimedSize(std::string* zip, const std::string& name, uint32_t size) {
  auto put = [&](size_t at) {
    for (int i = 0; i < 4; ++i) (*zip)[at + i] = static_cast<char>(size >> (8 * i));
  };
  size_t local = zip->find("PK\x03\x04");
  while (local != std::string::npos && zip->compare(local + 30, name.size(), name) != 0)
    local = zip->find("PK\x03\x04", local + 4);
  size_t central = zip->find("PK\x01\x02");
  while (central != std::string::npos && zip->compare(central + 46, name.size(), name) != 0)
    central = zip->find("PK\x01\x02", central + 4);
  ASSERT_NE(local, std::string::npos);
  ASSERT_NE(central, std::string::npos);
  put(local + 22);
  put(central + 24);
}

// A deflated entry's size is only a claim: one its data cannot reach is refused before any
// buffer is made for it, one it can reach but does not match fails after the stream ends,
// and the other entries of the archive still open.
TEST_F(VelFile, DeflatedEntriesWhoseSizeLiesAreRefused) {
  const std::string text(3000, 't');
  struct Case {
    const char* what;
    uint32_t claim;
    const char* error;
  } cases[] = {
      {"a gigabyte from a few bytes", 0x3FFFFFFFu, "claims more than its data can hold"},
      {"just past what deflate can reach", 0, "claims more than its data can hold"},
      {"more than the stream gives, within reach", 10000, "does not match its size"},
      {"less than the stream gives", 2999, "does not match its size"},
  };
  for (const Case& c : cases) {
    VelSystemPathClear();
    ClearLogs();
    std::string zip = BuildZip({{"lie.txt", text, true}, {"ok.txt", "fine", true}});
    uint32_t claim = c.claim;
    if (claim == 0) {
      size_t packed = vel_file_test::Deflate(text).size();
      claim = static_cast<uint32_t>(packed * 1032 + 1025);
    }
    SetClaimedSize(&zip, "lie.txt", claim);
    WriteFile(dir_ + "/lie.pac", zip);
    ExpectError(c.error);
    ASSERT_EQ(VelSystemPathSet("lie"), 1) << c.what;
    EXPECT_EQ(VelFileCreate("lie.txt", nullptr), -1) << c.what;
    EXPECT_TRUE(Logged(std::string("lie.txt: deflated entry ") + c.error, 0)) << c.what;
    EXPECT_EQ(Read("ok.txt"), std::string("fine")) << c.what;
  }
}

// The fuzz entry reads what the mount reads: every intact entry counts, a refused archive -1.
TEST_F(VelFile, PacProbeCountsIntactEntries) {
  std::string zip = BuildZip({{"a", "1"}, {"b", std::string(900, 'b'), true}, {"c/", ""}, {"d", "4"}});
  EXPECT_EQ(VelFilePacProbe(zip.data(), zip.size()), 3);
  std::string empties = BuildZip({{"stored", ""}, {"deflated", "", true}});
  EXPECT_EQ(VelFilePacProbe(empties.data(), empties.size()), 2) << "empty entries are intact";
  zip[0] = 0;  // "a" loses its local header
  EXPECT_EQ(VelFilePacProbe(zip.data(), zip.size()), 2);
  EXPECT_EQ(VelFilePacProbe(zip.data(), zip.size() - 1), -1);
  EXPECT_EQ(VelFilePacProbe(nullptr, 0), -1);
}

TEST_F(VelFile, MissingFilesAndBadHandlesFailHarmlessly) {
  ASSERT_EQ(VelSystemPathSet("data"), 1);
  VelFileEntry e{1, 2, 3};
  EXPECT_EQ(VelFileCreate("nothing.dat", &e), -1);
  EXPECT_EQ(e.dwSize, 0u);
  EXPECT_EQ(VelFileCreate("", nullptr), -1);
  EXPECT_EQ(VelFileCreate(nullptr, nullptr), -1);
  // A folder is no file.
  fs::create_directories(dir_ + "/data/system.dat");
  EXPECT_EQ(VelFileCreate("system.dat", nullptr), -1);
  // A missing archive is a warning, not an error.
  EXPECT_EQ(VelSystemPathSet("absent"), 0);
  EXPECT_TRUE(Logged("absent.pac not found", 16));

  WriteFile(dir_ + "/data/x.bin", "xyz");
  int h = VelFileCreate("X.BIN", nullptr);
  ASSERT_GE(h, 0);
  EXPECT_EQ(VelFileClose(h), 0);
  char buf[4];
  EXPECT_EQ(VelFileRead(h, buf, 3), -1);
  EXPECT_EQ(VelFileSeek(h, 0), -1);
  EXPECT_EQ(VelFileTell(h), -1);
  EXPECT_EQ(VelFileSize(h), -1);
  EXPECT_EQ(VelFileClose(h), -1);
  EXPECT_EQ(VelFileClose(-1), -1);
  EXPECT_EQ(VelFileRead(12345678, buf, 1), -1);
  // A later open never gets the closed handle back.
  int h2 = VelFileCreate("x.bin", nullptr);
  EXPECT_NE(h2, h);
  EXPECT_EQ(VelFileRead(h2, buf, -1), -1);
  VelFileClose(h2);
}

TEST_F(VelFile, Zip64ArchivesAreRead) {
  const std::string big = Pattern(70000, 4);
  WriteFile(dir_ + "/z64.pac", BuildZip({{"s.bin", big}, {"d.bin", big, true}, {"t.txt", "tail"}}, true));
  ASSERT_EQ(VelSystemPathSet("z64"), 1);
  EXPECT_EQ(Read("S.BIN"), big);
  EXPECT_EQ(Read("D.BIN"), big);
  EXPECT_EQ(Read("T.TXT"), std::string("tail"));
}

// Archives from the standard tools: Python's zipfile (UTF-8 flag on non-ASCII names) and
// Info-ZIP zip (UTF-8 names without the flag), stored and deflated.
TEST_F(VelFile, ArchivesFromStandardToolsAreRead) {
  bool any = false;
  if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0) {
    std::string cmd = "cd '" + dir_ + "' && python3 -c \"import zipfile\n"
                      "z = zipfile.ZipFile('py.pac', 'w')\n"
                      "z.writestr('Stored.txt', 'stored text', zipfile.ZIP_STORED)\n"
                      "z.writestr('bg/deflated.txt', 'deflated ' * 100, zipfile.ZIP_DEFLATED)\n"
                      "z.writestr('\\u8868.txt', 'kanji', zipfile.ZIP_DEFLATED)\n"
                      "z.writestr('zeros.bin', bytes(4000000), zipfile.ZIP_DEFLATED, 9)\n"
                      "z.close()\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(VelSystemPathSet("py"), 1);
    EXPECT_EQ(Read("STORED.TXT"), std::string("stored text"));
    std::string rep;
    for (int i = 0; i < 100; ++i) rep += "deflated ";
    EXPECT_EQ(Read("BG\\DEFLATED.TXT"), rep);
    EXPECT_EQ(Read("表.TXT"), std::string("kanji"));
    // About a thousand bytes for each packed one, near what deflate can reach at all.
    EXPECT_EQ(Read("zeros.bin"), std::string(4000000, '\0'));
    any = true;
  }
  if (std::system("zip -v >/dev/null 2>&1") == 0) {
    fs::create_directories(dir_ + "/src");
    WriteFile(dir_ + u8"/src/表ソ.txt", "info-zip kanji");
    WriteFile(dir_ + "/src/plain.txt", std::string(4000, 'p'));
    std::string cmd = "cd '" + dir_ + "/src' && zip -q -r ../iz.pac . && zip -q -0 ../iz0.pac plain.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    VelSystemPathClear();
    ASSERT_EQ(VelSystemPathSet("iz"), 1);
    EXPECT_EQ(Read("表ソ.TXT"), std::string("info-zip kanji"));
    EXPECT_EQ(Read("PLAIN.TXT"), std::string(4000, 'p'));
    ASSERT_EQ(VelSystemPathSet("iz0"), 1);
    any = true;
  }
  if (!any) GTEST_SKIP() << "neither python3 nor zip is installed";
}

// Absolute paths (the save folder, "%s\\data\\%s" built on VelGetFilePath) open directly;
// a missing last part is matched case-insensitively.
TEST_F(VelFile, AbsolutePathsAndTheProgramFolder) {
  VelFileSetProgramFolder((dir_ + "/").c_str());
  std::string want = platform::Cp932PathFromNative(dir_);
  EXPECT_EQ(std::string(VelGetFilePath("archive.dat")), want);
  EXPECT_EQ(std::string(VelGetFilePath(nullptr)), want);
  WriteFile(dir_ + "/data/archive.dat", "bg|ev");
  EXPECT_EQ(Read((want + "\\data\\archive.dat").c_str()), std::string("bg|ev"));
  EXPECT_EQ(Read((want + "\\DATA\\ARCHIVE.DAT").c_str()), std::string("bg|ev"));
  EXPECT_EQ(Read((want + "\\data\\none.dat").c_str()), std::nullopt);
  // The archive itself is found beside the program (the archive list opens "bg.pac").
  WriteFile(dir_ + "/bg.pac", BuildZip({{"a", "b"}}));
  EXPECT_TRUE(Read("BG.PAC").has_value());
}

TEST_F(VelFile, ProgramFolderWithKanjiAndNewFilesAreSeen) {
  std::string kanji = dir_ + u8"/ゲーム表";
  fs::create_directories(kanji + "/data");
  VelFileSetProgramFolder(kanji.c_str());
  std::string folder = VelGetFilePath("x");
  EXPECT_EQ(folder, platform::Cp932PathFromNative(kanji));
  ASSERT_EQ(VelSystemPathSet("data"), 1);
  EXPECT_EQ(VelFileCreate("late.txt", nullptr), -1);
  WriteFile(kanji + "/data/Late.txt", "new");
  EXPECT_EQ(Read("LATE.TXT"), std::string("new")) << "the folder index follows changes";
  fs::rename(kanji + "/data/Late.txt", kanji + "/data/other.txt");
  EXPECT_EQ(VelFileCreate("late.txt", nullptr), -1);
  EXPECT_EQ(Read("OTHER.TXT"), std::string("new"));
}

TEST_F(VelFile, ReadAllGivesANulTerminatedBuffer) {
  WriteFile(dir_ + "/data/t.txt", "abc");
  WriteFile(dir_ + "/data/e.txt", "");
  ASSERT_EQ(VelSystemPathSet("data"), 1);
  void* p = nullptr;
  uint32_t size = 99;
  ASSERT_EQ(VelFileReadAll("T.TXT", &p, &size), 1);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(static_cast<char*>(p), "abc");
  VelMemoryFree(p);
  ASSERT_EQ(VelFileReadAll("e.txt", &p, &size), 1);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(static_cast<char*>(p)[0], 0);
  VelMemoryFree(p);
  EXPECT_EQ(VelFileReadAll("none.txt", &p, &size), 0);
  EXPECT_EQ(p, nullptr);
  VelHeadlessFailAllocAt(1);
  EXPECT_EQ(VelFileReadAll("t.txt", &p, &size), 0);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
