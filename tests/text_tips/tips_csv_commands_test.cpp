// The glossary table's commands through assembled scripts in a game folder: the CSV in data/,
// the access file in save/.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_variable_state.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "tests/support/engine_harness.h"
#include "tests/support/game_folder.h"
#include "text/tips_csv.h"

namespace {

// Three terms in file order か, あ, さ (UTF-8 here, CP932 on disk).
const char* const kCsv = u8"// glossary\r\n木,き,tree,t2\r\n雨,あめ,rain,r2\r\n桜,さくら,sakura,s2\r\n";

// Runs small scripts against the glossary commands and checks registers, string slots, the log and
// the bytes of the access file. SetUp points the global ProgramFolder at the test's folder and
// empties the global glossary table; TearDown undoes both, since they outlive a single test. A
// test writes any extra input files first, then calls Run, then reads results from the harness
// that Run left in h_. The access file holds two characters per term, placed by the term's row in
// the CSV.
class TipsCsvCommands : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    std::memcpy(saved_program_, ProgramFolder, kAdvPathMax);
    // ProgramFolder gets a copy with backslashes, while dir_ keeps its slashes for the test's own
    // file access. The path and its final null must fit in kAdvPathMax bytes.
    std::string program = dir_;
    for (char& c : program)
      if (c == '/') c = '\\';
    std::strcpy(ProgramFolder, program.c_str());
    TipsCsvTableRelease();
    WriteFile(dir_ + "/data/gloss.csv", platform::Utf8ToCp932(kCsv));
    WriteFile(dir_ + "/data/other.csv", "x,y,z,w\r\n");
  }
  void TearDown() override {
    TipsCsvTableRelease();
    std::memcpy(ProgramFolder, saved_program_, kAdvPathMax);
    GameFolderFixture::TearDown();
  }
  // Binary mode keeps each \r\n as written. An ofstream creates no folders, so data/ and save/
  // must already exist.
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream o(path, std::ios::binary);
    o << bytes;
  }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs body after the names every case uses; the script ends with `end`.
  void Run(const std::string& body) {
    // Each Run gets a new harness, so R and Slot tell only of the latest script. The new one is
    // built before the old one is destroyed.
    h_ = std::make_unique<sorvane_test::EngineHarness>();
    // The body follows these declarations directly, so it may open with .file or .text lines of
    // its own.
    h_->Assemble(std::string(u8R"(
.file f_csv "gloss.csv"
.file f_other "other.csv"
.file f_missing "missing.csv"
.text t_acc "tips.dat"
.text t_other_acc "other.dat"
.text t_rain "雨"
.text t_none "霧"
)") + body + "\n    end\n");
    h_->Run();
  }
  int32_t R(int n) { return h_->ctx()->script.RegisterFile[n]; }
  std::string Slot(int i) { return h_->ctx()->stringVariables.szSlots[i]; }
  std::string Access() { return ReadFile(dir_ + "/save/tips.dat"); }

  std::unique_ptr<sorvane_test::EngineHarness> h_;
  char saved_program_[kAdvPathMax];
};

// The second string(0) yields slot 1, which is why "sakura" lands there and not behind the doubled
// term in slot 0. Slot 1 receives only the selector 2 text: selectors 4, 7 and -1 answer with a
// number even though a destination is passed. Kana rows count from 0, so あ is 0, き is 1 and さ is
// 2.
TEST_F(TipsCsvCommands, ReadGetAndSelectors) {
  Run(R"(
    call tips_csv_read(f_csv, t_acc) -> r1
    call string(0) -> r2
    call tips_csv_get(1, 0, r2) -> r3
    call tips_csv_get(1, 0, r2) -> r4
    call string(0) -> r5
    call tips_csv_get(2, 2, r5) -> r6
    call tips_csv_get(2, 4, r5) -> r7
    call tips_csv_get(0, 4, 0) -> r8
    call tips_csv_get(1, 5, 0) -> r9
    call tips_csv_get(1, 9, 0) -> r10
    call tips_csv_get(1, 7, r5) -> r11
    call tips_csv_get(1, -1, r5) -> r12
    call tips_csv_search(t_rain) -> r13
    call tips_csv_get(3, 0, r5) -> r14
)");
  ExpectError("tips_csv_get error : 3 0");
  EXPECT_EQ(R(1), 3);
  EXPECT_EQ(Slot(0), "雨雨");  // appended twice
  EXPECT_EQ(R(3), 1);         // nRow
  EXPECT_EQ(Slot(1), "sakura");
  EXPECT_EQ(R(7), 2);   // kana row of さ, as the result with a string destination
  EXPECT_EQ(R(8), 1);   // き
  EXPECT_EQ(R(9), 0);   // flag A
  EXPECT_EQ(R(10), 1);  // any other selector: nRow
  EXPECT_EQ(R(11), 1);
  EXPECT_EQ(R(12), 1);  // a negative selector compares as 7+
  EXPECT_EQ(R(13), 1);
  EXPECT_EQ(R(14), 0);
  EXPECT_TRUE(Logged("tips_csv_get dic_no 1 [1]", 10));
  EXPECT_TRUE(Logged("tips_csv_read [GLOSS.CSV] 3", 10));
}

