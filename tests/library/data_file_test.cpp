// Data files: the block open_file builds, the reads through handles, and the handle table.
#include <cstring>
#include <string>
#include <vector>

#include "engine/library/data_file_state.h"
#include "tests/library/library_fixture.h"

namespace {

using library_test::LibraryCommands;
using library_test::Ref;
using library_test::WriteBytes;

// Checks how the text of a data file becomes a block in memory and how scripts read that block
// through handles. A block starts with 32-bit words up to dwPoolOffset, followed by a string pool
// up to dwEnd; Words and Pool cut it there so each half can be compared. A quoted field becomes a
// word with the top bit set and its pool offset below, where a two-byte length precedes the
// characters. The DataFiles tests go through open_file, set_file_pointer, read_file and
// close_file, with the words read landing in the script's TempMemory.
std::vector<uint32_t> Words(const DataFileBlock& b) {
  std::vector<uint32_t> w(b.dwPoolOffset / 4);
  // A file without fields has no words, and an empty vector may give a null pointer, which memcpy
  // must not get.
  if (!w.empty()) std::memcpy(w.data(), b.lpData, b.dwPoolOffset);
  return w;
}

// Built from a length, not as a C string, because the length prefixes contain zero bytes.
std::string Pool(const DataFileBlock& b) {
  return std::string(reinterpret_cast<const char*>(b.lpData) + b.dwPoolOffset, b.dwEnd - b.dwPoolOffset);
}

TEST(DataFileBuild, CleansSplitsAndPools) {
  // In the example the comment takes its line break with it, so -5 and the 7 on the next line join
  // into -57. In the quoted-blanks case the first string takes 2 + 3 = 5 pool bytes, which puts
  // the empty one at offset 5. A comma splits even inside quotes, leaving b as a number field
  // worth 0. 4294967297 wraps to 1. The 0x2C in the last case is the second byte of a character,
  // so it does not split the field.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> words;
    std::string pool;
  } cases[] = {
      {"the example", "1, 2, \"ab\"\r\n-5 //note\r\n7\r\n", {1, 2, 0x80000000u, static_cast<uint32_t>(-57)},
       std::string("\x02\x00" "ab", 4)},
      {"blank lines and blanks vanish", "\n\n  3 ,\t4\n\n\n5\n", {3, 4, 5}, ""},
      {"empty fields", "1,,2\n,", {1, 0, 2, 0}, ""},
      {"blanks kept inside quotes", "\"a b\",\"\"", {0x80000000u, 0x80000005u}, std::string("\x03\x00" "a b\x00\x00", 7)},
      {"separators inside quotes still split", "\"a,b\"", {0x80000000u, 0}, std::string("\x01\x00" "a", 3)},
      {"signs, junk and overflow", "+12,-0,x9,12ab,4294967297", {12, 0, 0, 12, 1}, ""},
      {"a comment alone", "// nothing here", {}, ""},
      {"an open quote runs to the end", "\"ab, c", {0x80000000u, 0}, std::string("\x02\x00" "ab", 4)},
      {"a two-byte character keeps its second byte", "\"\x95\x5C\",\x82\x2C", {0x80000000u, 0},
       std::string("\x02\x00\x95\x5C", 4)},
  };
  for (const auto& c : cases) {
    DataFileBlock b;
    ASSERT_TRUE(AdvDataFileBuild(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &b)) << c.name;
    EXPECT_EQ(Words(b), c.words) << c.name;
    EXPECT_EQ(Pool(b), c.pool) << c.name;
    EXPECT_EQ(b.dwEnd, b.dwPoolOffset + c.pool.size()) << c.name;
    // The block's memory belongs to the caller once the build succeeds.
    VelMemoryFree(b.lpData);
  }
}

// The pool ends up with the two length bytes and 512 characters. The 9 must still come out as its
// own word, so the 88 characters cut off are skipped, not read as another field.
TEST(DataFileBuild, ALongStringIsCutAt512Bytes) {
  const std::string bytes = "\"" + std::string(600, 'q') + "\",9";
  DataFileBlock b;
  ASSERT_TRUE(AdvDataFileBuild(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &b));
  EXPECT_EQ(Words(b), (std::vector<uint32_t>{0x80000000u, 9}));
  EXPECT_EQ(Pool(b).size(), 2u + 512u);
  VelMemoryFree(b.lpData);
}

class DataFiles : public LibraryCommands {
 protected:
  void SetUp() override {
    prelude_ = ".file f_table \"table.csv\"\n.file f_missing \"missing.csv\"\n";
    LibraryCommands::SetUp();
    WriteBytes(dir_ + "/data/table.csv", "1, 2, \"ab\"\r\n-5 //note\r\n7\r\n");
  }
  void TearDown() override {
    // Tests may leave files open; they are released while the engine context still exists, before
    // the base class tears down.
    AdvDataFileListRelease(ctx());
    LibraryCommands::TearDown();
  }
  uint32_t Open() { return static_cast<uint32_t>(Call("open_file", {Id("f_table")})); }
  int32_t Read(uint32_t h, int32_t index, int32_t count) {
    return Call("read_file", {h, static_cast<uint32_t>(index), static_cast<uint32_t>(count)});
  }
  void Seek(uint32_t h, int32_t offset, int32_t origin) {
    Call("set_file_pointer", {h, static_cast<uint32_t>(offset), static_cast<uint32_t>(origin)});
  }
  int32_t* Temp() { return ctx()->script.TempMemory; }
};

