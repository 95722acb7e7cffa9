// Saving through the real program: a slot saved at a line and loaded back after the stage and
// the variables changed (the pictures, the line and the values come back), what the save's
// information commands read from it, a history save at a scene start, the favourite voice lines
// kept in their file, a return to the previous snapshot, and a second start that loads the
// slot the first one wrote.
#include <gtest/gtest.h>

#include "tests/e2e/program_harness.h"

namespace {

using e2e::GameFolder;
using e2e::Play;
using e2e::Shot;

// The first start has no system.dat yet; a debug run prints each scene's title as an error too.
const std::vector<std::string> kFirstStart = {"[file open error]", " -- / mem_cnt="};

constexpr uint32_t kBack = 0x203020, kRed = 0xFF0000, kBlue = 0x0000FF;

// Each step that writes a file (flushed to disk) ends its frame: a script may run only so long
// in one frame, and a slow disk must not make it look stuck.
// temp words are not part of a save: temp[4090] and temp[4091] tell a run that already loaded
// the slot, and the previous snapshot, once.
const char* const kSaveScript = u8R"(
.stamp 0x5EED0501
.file back "back"
.file red "#FFFF0000"
.file blue "#FF0000FF"
.file black "#FF000000"
.text fav_file "favorite.csv"
.equ LOADED 4090
.equ PREV 4091
start:
    call set_load_after_process(after_load)
    call sp_set_ex(back, 0, 0, 0, 0)
    call set_font_type(0)
    call text_init(24, 100, 560, 1080, 120, 100, 520, 12)
    ; A slot is there from an earlier run: the title's "continue" goes on there.
    call get_new_savefile -> r1
    mov r2, r1
    lt r2, 0
    if_not_goto continue_game, r2
    ; History saves on: the scene start writes the first one.
    call history_enable_face_btn(1, 1060, 4)
    call save_set_title("第一話　丘の道")
    call set_window_text("丘の道", 0)
    call wait_frame
    call is_history_save(1) -> r2
    call debug_trace("e2e: history save %d", r2, 0, 0, 0, 0, 0, 0)
    call sp_create(20, red, 100, 100, 200, 100)
    call run(0, 0, 0)
    call _text_show(0)
    mov r3, 0
    mov r4, 7
    mov user[r3], r4
    call text(0x0FFFFFFF, "Aki", "ここで保存する。", 0)
    mov r9, LOADED
    mov r8, temp[r9]
    if_not_goto first_time, r8
    ; Back after the load: the stage and the variable as they were at the line.
    mov r3, 0
    mov r5, user[r3]
    call debug_trace("e2e: after load user %d", r5, 0, 0, 0, 0, 0, 0)
    goto info
first_time:
    mov temp[r9], 1
    call save(1, 1)
    call wait_frame
    call debug_trace("e2e: saved", 0, 0, 0, 0, 0, 0, 0)
    ; The stage changes, then the slot is loaded.
    call sp_cls(20)
    call sp_create(21, blue, 700, 100, 200, 100)
    call run(0, 0, 0)
    mov r3, 0
    mov r4, 99
    mov user[r3], r4
    call text(0x0FFFFFFF, "Ren", "景色が変わった。", 0)
    call load(1)
    call debug_trace("e2e: load returned", 0, 0, 0, 0, 0, 0, 0)
info:
    ; What the slot says about itself.
    call is_save(1) -> r10
    call get_new_savefile -> r11
    call save_get_usermemory(1, 0) -> r12
    ; The date lands in temp words 3900-3903 (year, month, day, weekday).
    call save_get_date(1, 3900, 3901, 3902, 3903)
    mov r20, 3900
    mov r13, temp[r20]
    mov r20, 3901
    mov r14, temp[r20]
    mov r20, 3902
    mov r15, temp[r20]
    call debug_trace("e2e: slot %d newest %d user %d date %d-%d-%d", r10, r11, r12, r13, r14, r15, 0)
    ; Two favourite lines kept in their file.
    call favinit(fav_file)
    call favsetlimit(50)
    call favadd(1, "Aki", "VO01_MIO0001", "おはよう！") -> r17
    call favadd(2, "Ren", "VO_SORAHIKOKU0001", "おはよう、アキ。") -> r18
    call favsave -> r19
    call wait_frame
    call debug_trace("e2e: favourites %d %d saved %d", r17, r18, r19, 0, 0, 0, 0)
    ; The moment here kept as the previous snapshot; going back to it brings user[1] back.
    mov r3, 1
    mov r4, 11
    mov user[r3], r4
    call save_point(0)
    call save_point(1000)
    mov r9, PREV
    mov r8, temp[r9]
    if_not_goto prev_first, r8
    mov r3, 1
    mov r5, user[r3]
    call debug_trace("e2e: back at the kept moment user %d", r5, 0, 0, 0, 0, 0, 0)
    ; Slot 1's thumbnail, the screen as it was saved, drawn on a black panel.
    call sp_create(40, black, 900, 400, 320, 180)
    call thumbnail_set(40, 1, 0, 0)
    call run_no_wait
    goto idle
prev_first:
    mov temp[r9], 1
    mov r4, 22
    mov user[r3], r4
    call is_prev_data -> r6
    call debug_trace("e2e: previous kept %d", r6, 0, 0, 0, 0, 0, 0)
    call load(1000)
    goto idle
continue_game:
    call debug_trace("e2e: continue from %d", r1, 0, 0, 0, 0, 0, 0)
    call load(r1)
idle:
    call wait_frame
    goto idle
after_load:
    call debug_trace("e2e: after_load", 0, 0, 0, 0, 0, 0, 0)
    ret
)";

