// Files and folders: the bytes the writers leave on disk, deletes and renames, folder tests,
// the folder paths, app_exec's argument vectors, access marks and the posting-service commands, which answer that they are not supported.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/library/file_commands.h"
#include "engine/system/system_data.h"
#include "platform/spawn.h"
#include "tests/library/library_fixture.h"

namespace {

using library_test::Cp932;
using library_test::Cp932Backslash;
using library_test::LibraryCommands;
using library_test::ReadBytes;
using library_test::Ref;
using library_test::WriteBytes;
namespace fs = std::filesystem;

// 1000 times "ab\n" (backslash, n) as sasm source.
std::string Many() {
  std::string s;
  // The four backslashes here are two in the sasm source and one in the text, so each round adds
  // four bytes and the whole is 4000 long.
  for (int i = 0; i < 1000; ++i) s += "ab\\\\n";
  return s;
}

// Gives the tests named files and a long text. szAppendPath is a global that outlives a test, so
// it is emptied on both sides; otherwise append_file could write to a target that an earlier test
// had set.
class FileCommands : public LibraryCommands {
 protected:
  void SetUp() override {
    prelude_ = ".file f_readme \"readme.html\"\n.file f_httpd \"httpd.txt\"\n.text t_many \"" + Many() + "\"\n";
    LibraryCommands::SetUp();
    szAppendPath[0] = 0;
  }
  void TearDown() override {
    szAppendPath[0] = 0;
    LibraryCommands::TearDown();
  }
};

TEST_F(FileCommands, TextFileSaveAppendsTheUnescapedTextWhole) {
  SetSlot(1, "out.txt");
  // The escapes become a double quote and a CR LF pair, hence three bytes written.
  SetSlot(2, "\\'\\n");
  EXPECT_EQ(Call("text_file_save", {Ref(1), Ref(2)}), 3);
  EXPECT_EQ(ReadBytes(save_ + "/out.txt"), "\"\r\n");
  // Over 4096 bytes once every \n doubled: all of it is written.
  EXPECT_EQ(Call("text_file_save", {Ref(1), Id("t_many")}), 4000);
  // The second save appends: 3 bytes from before plus 1000 times a, b, CR, LF.
  EXPECT_EQ(ReadBytes(save_ + "/out.txt").size(), 4003u);
  // A two-byte character ending in 0x5C starts no escape; other backslashes stay.
  fs::remove(save_ + "/out.txt");
  // Bytes 0x95 0x5C form one character, so the n after it stays a letter instead of making a line
  // break; \x is no known escape and is kept. That makes five bytes.
  SetSlot(2, "\x95\x5Cn\\x");
  EXPECT_EQ(Call("text_file_save", {Ref(1), Ref(2)}), 5);
  EXPECT_EQ(ReadBytes(save_ + "/out.txt"), "\x95\x5Cn\\x");
}

TEST_F(FileCommands, AppendFileWritesTextModeLines) {
  SetSlot(1, "diary.txt");
  WriteBytes(save_ + "/diary.txt", "old");
  // truncate_file empties the file and also makes it the target of the append_file calls that
  // follow, which take only a text.
  Call("truncate_file", {Ref(1)});
  EXPECT_EQ(ReadBytes(save_ + "/diary.txt"), "");
  SetSlot(2, "a");
  EXPECT_EQ(Call("append_file", {Ref(2)}), 1);
  // A lone LF becomes CR LF, an existing CR LF is not doubled into CR CR LF, and each call ends
  // its text with a line break of its own.
  SetSlot(2, "x\ny\r\nz");
  EXPECT_EQ(Call("append_file", {Ref(2)}), 1);
  EXPECT_EQ(ReadBytes(save_ + "/diary.txt"), "a\r\nx\r\ny\r\nz\r\n");
  SetSlot(1, "other.txt");
  Call("append_set_file", {Ref(1)});
  SetSlot(2, "b");
  Call("append_file", {Ref(2)});
  EXPECT_EQ(ReadBytes(save_ + "/other.txt"), "b\r\n");
}

TEST_F(FileCommands, AppendPathsMustBeStringsAndFitTheirBuffer) {
  ExpectError("truncate_file 引数がstring型ではありません");
  ExpectError("append_set_file 引数がstring型ではありません");
  ExpectError("append_file open error");
  ExpectError("script path refused: ");
  ExpectError("内部エラー");
  Call("truncate_file", {5});
  Call("append_set_file", {5});
  SetSlot(2, "a");
  EXPECT_EQ(Call("append_file", {Ref(2)}), 0);  // nothing set yet
  // Too long for the path buffer, so it is refused whole; a shortened path would send later
  // appends to some other file.
  SetSlot(1, std::string(259, 'p'));
  Call("append_set_file", {Ref(1)});
  EXPECT_EQ(szAppendPath[0], 0);
  // A path that climbs out of the save folder is refused and sets no target, so the append after
  // it fails as well.
  SetSlot(1, "..\\up.txt");
  Call("truncate_file", {Ref(1)});
  EXPECT_EQ(Call("append_file", {Ref(2)}), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/up.txt"));
}

TEST_F(FileCommands, RemoveAndRenameStayWithFilesAndNeverReplace) {
  ExpectError("Can't Delete ");
  ExpectError("Can't Rename ");
  ExpectError("script path refused: ");
  WriteBytes(save_ + "/a.txt", "A");
  WriteBytes(save_ + "/b.txt", "B");
  fs::create_directories(save_ + "/folder");
  SetSlot(1, "a.txt");
  SetSlot(2, "b.txt");
  // The target exists: the rename gives 0 and both files keep their contents.
  EXPECT_EQ(Call("rename_file", {Ref(1), Ref(2)}), 0);
  EXPECT_EQ(ReadBytes(save_ + "/a.txt"), "A");
  EXPECT_EQ(ReadBytes(save_ + "/b.txt"), "B");
  SetSlot(2, "c.txt");
  EXPECT_EQ(Call("rename_file", {Ref(1), Ref(2)}), 1);
  EXPECT_EQ(ReadBytes(save_ + "/c.txt"), "A");
  EXPECT_FALSE(fs::exists(save_ + "/a.txt"));
  SetSlot(1, "folder");
  EXPECT_EQ(Call("remove_file", {Ref(1)}), 0);
  EXPECT_TRUE(fs::is_directory(save_ + "/folder"));
  SetSlot(1, "C.TXT");  // as a string variable gives it: the file keeps its own case
  EXPECT_EQ(Call("remove_file", {Ref(1)}), 1);
  EXPECT_FALSE(fs::exists(save_ + "/c.txt"));
  WriteBytes(dir_ + "/keep.txt", "K");
  // The file does exist, so the 0 comes from the path being refused, not from a missing file.
  SetSlot(1, "..\\keep.txt");
  EXPECT_EQ(Call("remove_file", {Ref(1)}), 0);
  EXPECT_TRUE(fs::exists(dir_ + "/keep.txt"));
}

// A plain path must name a folder; a pattern needs at least one folder among its matches. Case is
// ignored, backslashes separate, and both relative and full paths work.
TEST_F(FileCommands, DirExistTable) {
  ExpectError("dir_exist: param size over");
  ExpectError("内部エラー");
  fs::create_directories(prog_ + "/extra/sub");
  WriteBytes(prog_ + "/extra/file.txt", "f");
  fs::create_directories(save_ + "/empty");
  const struct {
    std::string path;
    int want;
  } cases[] = {
      {"extra", 1},
      {"EXTRA\\SUB", 1},
      {"extra\\*", 1},  // "." matches too
      {"empty\\*", 1},
      {"extra\\s*", 1},
      {"extra\\f*", 0},  // only a file matches
      {"extra\\file.txt", 0},
      {"nothing", 0},
      {Cp932Backslash(save_), 1},
      {"*", 1},
  };
  for (const auto& c : cases) {
    SetSlot(1, c.path);
    EXPECT_EQ(Call("dir_exist", {Ref(1)}), c.want) << c.path;
  }
  // Too long for the command, which logs an error and answers 0 like a folder that is not there.
  SetSlot(1, std::string(260, 'd'));
  EXPECT_EQ(Call("dir_exist", {Ref(1)}), 0);
}

TEST_F(FileCommands, FolderCommandsGiveTheGameFolders) {
  ExpectError("Get Save Folder : string型以外の型を指定しました。");
  EXPECT_EQ(Call("get_save_folder", {Ref(1)}), 1);
  EXPECT_EQ(SlotText(1), Cp932Backslash(save_));
  EXPECT_EQ(Call("get_exe_folder", {Ref(2)}), 1);
  EXPECT_EQ(SlotText(2), Cp932Backslash(prog_));
  EXPECT_EQ(Call("get_temp_folder", {Ref(3)}), 1);
  // The name of the temporary folder is not known in advance, so only its parent is compared, and
  // the missing backslash at the end.
  const std::string temp = SlotText(3);
  EXPECT_EQ(temp.rfind(Cp932Backslash(tmp_) + "\\", 0), 0u) << temp;
  EXPECT_NE(temp.back(), '\\');
  // Takes the last part of the script path back to a host path to read the folder's mode: access
  // for the owner alone.
  struct stat st;
  ASSERT_EQ(::stat((tmp_ + "/" + temp.substr(temp.rfind('\\') + 1)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Call("get_save_folder", {3}), 0);
}

TEST_F(FileCommands, FileExistFindsLooseArchivedAndSavedFiles) {
  WriteBytes(dir_ + "/data/shipped.txt", "s");
  WriteBytes(save_ + "/written.txt", "w");
  // One name lies in the data folder and one in the save folder, the latter asked for in another
  // case than on disk.
  for (auto [name, want] : {std::pair{"shipped.txt", 1}, std::pair{"WRITTEN.TXT", 1}, std::pair{"none.txt", 0}}) {
    SetSlot(1, name);
    EXPECT_EQ(Call("file_exist", {Ref(1)}), want) << name;
  }
}

// What the spawn hook saw, one entry per call; argv and cwd at the same index belong together.
struct Spawned {
  std::vector<std::vector<std::string>> argv;
  std::vector<std::string> cwd;
};

// Stands in for starting a process: user is the Spawned handed to SpawnHookSet, and 0 reports
// success to the caller.
int Capture(const std::vector<std::string>& argv, const std::string& cwd, void* user) {
  auto* s = static_cast<Spawned*>(user);
  s->argv.push_back(argv);
  s->cwd.push_back(cwd);
  return 0;
}

// Routes process starts into spawned_. The hook holds a pointer to that member, so it must be
// taken out before the fixture goes away.
class AppExec : public FileCommands {
 protected:
  void SetUp() override {
    FileCommands::SetUp();
    platform::SpawnHookSet(&Capture, &spawned_);
  }
  void TearDown() override {
    platform::SpawnHookSet(nullptr, nullptr);
    FileCommands::TearDown();
  }
  Spawned spawned_;
};

TEST_F(AppExec, OpensFilesAndWebAddressesThroughXdgOpen) {
  WriteBytes(prog_ + "/readme.html", "<p>");
  // This name begins with http yet is a file, so a test of the first letters alone would wrongly
  // treat it as an address.
  WriteBytes(prog_ + "/httpd.txt", "t");
  Call("app_exec", {Id("f_readme")});
  const std::string url = "https://example.com/a/very/long/address/that/goes/on?x=1";
  ASSERT_EQ(url.size(), 56u);
  // 56 + 4 = 60 characters, which must arrive uncut.
  SetSlot(1, url + "abcd");
  Call("app_exec", {Ref(1)});
  Call("app_exec", {Id("f_httpd")});
  ASSERT_EQ(spawned_.argv.size(), 3u);
  EXPECT_EQ(spawned_.argv[0], (std::vector<std::string>{"xdg-open", prog_ + "/readme.html"}));
  EXPECT_EQ(spawned_.cwd[0], prog_);
  EXPECT_EQ(spawned_.argv[1], (std::vector<std::string>{"xdg-open", url + "abcd"}));  // the whole slot
  EXPECT_EQ(spawned_.argv[2], (std::vector<std::string>{"xdg-open", prog_ + "/httpd.txt"}));
  EXPECT_TRUE(Logged("app_exec  README.HTML", 10));  // File.dat names are upper case
}

TEST_F(AppExec, RefusesOtherSchemesEscapesAndPrograms) {
  ExpectError("only http and https addresses are opened");
  ExpectError("script path refused: ");
  // The program is really there, so its refusal cannot come from a failed lookup. It is tried in
  // both cases because the ending must be recognised in either.
  WriteBytes(prog_ + "/setup.exe", "MZ");
  for (const char* target : {"ftp://x", "file:///etc/passwd", "..\\x", "/etc/passwd", "setup.exe", "SETUP.EXE"}) {
    SetSlot(1, target);
    Call("app_exec", {Ref(1)});
  }
  EXPECT_TRUE(spawned_.argv.empty());
  EXPECT_TRUE(Logged("a Windows program is not started", 16));
}

// Uses FileCommands instead of AppExec, so no hook is installed and the headless check itself has
// to stop the start; the log line is what remains of it.
TEST_F(FileCommands, HeadlessRunsStartNothing) {
  WriteBytes(prog_ + "/readme.html", "<p>");
  ASSERT_TRUE(VelIsHeadless());
  Call("app_exec", {Id("f_readme")});
  EXPECT_TRUE(Logged("headless, not started: xdg-open " + Cp932(prog_) + "/readme.html", 16));
}

// Access marks for three listed files. Marks of listed files are kept in table_, those of other
// names in the name list, and binding records_ makes the engine work on both.
class AccessCommands : public LibraryCommands {
 protected:
  void SetUp() override {
    prelude_ = ".file f_a \"A.PNG\"\n.file f_b \"B.PNG\"\n.file f_c \"C.PNG\"\n";
    LibraryCommands::SetUp();
    records_.hAccessNameList = VelListCreate();
    records_.lpAccessTable = table_;
    records_.dwAccessTableSize = sizeof table_;
    AdvSystemFilesBind(&records_);
  }
  void TearDown() override {
    // Unbound first, so the engine no longer points at the list while its entries and then the
    // list itself are freed.
    AdvSystemFilesBind(nullptr);
    while (void* d = VelListPopFirst(records_.hAccessNameList)) VelMemoryFree(d);
    VelListRelease(records_.hAccessNameList);
    LibraryCommands::TearDown();
  }
  int32_t Check(std::vector<uint32_t> files) {
    // The command takes eight files; unused places get 0x0FFFFFFF, which counts as no file.
    files.resize(8, 0x0FFFFFFF);
    return Call("check_access", files);
  }
  SystemFileRecords records_{};
  uint8_t table_[4] = {};
};

TEST_F(AccessCommands, EntryUpdateAndClearOnIdsAndNames) {
  const uint32_t a = Id("f_a"), b = Id("f_b");
  Call("entry_access", {a});
  EXPECT_EQ(Check({a}), 3);  // entered and new
  // Updating takes away the new mark and keeps the entered one, so the answer falls from 3 to 1.
  Call("update_access", {a});
  Call("entry_access", {a});  // entering again does not make it new again
  EXPECT_EQ(Check({a}), 1);
  EXPECT_TRUE(Logged("update_access 0", 10));
  SetSlot(1, "extra.png");
  Call("entry_access", {Ref(1)});
  EXPECT_EQ(Check({Ref(1)}), 3);
  Call("update_access", {Ref(1)});
  EXPECT_TRUE(Logged("update_access 'EXTRA.PNG'", 10));
  EXPECT_EQ(Check({Ref(1)}), 1);
  SetSlot(2, "b.png");  // a string naming a listed file works on its id
  Call("entry_access", {Ref(2)});
  EXPECT_EQ(Check({b}), 3);
  SetSlot(3, "never.png");
  Call("update_access", {Ref(3)});
  EXPECT_TRUE(Logged("update_access entry not file 'NEVER.PNG'", 10));
  // The answer combines the marks of all files given: a and the extra name give 1, b gives 3, the
  // name never entered gives 0, together 3.
  EXPECT_EQ(Check({a, b, Ref(1), Ref(3)}), 3);
  Call("clear_access", {b});
  Call("clear_access", {Ref(1)});
  Call("clear_access", {Ref(3)});
  EXPECT_EQ(Check({b, Ref(1)}), 0);
  // Only a is still marked. It is listed twice and the answer stays 1, so marks are merged, not
  // added up.
  EXPECT_EQ(Check({a, 0x0FFFFFFF, b, Ref(1), Ref(3), a, 0x0FFFFFFF, Id("f_c")}), 1);
}

TEST_F(AccessCommands, IdsOutsideTheFileListChangeNothing) {
  ExpectError("is not in the file list");
  for (const char* command : {"entry_access", "update_access", "clear_access"}) {
    ClearLogs();
    Call(command, {3});  // three files: 0..2
    EXPECT_TRUE(Logged("is not in the file list", 0)) << command;
    Call(command, {0x0FFFFFFF});
  }
  EXPECT_EQ(table_[0], 0);
  // As an unsigned value this is far beyond the list; the check must answer 0 instead of reading
  // outside the table.
  EXPECT_EQ(Check({static_cast<uint32_t>(-1)}), 0);
}

TEST_F(FileCommands, PostingCommandsSayTheyAreNotSupported) {
  ExpectError(" : NOT SUPPORT");
  ExpectError("内部エラー");
  // kUntouched marks commands that must leave the script's result as it was; the two queries do
  // answer, with 0 and -1.
  const struct {
    const char* name;
    std::vector<uint32_t> args;
    int32_t result;
  } cases[] = {
      {"is_tweet", {}, 0},
      {"twitter", {1, 2}, library_test::kUntouched},
      {"result_tweet", {}, -1},
      {"get_tweet_key", {1, 2}, library_test::kUntouched},
      {"set_tweet_key", {1, 2}, library_test::kUntouched},
      {"tweet_authorize", {}, library_test::kUntouched},
  };
  for (const auto& c : cases) {
    // Cleared for each command, so a line logged by an earlier one cannot satisfy the check.
    ClearLogs();
    EXPECT_EQ(Call(c.name, c.args), c.result) << c.name;
    EXPECT_TRUE(Logged(std::string(c.name) + " : NOT SUPPORT", 0)) << c.name;
  }
}

}  // namespace