// The first two commands run before any read and so meet an empty table. With three terms loaded,
// rows 3 and -1 are the nearest indices outside 0..2.
TEST_F(TipsCsvCommands, SearchMissAndAccessRange) {
  Run(R"(
    call tips_csv_search(t_none) -> r1
    call tips_acc_set(0, 0, 1) -> r2
    call tips_csv_read(f_csv, t_acc) -> r3
    call tips_csv_search(t_none) -> r4
    call tips_acc_set(3, 0, 1) -> r5
    call tips_acc_set(-1, 0, 1) -> r6
    call tips_acc_set(0, 7, 1) -> r7
)");
  ExpectError("tips_csv_search not found [霧]");
  ExpectError("tips_acc_set : 範囲オーバーです[3]");
  ExpectError("tips_acc_set : 範囲オーバーです[-1]");
  EXPECT_EQ(R(1), -1);
  EXPECT_EQ(R(2), 0);  // empty table: no result written
  EXPECT_EQ(R(4), -1);
  EXPECT_EQ(R(5), -1);
  EXPECT_EQ(R(6), -1);
  EXPECT_EQ(R(7), 0);
}

TEST_F(TipsCsvCommands, SetAndSaveWritesTheFlagsAtFilePositions) {
  Run(R"(
    call tips_csv_read(f_csv, t_acc) -> r1
    call tips_acc_set(0, 0, 1) -> r2
    call tips_acc_save
)");
  // Three terms with two flags each make six characters; row 0, flag 0 is the first.
  EXPECT_EQ(Access(), "100000");
  // Sorted (雨 あめ first), the flag of 雨 set: the file still holds it at 雨's row.
  Run(R"(
    call tips_csv_read(f_csv, t_acc) -> r1
    call tips_csv_sort
    call string(0) -> r2
    call tips_csv_get(0, 0, r2) -> r3
    call tips_csv_get(1, 5, 0) -> r4
    call tips_acc_set(0, 6, 0x105) -> r5
    call tips_acc_save
)");
  EXPECT_EQ(Slot(0), "雨");
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(4), 1);  // 木 kept its flag from the file
  // After the sort index 0 is 雨, whose CSV row is 1, so its second flag sits at 1 * 2 + 1 = 3.
  // 0x105 cut to 8 bits is 5, stored as the character 5.
  EXPECT_EQ(Access(), "100500");  // the low 8 bits
  Run(R"(
    call tips_csv_read(f_csv, t_acc) -> r1
    call tips_csv_get(1, 6, 0) -> r2
    call tips_csv_get(0, 5, 0) -> r3
)");
  // This script does not sort, so index 1 is 雨 again and index 0 is 木.
  EXPECT_EQ(R(2), 5);
  EXPECT_EQ(R(3), 1);
}

TEST_F(TipsCsvCommands, AFailedReadKeepsTableAndPath) {
  Run(R"(
    call tips_csv_read(f_csv, t_acc) -> r1
    call tips_acc_set(2, 1, 1) -> r2
    call tips_csv_read(f_missing, t_other_acc) -> r3
    call tips_acc_save
)");
  ExpectError("tips_csv_read error : MISSING.CSV");
  EXPECT_EQ(R(3), 0);
  EXPECT_EQ(TipsCsv.nCount, 3);
  // Row 2, flag 1 is character 2 * 2 + 1 = 5, the last of six.
  EXPECT_EQ(Access(), "000001");  // written to the first glossary's file
  EXPECT_FALSE(platform::FileExists(dir_ + "/save/other.dat"));
}

// A CSV with nothing but a comment counts as a failed read. With no terms loaded the save must
// write nothing, or the player's stored flags would be lost.
TEST_F(TipsCsvCommands, ASaveAfterAnEmptyReadKeepsTheOldFile) {
  WriteFile(dir_ + "/save/tips.dat", "111111");
  WriteFile(dir_ + "/data/empty.csv", "// nothing here\r\n");
  Run(R"(
.file f_empty "empty.csv"
    call tips_csv_read(f_empty, t_acc) -> r1
    call tips_acc_save
)");
  ExpectError("tips_csv_read error : EMPTY.CSV");
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(Access(), "111111");
  EXPECT_TRUE(Logged("tips_acc_save : no glossary loaded", 16));
}

// "01" covers only the two flags of row 0. Row 1's first flag would be character 2, so it reads 0;
// had the program folder's "111111" been used, it would be 1.
TEST_F(TipsCsvCommands, AccessFileReadBackFromTheSaveFolderAndShortFiles) {
  WriteFile(dir_ + "/save/tips.dat", "01");
  WriteFile(dir_ + "/tips.dat", "111111");  // the program folder's copy is not read
  Run(R"(
    call tips_csv_read(f_csv, t_acc) -> r1
    call tips_csv_get(0, 6, 0) -> r2
    call tips_csv_get(1, 5, 0) -> r3
)");
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(3), 0);  // beyond the short file
}

TEST_F(TipsCsvCommands, EmptyReadingAndRefusedPaths) {
  WriteFile(dir_ + "/data/gap.csv", "a,か,x,y\r\nb,,x,y\r\nc,あ,x,y\r\n");
  Run(R"(
.file f_gap "gap.csv"
.text t_up "..\\system.dat"
    call tips_csv_read(f_gap, t_up) -> r1
    call tips_csv_get(2, 4, 0) -> r2
    call tips_acc_save
)");
  ExpectError("tips_csv error line 1 : GAP.CSV");
  ExpectError("tips_csv_read : access file path refused");
  ExpectError("script path refused: ");
  ExpectError("tips_acc_save : access file path refused");
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(TipsCsv.nCount, 3);  // the records stay
  EXPECT_EQ(R(2), -1);
  // One level up from save/ is dir_ itself, so this is where the refused path would have put the
  // file.
  EXPECT_FALSE(platform::FileExists(dir_ + "/system.dat"));
}

}  // namespace
