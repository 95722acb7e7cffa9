// Ini files: the script's byte-level reader, the commands' round trips and the writer's rules.
#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "platform/ini.h"
#include "tests/library/library_fixture.h"

namespace {

using library_test::LibraryCommands;
using library_test::ReadBytes;
using library_test::WriteBytes;

// Checks ini handling at three levels. The ScanCase rows feed bytes in memory straight to
// platform::IniScriptScan. IniCommands runs the script commands one at a time, taking names and
// texts from a prelude of symbols or from string slots. IniWriter calls platform::IniWriteString
// and compares whole files. The last two keep their state on disk in the fixture's folders, so the
// order of writes, removals and reads within a test matters.
struct ScanCase {
  const char* name;
  std::string bytes;
  const char* section;
  const char* key;
  // 1 once the key is found in its section, even when no value follows it, as in "[s]\nk"; found
  // tells whether a value was copied.
  int result;
  const char* value;  // nullptr: out not written
};

TEST(IniScriptScan, FindsSectionsAndKeysAsTheScriptsExpect) {
  // A value starts after the '=' and its blanks and keeps its line end: " Volume = 80 \r\n" gives
  // "80 \r\n". Keys match as substrings, so "olum" hits Volume and "key" stops at keyA.
  const ScanCase cases[] = {
      {"blanks around", "[snd]\r\n Volume = 80 \r\n", "snd", "Volume", 1, "80 \r\n"},
      {"a key inside the token", "[snd]\r\n Volume = 80 \r\n", "snd", "olum", 1, "80 \r\n"},
      {"the first token holding the key wins", "[s]\nkeyA=1\nkey=2\n", "s", "key", 1, "1\n"},
      {"a header inside a value", "[x]\na=[sec]\nk=v\n", "sec", "k", 1, "v\n"},
      {"a header at the data's end", "[x]\nk=1\n[se", "sec", "k", 0, nullptr},
      {"no such section", "[x]\nk=1\n", "y", "k", 0, nullptr},
      {"the section ends first", "[x]\na=1\n[y]\nk=2\n", "x", "k", 0, nullptr},
      {"a key without '=' runs on into the next line", "[s]\nVolume\nx=5\n", "s", "Volume", 1, "5\n"},
      {"a key without '=' at the end", "[s]\nk", "s", "k", 1, nullptr},
      {"quotes kept for the command", "[s]\nk=\"a b\"\r\n", "s", "k", 1, "\"a b\"\r\n"},
      {"an empty value", "[s]\nk=\nz=1\n", "s", "k", 1, nullptr},
      {"blanks then the end", "[s]\nk= \t", "s", "k", 1, nullptr},
      {"a comment line", "[s]\n;k=1\nk=2\n", "s", "k", 1, "2\n"},
      {"case-sensitive section", "[S]\nk=1\n", "s", "k", 0, nullptr},
      {"a lone CR ends a line", "[s]\rk=1\rz=2", "s", "k", 1, "1\r"},
      {"a value at the data's end", "[s]\nk=tail", "s", "k", 1, "tail"},
  };
  for (const ScanCase& c : cases) {
    // The marker text shows that a scan without a value leaves the buffer alone instead of
    // emptying it.
    char out[64] = "untouched";
    bool found = false;
    EXPECT_EQ(platform::IniScriptScan(c.bytes.data(), c.bytes.size(), c.section, c.key, out, sizeof out, &found),
              c.result)
        << c.name;
    EXPECT_EQ(found, c.value != nullptr) << c.name;
    EXPECT_STREQ(out, c.value ? c.value : "untouched") << c.name;
  }
}

TEST(IniScriptScan, CopiesAreBoundedAndNeverSplitACharacter) {
  const std::string bytes = "[s]\nk=ab\x82\xA0zzzz\n";
  // Room for four bytes and the terminator: "ab" and the two-byte CP932 character 82 A0 just fit.
  char out[5];
  ASSERT_EQ(platform::IniScriptScan(bytes.data(), bytes.size(), "s", "k", out, sizeof out), 1);
  EXPECT_STREQ(out, "ab\x82\xA0");
  // Three bytes would have room for the lead byte 82 alone, so the copy stops after "ab".
  char small[4];
  ASSERT_EQ(platform::IniScriptScan(bytes.data(), bytes.size(), "s", "k", small, sizeof small), 1);
  EXPECT_STREQ(small, "ab");
}

class IniCommands : public LibraryCommands {
 protected:
  // The prelude must be set before the base SetUp assembles it; Call later puts the same text
  // before each command, so the symbols stay defined.
  void SetUp() override {
    prelude_ =
        ".text t_sec \"Sound\"\n.text t_vol \"Volume\"\n.text t_def \"none\"\n.text t_name \"Name\"\n"
        ".file f_ini \"game.ini\"\n.file f_up \"..\\\\x.ini\"\n";
    LibraryCommands::SetUp();
  }
  // Returns r1, the length of the text left in the slot, or of the default when the key is
  // missing.
  int32_t GetString(uint32_t key, int slot) {
    return Call("get_private_profile_string", {Id("t_sec"), key, Id("t_def"), library_test::Ref(slot), Id("f_ini")});
  }
  int32_t GetInt(uint32_t key, int32_t def) {
    return Call("get_private_profile_int", {Id("t_sec"), key, static_cast<uint32_t>(def), Id("f_ini")});
  }
};

TEST_F(IniCommands, StringsAndNumbersComeBackAsWritten) {
  SetSlot(3, "Hanako Yamada");
  EXPECT_NE(Call("write_private_profile_string", {Id("t_sec"), Id("t_name"), library_test::Ref(3), Id("f_ini")}), 0);
  EXPECT_NE(Call("write_private_profile_int", {Id("t_sec"), Id("t_vol"), static_cast<uint32_t>(-80), Id("f_ini")}), 0);
  // The string command puts quotes round its text, the number command writes bare digits.
  EXPECT_EQ(ReadBytes(save_ + "/GAME.INI"), "[Sound]\r\nName=\"Hanako Yamada\"\r\nVolume=-80\r\n");
  EXPECT_EQ(GetString(Id("t_name"), 1), 13);
  EXPECT_EQ(SlotText(1), "Hanako Yamada");  // without its quotes
  EXPECT_EQ(GetInt(Id("t_vol"), 7), -80);
  // Missing keys and files give the defaults.
  EXPECT_EQ(GetString(Id("t_def"), 2), 4);
  EXPECT_EQ(SlotText(2), "none");
  std::filesystem::remove(save_ + "/GAME.INI");  // File.dat names are upper case; a new file keeps it
  EXPECT_EQ(GetInt(Id("t_vol"), 7), 7);
}

TEST_F(IniCommands, ReadsLookInTheSaveFolderThenBesideTheProgramAndTrimTheValue) {
  WriteBytes(prog_ + "/game.ini", "[Sound]\r\n Volume = 80 \r\nName=\"\r\n");
  EXPECT_EQ(GetInt(Id("t_vol"), 0), 80);
  // Two characters: the command drops the trailing blank and line end that the raw scan would
  // keep.
  EXPECT_EQ(GetString(Id("t_vol"), 1), 2);
  EXPECT_EQ(SlotText(1), "80");
  EXPECT_EQ(GetString(Id("t_name"), 1), 1);  // a lone quote is kept, not stripped to nothing
  EXPECT_EQ(SlotText(1), "\"");
  // The copy in the save folder now hides the one beside the program, so 30 is read and not 80.
  WriteBytes(save_ + "/game.ini", "[Sound]\nVolume=30\n");
  EXPECT_EQ(GetInt(Id("t_vol"), 0), 30);
  // And in the data folder (VEL's search) when neither has it.
  std::filesystem::remove(save_ + "/game.ini");
  std::filesystem::remove(prog_ + "/game.ini");
  WriteBytes(dir_ + "/data/game.ini", "[Sound]\nVolume=12\n");
  EXPECT_EQ(GetInt(Id("t_vol"), 0), 12);
}

TEST_F(IniCommands, RefusedNamesAndDestinationsWriteNothing) {
  ExpectError("script path refused: ");
  ExpectError("write_private_profile_int error [");
  ExpectError("get_private_profile_string はstring型を指定していません。");
  EXPECT_EQ(Call("write_private_profile_int", {Id("t_sec"), Id("t_vol"), 1, Id("f_up")}), 0);
  // One level up from the save folder is dir_, where the refused name would have landed.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.ini"));
  EXPECT_EQ(Call("get_private_profile_int", {Id("t_sec"), Id("t_vol"), 9, Id("f_up")}), 9);
  // The bare 5 lacks the string reference bit that Ref(5) would set, so it names no slot and the
  // command returns -1.
  EXPECT_EQ(Call("get_private_profile_string", {Id("t_sec"), Id("t_vol"), Id("t_def"), 5, Id("f_ini")}), -1);
}

TEST_F(IniCommands, ALineEndInsideIsRefusedForWriting) {
  ExpectError("a line end in section, key or value");
  // Written as is, the text after the CR would become a line of its own and read back as a Volume
  // key.
  SetSlot(4, "a\rVolume=1");
  EXPECT_EQ(Call("write_private_profile_string", {Id("t_sec"), Id("t_name"), library_test::Ref(4), Id("f_ini")}), 0);
  SetSlot(4, "Sec\n[Other]");
  EXPECT_EQ(Call("write_private_profile_int", {library_test::Ref(4), Id("t_vol"), 1, Id("f_ini")}), 0);
  EXPECT_FALSE(std::filesystem::exists(save_ + "/GAME.INI"));
}

class IniWriter : public library_test::LibraryFolder {};

TEST_F(IniWriter, AddsReplacesAndKeepsLineEnds) {
  const std::string path = save_ + "/w.ini";
  ASSERT_TRUE(platform::IniWriteString(path, "A", "k", "1"));
  EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
  ASSERT_TRUE(platform::IniWriteString(path, "B", "k", "2"));
  // Unlike the script's scan, the writer ignores case. The line is replaced in place and takes the
  // new spelling K, while the header stays [A].
  ASSERT_TRUE(platform::IniWriteString(path, "a", "K", "3"));  // section and key in another case
  EXPECT_EQ(ReadBytes(path), "[A]\r\nK=3\r\n[B]\r\nk=2\r\n");
  WriteBytes(path, "[A]\nk=1\n");
  ASSERT_TRUE(platform::IniWriteString(path, "A", "j", "2"));
  EXPECT_EQ(ReadBytes(path), "[A]\nk=1\nj=2\n");  // the file's own LF kept
}

struct FailingWrite {
  static long Write(int, const void*, size_t) { return -1; }
};

TEST_F(IniWriter, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
  const std::string path = save_ + "/w.ini";
  WriteBytes(path, "[A]\r\nk=1\r\n");
  // Starts from the system's functions so that only the write fails.
  platform::FileIoSeam seam = platform::FileIoSystemSeam();
  seam.write = &FailingWrite::Write;
  platform::FileIoSeamSet(&seam);
  // EXPECT and not ASSERT: the test must go on to the reset below, since the seam set here is a
  // local.
  EXPECT_FALSE(platform::IniWriteString(path, "A", "k", "2"));
  platform::FileIoSeamSet(nullptr);
  EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(save_)) entries += e.path().filename() != "w.ini";
  EXPECT_EQ(entries, 0) << "a temporary was left";
}

}  // namespace
