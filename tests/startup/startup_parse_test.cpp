// Pure start-up rules: build flags, command line, company name, version file, paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/startup/build_flags.h"
#include "engine/startup/command_line.h"
#include "engine/startup/program_checks.h"
#include "engine/startup/startup_globals.h"
#include "engine/startup/version_info.h"
#include "platform/ini.h"
#include "platform/ui.h"
#include "platform/version_info.h"

namespace {

// Checks the start-up rules that turn text into settings, feeding literal strings and comparing
// the results, mostly in tables with one row per rule. Version text takes the longest path:
// VersionFileParse splits it into entries, AdvVersionInfoTake checks them and fills
// VersionInfoStrings and the build flags, and AdvBuildFlagsApply copies the flags into the engine
// globals. Those globals are shared by the whole test program, so the version tests that read them
// call AdvStartupGlobalsReset first. The other tests work on local buffers and return values.
TEST(BuildFlags, CommentsSelectSizeModeAndSwitches) {
  struct Case {
    const char* comments;
    int size_class, width, height, run_mode;
    int ruby, grid, skip_ini, single_skip, fixed;
  };
  const Case cases[] = {
      {"", 0, 1280, 720, 0, 1, 1, 0, 0, 0},
      {" SVGA", 2, 800, 600, 0, 1, 1, 0, 0, 0},
      {" VGA", 1, 640, 480, 0, 1, 1, 0, 0, 0},
      {" W600P", 3, 960, 600, 0, 1, 1, 0, 0, 0},
      {" FHD", 5, 1920, 1080, 0, 1, 1, 0, 0, 0},
      {" FHD SVGA", 2, 800, 600, 0, 1, 1, 0, 0, 0},  // SVGA wins over FHD
      {"SVGA", 0, 1280, 720, 0, 1, 1, 0, 0, 0},      // flags begin with their blank
      {" -RUBY -GRPOS", 0, 1280, 720, 0, 0, 0, 0, 0, 0},
      {" -DL", 0, 1280, 720, 1, 1, 1, 1, 0, 0},
      {"x-BOOT2SKIP", 0, 1280, 720, 0, 1, 1, 0, 1, 0},  // found anywhere
      {"-DISWND", 0, 1280, 720, 3, 1, 1, 0, 0, 1},
      {" -DL -DISWND", 0, 1280, 720, 3, 1, 1, 1, 0, 1},
      {" VGA -RUBY -BOOT2SKIP", 1, 640, 480, 0, 0, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comments);
    BuildFlags f = AdvBuildFlagsParse(c.comments, 0);
    int w = 0, h = 0;
    AdvScreenSizeFromClass(f.nSizeClass, &w, &h);
    EXPECT_EQ(f.nSizeClass, c.size_class);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(f.nRunMode, c.run_mode);
    EXPECT_EQ(f.bRubyEnable, c.ruby);
    EXPECT_EQ(f.bFinePosGrid, c.grid);
    EXPECT_EQ(f.bSkipInstallerIni, c.skip_ini);
    EXPECT_EQ(f.bSingleInstanceSkip, c.single_skip);
    EXPECT_EQ(f.bFixedScreenMode, c.fixed);
  }
  // No size flag keeps the class that was there.
  EXPECT_EQ(AdvBuildFlagsParse(" -RUBY", 3).nSizeClass, 3);
  // With no flags at all, the size class passed in is still handed back.
  EXPECT_EQ(AdvBuildFlagsNone(5).nSizeClass, 5);
}

// Only a Comments entry turns ruby and the fine position grid on; an empty one does, a missing
// one sets no flag at all.
TEST(VersionInfo, MissingCommentsSetsNoFlags) {
  struct Case { const char* comments_line; uint8_t ruby, grid; int width; };
  const Case cases[] = {{"", 0, 0, 1280}, {"Comments=\n", 1, 1, 1280}, {"Comments= SVGA -GRPOS\n", 1, 0, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comments_line);
    // Without the reset, a row could pass on values that an earlier row left behind.
    AdvStartupGlobalsReset();
    platform::VersionFile f;
    std::string text = std::string("CompanyName=m/s\nProductName=p\nOriginalFilename=o\n") + c.comments_line;
    ASSERT_EQ(platform::VersionFileParse(text, &f), platform::VersionFileStatus::kOk);
    BuildFlags flags = {};
    // 7 is neither of the expected values, so the first row proves that AdvVersionInfoTake writes
    // 0 itself when Comments is missing.
    flags.bRubyEnable = flags.bFinePosGrid = 7;
    ASSERT_EQ(AdvVersionInfoTake(f, &flags), 0);
    AdvBuildFlagsApply(flags);
    EXPECT_EQ(bRubyEnable, c.ruby);
    EXPECT_EQ(bFinePosGrid, c.grid);
    EXPECT_EQ(RunMode, 0);
    EXPECT_EQ(bFixedScreenMode, 0);
    // The width follows from the size class: " SVGA" gives 800, and no size flag leaves 1280.
    EXPECT_EQ(ScreenWidth, c.width);
  }
  // The last row leaves a width of 800, which must not reach later tests.
  AdvStartupGlobalsReset();
}

// An option counts only right behind a '/'. In the rows /DX sets bit 0x8, /DIB clears it, /NA
// clears bit 0x1 and /VS sets the vsync value to 0. "/NA/DIB/VS/MOVIESKIP" therefore takes 0x9 to
// 0x8 and then to 0x0.
TEST(CommandLine, OptionsArePrefixesTriedInOrder) {
  struct Case {
    const char* line;
    uint32_t flags_in;
    int movie_skip;
    uint32_t flags_out;
    uint32_t vsync;
  };
  const Case cases[] = {
      {"", 0x9, 0, 0x9, 1},
      {"/MOVIESKIP", 0x9, 1, 0x9, 1},
      {"/DIB", 0x9, 0, 0x1, 1},
      {"/DX", 0x1, 0, 0x9, 1},
      {"/DX /DIB", 0x1, 0, 0x1, 1},  // the later option wins
      {"/DIB /DX", 0x9, 0, 0x9, 1},
      {"/DXfoo", 0x0, 0, 0x8, 1},    // a word that begins with DX counts
      {"/dx", 0x0, 0, 0x0, 1},       // case-sensitive
      {"//DX", 0x0, 0, 0x8, 1},      // the search goes on right after a '/' that matched nothing
      {"/VS", 0x9, 0, 0x9, 0},
      {"/NA", 0x9, 0, 0x8, 1},
      {"/NA/DIB/VS/MOVIESKIP", 0x9, 1, 0x0, 0},
      {"DX NA", 0x1, 0, 0x1, 1},     // no '/', no option
      {"/MOVIESKIPDX", 0x0, 1, 0x0, 1},  // after a match the text behind the word is no option
      {"/x/DX", 0x0, 0, 0x8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CommandLineOptions o = {0, c.flags_in, 1};
    AdvCommandLineApply(c.line, &o);
    EXPECT_EQ(o.bMovieSkip, c.movie_skip);
    EXPECT_EQ(o.dwRenderFlags, c.flags_out);
    EXPECT_EQ(o.dwVsync, c.vsync);
  }
  char a0[] = "sorvane", a1[] = "/DX", a2[] = "/NA";
  char* argv[] = {a0, a1, a2};
  // The program name in argv[0] is left out and the rest is joined with single blanks, which gives
  // the form AdvCommandLineApply reads.
  EXPECT_EQ(AdvCommandLineJoin(3, argv), "/DX /NA");
  EXPECT_EQ(AdvCommandLineJoin(1, argv), "");
}

// Only the first '/' separates, so "A/B/C" keeps "B/C" as the second part; without a slash the
// second part is empty.
TEST(VersionInfo, CompanyNameSplitsAtTheFirstSlash) {
  struct Case { const char* company; const char* maker; const char* sub; };
  const Case cases[] = {
      {"A/B", "A", "B"},
      {"A", "A", ""},
      {"", "", ""},
      {"A/B/C", "A", "B/C"},
      {"\tA\t/\tB", "A", "B"},                    // tabs dropped from both
      {"\x95\x5C/sub", "\x95\x5C", "sub"},        // a trail byte 0x5C is part of its character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.company);
    char maker[kAdvPathMax], sub[kAdvPathMax];
    AdvCompanyNameSplit(c.company, maker, sub, kAdvPathMax);
    EXPECT_STREQ(maker, c.maker);
    EXPECT_STREQ(sub, c.sub);
  }
}

// Error 4 stands for the company name, 6 for the product name and 7 for the original file name. An
// empty CompanyName is an error just like a missing one.
TEST(VersionInfo, MissingEntriesGiveTheirErrorNumbers) {
  struct Case { const char* text; platform::VersionFileStatus status; int error; };
  const Case cases[] = {
      {"CompanyName=m/s\nProductName=p\nOriginalFilename=o\nComments= SVGA\n", platform::VersionFileStatus::kOk, 0},
      {"ProductName=p\nOriginalFilename=o\n", platform::VersionFileStatus::kOk, 4},
      {"CompanyName=\nProductName=p\nOriginalFilename=o\n", platform::VersionFileStatus::kOk, 4},
      {"CompanyName=m\nOriginalFilename=o\n", platform::VersionFileStatus::kOk, 6},
      {"CompanyName=m\nProductName=p\n", platform::VersionFileStatus::kOk, 7},
      {"just text\n", platform::VersionFileStatus::kNoEntries, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AdvStartupGlobalsReset();
    platform::VersionFile f;
    ASSERT_EQ(platform::VersionFileParse(c.text, &f), c.status);
    // An error of -1 marks a row whose text does not parse, so there are no entries to take.
    if (c.error < 0) continue;
    BuildFlags flags = {};
    EXPECT_EQ(AdvVersionInfoTake(f, &flags), c.error);
  }
}

// The parser skips the UTF-8 byte order mark, drops the blank before '=' and the '\r' at the line
// end, but keeps the blank after '='. That blank matters because " FHD" is matched together with
// it.
TEST(VersionInfo, ValuesKeepLeadingBlanksAndBecomeCp932) {
  AdvStartupGlobalsReset();
  platform::VersionFile f;
  // The byte order mark is a literal of its own because a hex escape runs on over hex digits and
  // would swallow the 'C' of CompanyName.
  ASSERT_EQ(platform::VersionFileParse(
                "\xEF\xBB\xBF" u8"CompanyName =社名/サブ\r\nProductName=製品\r\nOriginalFilename=game\r\n"
                "Comments= FHD -RUBY\r\nProductName=second\r\n",
                &f),
            platform::VersionFileStatus::kOk);
  EXPECT_EQ(f.comments, " FHD -RUBY");
  BuildFlags flags = {};
  ASSERT_EQ(AdvVersionInfoTake(f, &flags), 0);
  // The input is written in u8 literals and the expected values are plain ones, so a match proves
  // the conversion to CP932.
  EXPECT_STREQ(VersionInfoStrings.szMakerFolder, "社名");  // CP932 literals in this build
  EXPECT_STREQ(VersionInfoStrings.szMakerSubFolder, "サブ");
  EXPECT_STREQ(VersionInfoStrings.szProductName, "製品");  // the first line of a key wins
  EXPECT_STREQ(VersionInfoStrings.szProgramName, "game");
  EXPECT_EQ(flags.nSizeClass, 5);
  EXPECT_EQ(flags.bRubyEnable, 0);
}

TEST(ProgramPath, CheckedInCp932Bytes) {
  std::string folder_box;
  // 259 CP932 bytes pass, 260 do not.
  std::string base = "/g/";
  EXPECT_EQ(AdvProgramPathCheck(base + std::string(256, 'a'), &folder_box), ProgramPathProblem::kNone);
  EXPECT_EQ(AdvProgramPathCheck(base + std::string(257, 'a'), &folder_box), ProgramPathProblem::kTooLong);
  // Kana are two bytes in CP932 but three in UTF-8: 128 of them (256 bytes) + "/g/" = 259.
  std::string kana;
  for (int i = 0; i < 128; ++i) kana += u8"あ";
  // Makes sure the UTF-8 path (3 + 128 * 3 = 387 bytes) is over the limit, so a check that counted
  // UTF-8 bytes would fail below.
  ASSERT_GT(base.size() + kana.size(), 260u);
  EXPECT_EQ(AdvProgramPathCheck(base + kana, &folder_box), ProgramPathProblem::kNone);
  EXPECT_EQ(AdvProgramPathCheck(base + kana + "x", &folder_box), ProgramPathProblem::kTooLong);
}

TEST(ProgramPath, FolderOutsideCp932IsReportedWithQuestionMarks) {
  std::string folder_box;
  EXPECT_EQ(AdvProgramPathCheck(u8"/home/\U0001F600x/sorvane", &folder_box), ProgramPathProblem::kFolderNotCp932);
  // The folder comes back without the program name, and the four UTF-8 bytes of the lost character
  // become one '?'.
  EXPECT_EQ(folder_box, "/home/?x");
  // '?' itself is a legal file-name character, not a sign of a lost one.
  EXPECT_EQ(AdvProgramPathCheck("/home/what?/sorvane", &folder_box), ProgramPathProblem::kNone);
  // Only the folder counts: the program's own name is not checked.
  EXPECT_EQ(AdvProgramPathCheck(u8"/home/g/\U0001F600", &folder_box), ProgramPathProblem::kNone);
}

// Five bytes hold four characters and the NUL. When the text does not fit, each function returns
// false but leaves the buffer differently: copy keeps what fits, append changes nothing and format
// leaves an empty string.
TEST(BoundedCopy, NeverOverrunsOrSplitsACharacter) {
  char buf[5];
  EXPECT_TRUE(AdvStrCopy(buf, sizeof buf, "abcd"));
  EXPECT_STREQ(buf, "abcd");
  EXPECT_FALSE(AdvStrCopy(buf, sizeof buf, "abcde"));
  EXPECT_STREQ(buf, "abcd");
  EXPECT_FALSE(AdvStrCopy(buf, sizeof buf, "abc\x82\xA0"));  // the kana would not fit whole
  EXPECT_STREQ(buf, "abc");
  // "abc" plus "xy" needs six bytes with the NUL; cutting would have given "abcx", so append takes
  // all or nothing.
  EXPECT_FALSE(AdvStrAppend(buf, sizeof buf, "xy"));
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(AdvStrAppend(buf, sizeof buf, "x"));
  EXPECT_FALSE(AdvStrFormat(buf, sizeof buf, "%s", "toolong"));
  EXPECT_STREQ(buf, "");
}

// Section and key names match without regard to case, and the blanks around them are ignored. The
// value loses its outer blanks and quotes but keeps the blank inside, and the first matching key
// wins over "second".
TEST(IniRules, PrivateProfileLookup) {
  const std::string text =
      "; comment\r\n[Other]\r\nSaveFold=wrong\r\n[ install ]\r\n  savefold  =  \"/tmp/a b\"  \r\n"
      "SaveFold=second\r\n[INSTALL]\r\nEmpty=\r\n";
  bool found = false;
  EXPECT_EQ(platform::IniLookup(text, "INSTALL", "SaveFold", &found), "/tmp/a b");
  EXPECT_TRUE(found);
  // A missing key also gives an empty string, so only `found` tells it from a key with an empty
  // value.
  EXPECT_EQ(platform::IniLookup(text, "INSTALL", "Missing", &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(platform::IniLookup(text, "Other", "savefold", &found), "wrong");
}

// The arguments are the test's answer, the environment text, the default and the number of
// buttons. A test answer of -1 means none, "yes" picks button 0 and "no" button 1.
TEST(BoxAnswers, TestThenEnvironmentThenDefault) {
  EXPECT_EQ(platform::BoxAnswerChoose(1, "yes", 0, 2), 1);
  EXPECT_EQ(platform::BoxAnswerChoose(-1, "yes", 1, 2), 0);
  EXPECT_EQ(platform::BoxAnswerChoose(-1, "no", 0, 2), 1);
  EXPECT_EQ(platform::BoxAnswerChoose(-1, nullptr, 1, 2), 1);
  EXPECT_EQ(platform::BoxAnswerChoose(-1, "no", 0, 1), 0);  // an OK box has one answer
  // 5 is no button of a two-button box and "maybe" is no known word, so the default 0 is left.
  EXPECT_EQ(platform::BoxAnswerChoose(5, "maybe", 0, 2), 0);
}

}  // namespace