TEST_F(DataFiles, TheExampleReadsBackWordByWordAndItsString) {
  const uint32_t h = Open();
  ASSERT_NE(h, 0u);
  EXPECT_LT(h, 0x10000000u);
  // The four words go to TempMemory from index 10 on, so the destination index is separate from
  // the position in the file.
  ASSERT_EQ(Read(h, 10, 4), 1);
  EXPECT_EQ(Temp()[10], 1);
  EXPECT_EQ(Temp()[11], 2);
  EXPECT_EQ(static_cast<uint32_t>(Temp()[12]), 0x80000000u);
  EXPECT_EQ(Temp()[13], -57);
  Call("file_string", {h, 0x80000000u, Ref(2)});
  EXPECT_EQ(SlotText(2), "ab");
  EXPECT_EQ(Read(h, 0, 1), 0);  // past the words
  EXPECT_TRUE(Logged("read_file eof", 10));
}

TEST_F(DataFiles, FilePointerOriginsAndReadBounds) {
  const uint32_t h = Open();
  Seek(h, 0, 2);
  EXPECT_EQ(Read(h, 0, 1), 0);  // from the block's end (the pool counts)
  Seek(h, 0, 0);
  ASSERT_EQ(Read(h, 0, 2), 1);
  // Offsets count words: two reads leave the position at 2, and one step back from the current
  // position (origin 1) gives the second word.
  Seek(h, -1, 1);
  Temp()[0] = 0;
  ASSERT_EQ(Read(h, 0, 1), 1);
  EXPECT_EQ(Temp()[0], 2);  // the second word again
  // A position moved before the block must not read before it (the sum wraps in 32 bits).
  Seek(h, -1, 0);
  EXPECT_EQ(Read(h, 0, 1), 0);
  Seek(h, 0, 0);
  // Negative values, 200 + 57 = 257 past the limit, and a count whose byte size, times 4, wraps to
  // just 4 in 32 bits. The 77 shows that a refused read writes nothing.
  for (auto [index, count] : {std::pair{-1, 1}, std::pair{0, -1}, std::pair{200, 57}, std::pair{0, 0x40000001}}) {
    Temp()[0] = 77;
    EXPECT_EQ(Read(h, index, count), 0) << index << " " << count;
    EXPECT_EQ(Temp()[0], 77);
  }
  EXPECT_EQ(Read(h, 256, 0), 1);  // index + count = 256 is the last allowed
  Seek(h, 7, 9);  // an unknown origin moves nothing
  // The file has exactly four words, so this succeeds only if the position is still at the start.
  EXPECT_EQ(Read(h, 0, 4), 1);
}

TEST_F(DataFiles, FileStringTakesOnlyStringWordsInsideThePool) {
  const uint32_t h = Open();
  ExpectError("is no string of the file");
  ExpectError("file_string : string型以外の型を指定しました。");
  SetSlot(4, "keep");
  // The pool is 4 bytes long (length 2, then ab). Word 1 lacks the top bit, offset 3 leaves no
  // room for a length, offset 4 is the pool's end, and the last offset is far outside.
  for (uint32_t word : {1u, 0x80000003u, 0x80000004u, 0xFFFFFFFFu}) {
    Call("file_string", {h, word, Ref(4)});
    EXPECT_EQ(SlotText(4), "keep") << std::hex << word;
  }
  Call("file_string", {h, 0x80000000u, 7});  // not a string destination
}

TEST_F(DataFiles, HandlesAreCheckedAndNeverReused) {
  ExpectError("read_file not handle");
  ExpectError("close_file not handle");
  ExpectError("set_file_pointer not handle");
  ExpectError("file_string not handle");
  ExpectError("open_file error : MISSING");
  ExpectError("open_file error : missing.csv");
  EXPECT_EQ(Call("open_file", {Id("f_missing")}), 0);
  const uint32_t h = Open();
  Call("close_file", {h});
  Call("close_file", {h});  // a second close does nothing
  const uint32_t again = Open();
  EXPECT_NE(again, h);
  EXPECT_EQ(Read(h, 0, 1), 0);  // the old id names no file
  EXPECT_TRUE(Logged("read_file not handle", 0));
  EXPECT_EQ(Read(again, 0, 1), 1);
  // Zero is what a failed open_file returns, so a script that ignores the failure passes it on to
  // these commands.
  for (const char* command : {"read_file", "set_file_pointer"}) Call(command, {0, 0, 0});
  Call("file_string", {0, 0, Ref(1)});
  Call("close_file", {0});
}

TEST_F(DataFiles, TheTableHolds256FilesAndTheUninitFreesThem) {
  // Taken before the first open, so the later comparison covers the memory of all 256 files.
  // TearDown releases the list a second time, which must do no harm.
  const int before = VelGetAllocCount();
  ExpectError("open_file handle create error");
  ExpectError("read_file not handle");
  std::vector<uint32_t> handles;
  for (int i = 0; i < 256; ++i) handles.push_back(Open());
  for (uint32_t h : handles) ASSERT_NE(h, 0u);
  EXPECT_EQ(Open(), 0u);
  EXPECT_TRUE(Logged("open_file handle create error", 0));
  // The reset keeps them; the uninit frees every one.
  AdvDataFileListRelease(ctx());
  EXPECT_EQ(VelGetAllocCount(), before);
  EXPECT_EQ(Read(handles[0], 0, 1), 0);
}

TEST_F(DataFiles, ASaveFolderFileComesFirst) {
  // The same name exists in the data folder, where the first word is 1; reading 99 proves which
  // copy was opened.
  WriteBytes(save_ + "/table.csv", "99");
  const uint32_t h = Open();
  ASSERT_EQ(Read(h, 0, 1), 1);
  EXPECT_EQ(Temp()[0], 99);
}

}  // namespace
