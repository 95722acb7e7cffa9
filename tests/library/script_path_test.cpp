// The path gate: which script paths reach which files, and which are refused.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/library/script_path.h"
#include "engine/startup/startup_globals.h"
#include "tests/library/library_fixture.h"

namespace {

using library_test::Cp932;
using library_test::Cp932Backslash;
using library_test::LibraryFolder;

// Feeds script paths to AdvScriptPathResolve and compares both results, the native path and its
// CP932 form with backslashes, against folders laid out on the real disk. A test first plants its
// files or links, since the answer depends on what exists, and calls AdvScriptTempFolderEnsure
// before it names a path in the temp folder. Refusals are announced with ExpectError before they
// are provoked.
class ScriptPathGate : public LibraryFolder {};

TEST_F(ScriptPathGate, AcceptedPathsResolveToTheirFolders) {
  // log.txt lies in both folders, so its read row shows the save folder winning; only_program.txt
  // lies only in the program folder, so reading it shows the fallback.
  Touch(prog_ + "/log.txt");
  Touch(prog_ + "/only_program.txt");
  Touch(save_ + "/log.txt");
  Touch(save_ + "/lower.txt");
  std::filesystem::create_directories(save_ + "/" + u8"表");
  std::string temp;
  ASSERT_TRUE(AdvScriptTempFolderEnsure(&temp));
  struct Case {
    std::string path;  // CP932
    ScriptPathUse use;
    std::string want;  // native
  } cases[] = {
      {"log.txt", ScriptPathUse::kWrite, save_ + "/log.txt"},
      {"new.txt", ScriptPathUse::kWrite, save_ + "/new.txt"},
      {"log.txt", ScriptPathUse::kRead, save_ + "/log.txt"},
      {"only_program.txt", ScriptPathUse::kRead, prog_ + "/only_program.txt"},
      {"missing.txt", ScriptPathUse::kRead, save_ + "/missing.txt"},
      {".\\sub\\.\\\\a.txt", ScriptPathUse::kWrite, save_ + "/sub/a.txt"},
      {Cp932(save_ + "/x.txt"), ScriptPathUse::kWrite, save_ + "/x.txt"},
      {Cp932Backslash(save_ + "/x.txt"), ScriptPathUse::kWrite, save_ + "/x.txt"},
      {Cp932(temp + "/t.txt"), ScriptPathUse::kWrite, temp + "/t.txt"},
      {Cp932(prog_ + "/only_program.txt"), ScriptPathUse::kRead, prog_ + "/only_program.txt"},
      // 95 5C: the trail byte is no separator.
      {"\x95\x5C\\x", ScriptPathUse::kWrite, save_ + "/" + u8"表" + "/x"},
      // Names from string variables arrive upper-cased; the file on disk keeps its case.
      {"LOWER.TXT", ScriptPathUse::kRead, save_ + "/lower.txt"},
      {"NEWFILE.TXT", ScriptPathUse::kWrite, save_ + "/NEWFILE.TXT"},
  };
  // Success does not mean that the file exists: missing.txt resolves for reading to the save
  // folder, and .\sub\.\\a.txt becomes sub/a.txt with no sub folder made here, its dot parts and
  // doubled separator dropped.
  for (const Case& c : cases) {
    ScriptPathChecked out;
    ASSERT_TRUE(AdvScriptPathResolve(nullptr, c.path.c_str(), c.use, &out)) << c.path;
    EXPECT_EQ(out.native, c.want) << c.path;
    EXPECT_EQ(out.cp932, Cp932Backslash(c.want)) << c.path;
  }
}

TEST_F(ScriptPathGate, RefusedPathsNameNothing) {
  ExpectError("script path refused: ");
  std::string temp;
  ASSERT_TRUE(AdvScriptTempFolderEnsure(&temp));
  // The path dir_ + "x/y" starts with the same characters as dir_, so a bare prefix comparison
  // would let it in.
  std::filesystem::create_directories(dir_ + "x");  // beside the program folder, not in it
  // As text, out\y stays inside the save folder; it is refused because the link leads out of it.
  // The dangling link shows that the target need not exist for a refusal.
  ASSERT_EQ(::symlink("/tmp", (save_ + "/out").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent_target_of_a_link", (save_ + "/dangling").c_str()), 0);
  const std::string long_path(260, 'a');
  const std::string cases[] = {
      "..\\x", "a\\..\\b", "\\etc\\passwd", "/etc/passwd", "C:\\x", "c:x", "\\\\srv\\x", "//srv/x",
      Cp932(dir_ + "x/y"), Cp932(save_ + "/out/y"), "out\\y", "out", "dangling", long_path, "",
      "\x81",  // half a character
      Cp932(save_), Cp932(prog_),  // a folder of the game itself is no file to write
  };
  for (const std::string& path : cases) {
    for (ScriptPathUse use : {ScriptPathUse::kRead, ScriptPathUse::kWrite}) {
      // For the two folders themselves just the write use is asserted.
      if ((path == Cp932(save_) || path == Cp932(prog_)) && use == ScriptPathUse::kRead) continue;
      // Without this, a refusal logged by an earlier path would satisfy the check below.
      ClearLogs();
      ScriptPathChecked out;
      // A refusal must also wipe what the caller's struct held before, so an old path cannot be
      // used by mistake.
      out.native = "stale";
      EXPECT_FALSE(AdvScriptPathResolve(nullptr, path.c_str(), use, &out)) << path;
      EXPECT_TRUE(out.native.empty() && out.cp932.empty()) << path;
      EXPECT_TRUE(Logged("script path refused: ", 0)) << path;
    }
  }
  // The command's buffer counts: one byte shorter passes.
  ScriptPathChecked out;
  EXPECT_FALSE(AdvScriptPathResolve(nullptr, std::string(259, 'b').c_str(), ScriptPathUse::kWrite, &out, 259));
  // a\b\c.txt is 9 bytes and its terminator makes 10, which just fits; cd.txt in its place makes
  // 11 and is refused.
  EXPECT_TRUE(AdvScriptPathResolve(nullptr, "a\\b\\c.txt", ScriptPathUse::kWrite, &out, 10));
  EXPECT_FALSE(AdvScriptPathResolve(nullptr, "a\\b\\cd.txt", ScriptPathUse::kWrite, &out, 10));
  std::filesystem::remove_all(dir_ + "x");
}

TEST_F(ScriptPathGate, TempFolderIsPrivateAndMustBeOurOwn) {
  std::string temp;
  ASSERT_TRUE(AdvScriptTempFolderEnsure(&temp));
  EXPECT_EQ(temp.rfind(tmp_ + "/", 0), 0u) << temp;
  struct stat st;
  // lstat reports a link as a link, where stat would follow it and see a folder.
  ASSERT_EQ(::lstat(temp.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link planted where the folder should be is refused, and the gate stops trusting it.
  std::filesystem::remove_all(temp);
  // The link points to a real folder, so a check that followed links would accept it. The old
  // folder has to be gone first, or symlink fails because the name is taken.
  ASSERT_EQ(::symlink(dir_.c_str(), temp.c_str()), 0);
  ExpectError("temp folder is not our own folder");
  ExpectError("script path refused: ");
  EXPECT_FALSE(AdvScriptTempFolderEnsure(&temp));
  ScriptPathChecked out;
  EXPECT_FALSE(AdvScriptPathResolve(nullptr, Cp932(temp + "/save/x").c_str(), ScriptPathUse::kWrite, &out));
}

TEST_F(ScriptPathGate, OpenNamesLookInTheSaveFolderThenLeaveTheSearchToVel) {
  Touch(save_ + "/written.ini");
  ScriptPathChecked out;
  ASSERT_TRUE(AdvScriptPathResolve(nullptr, "WRITTEN.INI", ScriptPathUse::kOpen, &out));
  EXPECT_EQ(out.native, save_ + "/written.ini");
  // The save folder has no such file, yet the call succeeds: native stays empty and cp932 carries
  // the relative name. For kOpen, a caller has to look at native as well as the return value.
  ASSERT_TRUE(AdvScriptPathResolve(nullptr, "csv/table.csv", ScriptPathUse::kOpen, &out));
  EXPECT_EQ(out.native, "");
  EXPECT_EQ(out.cp932, "csv\\table.csv");
  ExpectError("script path refused: ");
  EXPECT_FALSE(AdvScriptPathResolve(nullptr, "..\\x.csv", ScriptPathUse::kOpen, &out));
  EXPECT_FALSE(AdvScriptPathResolve(nullptr, "/etc/passwd", ScriptPathUse::kOpen, &out));
}

TEST_F(ScriptPathGate, SeveralCaseMatchesTakeTheFirstInOrderAndSayIt) {
  Touch(save_ + "/b.txt");
  // This needs a file system that tells case apart; otherwise both calls would touch one file.
  Touch(save_ + "/B.txt");
  ScriptPathChecked out;
  // b.TXT equals neither name exactly. B (0x42) sorts before b (0x62), so B.txt is taken and the
  // choice is logged.
  ASSERT_TRUE(AdvScriptPathResolve(nullptr, "b.TXT", ScriptPathUse::kRead, &out));
  EXPECT_EQ(out.native, save_ + "/B.txt");
  EXPECT_TRUE(Logged("names match", 16));
  ASSERT_TRUE(AdvScriptPathResolve(nullptr, "b.txt", ScriptPathUse::kRead, &out));  // the exact name wins
  EXPECT_EQ(out.native, save_ + "/b.txt");
}

}  // namespace