TEST(ProgramSave, ASlotSavedAtALineBringsTheStageBackInThisRunAndTheNext) {
  GameFolder g("e2e_save");
  std::string err;
  ASSERT_TRUE(g.Assemble(kSaveScript, &err)) << err;
  g.Put("data/back.bmp", e2e::SolidBmp(1280, 720, kBack));
  const std::string player =
      "after e2e: history save\n60 click 640 600\n"
      "after e2e: saved\n60 click 640 600\n"
      "after e2e: after_load\n60 click 640 600\n";
  constexpr int kFrames = 360;
  const Play p = g.Run(kFrames, player, "VEL_LOCAL_TIME=2026-12-19T10:20:30.000", 2);
  ASSERT_EQ(p.status, 0) << p.log;
  EXPECT_EQ(e2e::UnexpectedErrors(p, kFirstStart), "") << p.log;
  EXPECT_EQ(p.traces, (std::vector<std::string>{"history save 1", "saved", "after_load", "after load user 7",
                                                "slot 1 newest 1 user 7 date 2026-12-19",
                                                "favourites 1 2 saved 1", "previous kept 1", "after_load",
                                                "back at the kept moment user 11"}))
      << p.log;

  // Frames: the red box, then the blue one instead, then the red one back after the load.
  int red = -1, blue = -1, back = -1;
  for (int f = 2; f <= kFrames; f += 2) {
    const Shot s = g.Frame(f);
    ASSERT_FALSE(s.Empty()) << "frame " << f;
    const bool r = s.At(150, 150) == kRed && s.At(750, 150) == kBack;
    const bool b = s.At(150, 150) == kBack && s.At(750, 150) == kBlue;
    if (red < 0 && r) red = f;
    if (red > 0 && blue < 0 && b) blue = f;
    if (blue > 0 && back < 0 && r) back = f;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, red) << "the stage never changed";
  EXPECT_GT(back, blue) << "the load did not bring the red box back";

  // The thumbnail at the end: the saved screen in small, its red box in the panel's top left.
  const Shot end = g.Frame(kFrames);
  ASSERT_FALSE(end.Empty());
  EXPECT_GT(end.CountNear(900, 400, 960, 440, kRed, 40), 20);
  EXPECT_GT(end.CountNear(900, 400, 1220, 580, kBack, 20), 1000);
  EXPECT_EQ(end.At(150, 150), kRed);  // and in full size, as the kept moment had it
  EXPECT_EQ(end.At(1230, 590), kBack);

  // The files: the slot, the history save, the favourites (CP932 on disk).
  const std::vector<std::string> files = g.List("save");
  EXPECT_TRUE(g.Exists("save/save001.dat")) << ::testing::PrintToString(files);
  int hist = 0;
  for (const std::string& f : files) hist += f.rfind("hist", 0) == 0 && f.size() == 16;
  EXPECT_EQ(hist, 1) << ::testing::PrintToString(files);
  const std::string fav = g.Read("save/favorite.csv");
  EXPECT_NE(fav.find("VO01_MIO0001"), std::string::npos) << fav;
  EXPECT_NE(fav.find("VO_SORAHIKOKU0001"), std::string::npos) << fav;
  EXPECT_NE(fav.find("\x82\xa8\x82\xcd\x82\xe6\x82\xa4\x81\x49"), std::string::npos) << fav;  // おはよう！

  // The next start goes on from the slot: the red box and the saved line's variable.
  const Play again = g.Run(200, "", "", 200);
  ASSERT_EQ(again.status, 0) << again.log;
  EXPECT_EQ(e2e::UnexpectedErrors(again, {}), "") << again.log;
  ASSERT_GE(again.traces.size(), 2u) << again.log;
  EXPECT_EQ(again.traces[0], "continue from 1");
  EXPECT_EQ(again.traces[1], "after_load");
  const Shot s = g.Frame(200);
  ASSERT_FALSE(s.Empty());
  EXPECT_EQ(s.At(150, 150), kRed);
  EXPECT_EQ(s.At(750, 150), kBack);
}

}  // namespace
