// The script core through the real program: the interpreter, the call stack, the script thread,
// the work thread, waits, strings, the library's files and queries, the system files it leaves.
#include <gtest/gtest.h>

#include "tests/e2e/program_harness.h"
#include "tests/support/zip_builder.h"

namespace {

using e2e::GameFolder;
using e2e::Play;

// The first start has no system.dat yet: that one error is the only one a clean run may log.
const std::vector<std::string> kFirstStart = {"[file open error]"};

const char* const kCoreScript = u8R"(
.stamp 0x5EED0101
.file ini_file "e2e.ini"
.file in_pac "note.txt"
.file table "table.txt"
.text diary_file "diary.txt"
.text kana "あいうえお"
; Each step that writes a file (flushed to disk) ends its frame: a script may run only so long
; in one frame, and a slow disk must not make it look stuck.
start:
    ; Sum 1..100 in a loop; signed division truncates toward zero.
    mov r1, 0
    mov r2, 1
sum_loop:
    add r1, r2
    add r2, 1
    mov r3, r2
    le r3, 100
    if_not_goto sum_done, r3
    goto sum_loop
sum_done:
    mov r4, -7
    idiv r4, 2
    call debug_trace("e2e: sum %d div %d", r1, r4, 0, 0, 0, 0, 0)
    ; Two nested subroutines see the call stack grow; back here it is empty again.
    gosub outer
    call lsize -> r22
    call debug_trace("e2e: depth %d %d back %d", r20, r21, r22, 0, 0, 0, 0)
    ; The script thread runs once a frame beside the main script.
    mov r30, 0
    call create_thread(counter)
    call wait_sync_begin
    call wait(500, 0)
    call wait_sync_get_time -> r5
    call exit_thread
    mov r6, r30
    gt r6, 20
    call debug_trace("e2e: waited %d thread ran %d", r5, r6, 0, 0, 0, 0, 0)
    ; A block on the work thread; the main script goes on after it.
    call work_process_begin
    mov r31, 6
    imul r31, 7
    call work_process_end
    call debug_trace("e2e: work %d", r31, 0, 0, 0, 0, 0, 0)
    ; Strings: formatted, appended, cut by characters (two bytes each here).
    call string(0) -> r10
    call wsprint(r10, "%d/%d", 12, 34, 0, 0, 0, 0, 0, 0)
    call strcat(r10, "・猫")
    call string(0) -> r11
    call strcpy(r11, kana, -1)
    call strcut(r11, 3) -> r12
    call strlen(r11) -> r13
    call debug_trace("e2e: string %t cut %t len %d", r10, r11, r13, 0, 0, 0, 0)
    ; The archive named by archive.dat is searched after data/.
    call file_exist("note.txt") -> r14
    call file_exist("absent.txt") -> r15
    call debug_trace("e2e: exist %d %d", r14, r15, 0, 0, 0, 0, 0)
    ; An ini file in the save folder, written and read back.
    call write_private_profile_string("Game", "Hero", "ユウ", ini_file) -> r16
    call wait_frame
    call write_private_profile_int("Game", "Level", 42, ini_file) -> r16
    call wait_frame
    call get_private_profile_int("Game", "Level", 0, ini_file) -> r17
    call string(0) -> r18
    call get_private_profile_string("Game", "Hero", "?", r18, ini_file) -> r19
    call debug_trace("e2e: ini %d %t", r17, r18, 0, 0, 0, 0, 0)
    ; The text-input dialog: the player types a line, which goes into a file of the save folder.
    call string(0) -> r23
    call edit(r23, "ひとこと", "", 20) -> r24
    call string(0) -> r25
    call strcpy(r25, diary_file, -1)
    call append_set_file(r25)
    call append_file(r23)
    call wait_frame
    call debug_trace("e2e: typed %d %t", r24, r23, 0, 0, 0, 0, 0)
    ; A data file: its numbers into temp words 10-13, its string by its word.
    call open_file(table) -> r32
    call read_file(r32, 10, 4) -> r33
    call close_file(r32)
    mov r34, 10
    mov r35, temp[r34]
    mov r34, 13
    mov r36, temp[r34]
    call debug_trace("e2e: table %d %d %d", r33, r35, r36, 0, 0, 0, 0)
    ; Math in fixed point (x 10000), and the platform as the scripts know it.
    call sin(15708) -> r37
    call sqrt(20000) -> r38
    call abs(-12) -> r39
    call get_os_version(0) -> r40
    call debug_trace("e2e: math %d %d %d os %d", r37, r38, r39, r40, 0, 0, 0)
    call string(0) -> r41
    call get_save_folder(r41) -> r42
    call debug_trace("e2e: save folder %t", r41, 0, 0, 0, 0, 0, 0)
    ; The local date and time the run was given.
    call get_date_code -> r26
    call get_time_code -> r27
    call debug_trace("e2e: date %d time %d", r26, r27, 0, 0, 0, 0, 0)
    ; A file entered is kept in the access records, written with system.dat.
    call entry_access(in_pac)
    call check_access(in_pac, 0, 0, 0, 0, 0, 0, 0) -> r28
    call system_data_save
    call wait_frame
    call debug_trace("e2e: access %d", r28, 0, 0, 0, 0, 0, 0)
    call debug_trace("e2e: done", 0, 0, 0, 0, 0, 0, 0)
idle:
    call wait_frame
    goto idle

outer:
    call lsize -> r20
    gosub inner
    ret
inner:
    call lsize -> r21
    ret
counter:
    add r30, 1
    ret
)";

// One run of the core script: every step's trace in order, with the values the script computed,
// then the files the run left in the save folder.
TEST(ProgramScript, CoreScriptRunsAndLeavesItsFiles) {
  GameFolder g("e2e_script");
  std::string err;
  ASSERT_TRUE(g.Assemble(kCoreScript, &err)) << err;
  g.Put("data/archive.dat", std::string("data|e2e"));
  g.Put("e2e.pac", vel_file_test::BuildZip({{"note.txt", "in the archive", true}}));
  g.Put("data/table.txt", std::string("1, 2, \"ab\"\r\n-5 //note\r\n7\r\n"));
  const std::string input = u8"after text dialog open: ひとこと\n"
                            u8"10 text \"晴れ\"\n"
                            "30 down tab\n32 up tab\n40 down enter\n42 up enter\n";
  const Play p = g.Run(200, input, "VEL_LOCAL_TIME=2026-12-19T10:20:30.000");
  ASSERT_EQ(p.status, 0) << p.log;
  EXPECT_EQ(e2e::UnexpectedErrors(p, kFirstStart), "") << p.log;

  ASSERT_GE(p.traces.size(), 3u) << p.log;
  EXPECT_EQ(p.traces[0], "sum 5050 div -3");
  EXPECT_EQ(p.traces[1], "depth 1 2 back 0");
  // The wait is timed on the frame clock (16 ms a frame); the thread ran every one of them.
  const std::string waited = e2e::TraceStarting(p, "waited ");
  const long ms = e2e::NumberAfter(waited, "waited ");
  EXPECT_GE(ms, 496) << waited;
  EXPECT_LE(ms, 530) << waited;
  EXPECT_NE(waited.find("thread ran 1"), std::string::npos) << waited;
  EXPECT_EQ(e2e::TraceStarting(p, "work "), "work 42");
  EXPECT_EQ(e2e::TraceStarting(p, "string "), u8"string 12/34・猫 cut あいう len 6");
  EXPECT_EQ(e2e::TraceStarting(p, "exist "), "exist 1 0");
  EXPECT_EQ(e2e::TraceStarting(p, "ini "), u8"ini 42 ユウ");
  EXPECT_EQ(e2e::TraceStarting(p, "typed "), u8"typed 1 晴れ");
  // The comment takes its line end with it: "-5" and "7" join.
  EXPECT_EQ(e2e::TraceStarting(p, "table "), "table 1 1 -57");
  // sin(1.5708) is a hair below 1: the fixed point truncates it to 9999.
  EXPECT_EQ(e2e::TraceStarting(p, "math "), "math 9999 14142 12 os 6");
  // The save folder as the scripts see paths: backslashes, ending in the game's save folder.
  const std::string folder = e2e::TraceStarting(p, "save folder ");
  ASSERT_GE(folder.size(), 10u);
  EXPECT_EQ(folder.substr(folder.size() - 10), "\\game\\save") << folder;
  const std::string when = e2e::TraceStarting(p, "date ");
  EXPECT_EQ(e2e::NumberAfter(when, "date "), 20261219) << when;
  // A second into the run: the clock starts where it was told and goes on with the frames.
  EXPECT_GE(e2e::NumberAfter(when, "time ") / 1000, 102030) << when;
  EXPECT_LE(e2e::NumberAfter(when, "time ") / 1000, 102032) << when;
  EXPECT_NE(e2e::TraceStarting(p, "access "), "access 0");
  EXPECT_EQ(p.traces.back(), "done") << p.log;

  // What the player keeps: the ini (CP932 on disk), the typed line, system.dat with the
  // script's stamp, config.dat, the access records.
  // File names are kept upper-cased, as the data lists hold them.
  const std::string ini = g.Read("save/E2E.INI");
  EXPECT_NE(ini.find("[Game]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Level=42"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Hero=\"\x83\x86\x83\x45\""), std::string::npos) << ini;  // "ユウ", quoted
  EXPECT_EQ(g.Read("save/diary.txt"), "\x90\xb0\x82\xea\r\n");             // 晴れ
  const std::string system = g.Read("save/system.dat");
  ASSERT_GE(system.size(), 6u);
  EXPECT_EQ(system.substr(2, 4), std::string("\x01\x01\xed\x5e"));  // the stamp after the version word
  EXPECT_EQ(g.Read("save/config.dat").size(), 36u);
  EXPECT_TRUE(g.Exists("save/access.dat"));

  // A second start reads what the first wrote: no missing system.dat any more.
  const Play again = g.Run(60, "");
  ASSERT_EQ(again.status, 0) << again.log;
  EXPECT_EQ(e2e::UnexpectedErrors(again, {}), "") << again.log;
}

}  // namespace
