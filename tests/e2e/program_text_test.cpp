// Text and the player's controls through the real program, played by a scripted player: the
// message window's lines revealed and clicked on, a glossary link in its own colour with its
// open and close routines and the term's access file, a hotkey, the window-mode key (message
// 0), a choice (its events are script messages too), skip refused on an unread line (message
// 1) and then let through, auto mode, the player-name box with a moved OK button and the text
// speed preview, the history log and the backlog view.
#include <gtest/gtest.h>

#include "tests/e2e/program_harness.h"

namespace {

using e2e::GameFolder;
using e2e::Play;
using e2e::Shot;

const std::vector<std::string> kFirstStart = {"[file open error]"};

constexpr uint32_t kBack = 0x102030;

const char* const kTextScript = u8R"(
.stamp 0x5EED0401
.file back "back"
.file plate "plate"
.file ok_pic "okbtn"
.file dark "#FF000000"
.file tips "tips.csv"
.text tips_acc "tips.dat"
.text name_default "ソラ"
start:
    call sp_set_ex(back, 0, 0, 0, 0)
    call run(0, 0, 0)
    call set_font_type(0)
    call set_font_color(0xFFFFFFFF, 0xFF000000)
    call text_init(24, 100, 560, 1080, 120, 100, 520, 12)
    call create_message(on_message)
    call system_btn_set(16, on_esc, 0)
    call history_init(0, 0, 0, 32, -28, 6, 28, 0xFFFFFF, 0xFFFFF0A0)
    call history_set_rect(160, 380, 1120, 680)
    call tips_csv_read(tips, tips_acc) -> r40
    call tips_set_color(0xFFFFC040, 0xFF402000)
    call tips_set_call(tip_open, tip_close)
    call tips_reset
    call enable_window_change(1)
    call debug_trace("e2e: glossary %d", r40, 0, 0, 0, 0, 0, 0)
    call _text_show(0)
    call text(0x0FFFFFFF, "Aki", "今夜は<d1>星祭り</d>があるんだって。", 0)
    call debug_trace("e2e: line 1 read", 0, 0, 0, 0, 0, 0, 0)
    ; The open and close routines end with the link's line (the close runs at every line end).
    call tips_init
    call text(0x0FFFFFFF, "Ren", "Escを押してから、選んで。", 0)
    call debug_trace("e2e: choices", 0, 0, 0, 0, 0, 0, 0)
    call select_init(plate, 0xFFFFFF, 0xFFE0A0, 0xFFFFFF)
    call begin_select(1)
    call select("駅前の喫茶店", pick_a, 440, 200, 3, 0)
    call select("丘の上の夜", pick_b, 440, 320, 3, 0)
    call end_select
pick_a:
    call debug_trace("e2e: picked a", 0, 0, 0, 0, 0, 0, 0)
    goto picked
pick_b:
    call debug_trace("e2e: picked b", 0, 0, 0, 0, 0, 0, 0)
picked:
    ; Skip is refused on a line not read yet: the script hears message 1 and the line waits.
    call skip_set(1)
    call text(0x0FFFFFFF, 0x0FFFFFFF, "まだ読んでいない行。", 0)
    call debug_trace("e2e: unread line read", 0, 0, 0, 0, 0, 0, 0)
    ; With unread skip allowed the lines pass by themselves.
    call skip_unread_set(1)
    call skip_set(1)
    call text(0x0FFFFFFF, 0x0FFFFFFF, "飛ばす一行目。", 0)
    call text(0x0FFFFFFF, 0x0FFFFFFF, "飛ばす二行目。", 0)
    call skip_set(0)
    call debug_trace("e2e: skipped", 0, 0, 0, 0, 0, 0, 0)
    ; Auto mode: the line goes on by itself after a while.
    call auto_set(1)
    call text(0x0FFFFFFF, 0x0FFFFFFF, "自動で進む行。", 0)
    call auto_set(0)
    call debug_trace("e2e: auto passed", 0, 0, 0, 0, 0, 0, 0)
    ; The name box: the player types a name, OK accepts it, the lines use it. The OK button
    ; is moved to its place; the text speed preview runs above.
    call text_hide(0)
    call btn_init(6, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set(6, 0, ok_pic, name_ok, 0, 0, 0)
    call btn_set_pos(6, 0, 570, 440)
    call text_time_check_init("文字の速さはこのくらいです。", 100, 100, 700, 60)
    call run_no_wait
    mov r70, 0
    call player_name_set_begin(name_default, 6, 440, 320, 400, 48, 32)
name_wait:
    call wait_frame
    mov r71, r70
    eq r71, 0
    if_not_goto name_done, r71
    goto name_wait
name_done:
    call text_time_check_uninit
    call player_name_set_check -> r72
    call player_name_set_end
    call btn_uninit(6)
    call run_no_wait
    call is_playername -> r73
    call debug_trace("e2e: name accepted %d changed %d", r72, r73, 0, 0, 0, 0, 0)
    call _text_show(0)
    call text(0x0FFFFFFF, "/n", "ぼくは/nだ。", 0)
    ; The history log holds the lines read, newest first; the backlog shows them.
    call history_get_count -> r74
    call string(0) -> r75
    call string(0) -> r76
    call string(0) -> r77
    call history_get_text(0, r75, r76, r77) -> r78
    call debug_trace("e2e: history %d newest %t: %t", r74, r75, r77, 0, 0, 0, 0)
    call text_hide(0)
    call sp_create(60, dark, 0, 0, 1280, 720)
    call run_no_wait
    call history_begin
    call debug_trace("e2e: backlog", 0, 0, 0, 0, 0, 0, 0)
idle:
    call wait_frame
    goto idle

on_message:
    call get_message -> r60
    call debug_trace("e2e: message %d", r60, 0, 0, 0, 0, 0, 0)
    ret
on_esc:
    call debug_trace("e2e: esc", 0, 0, 0, 0, 0, 0, 0)
    ret
name_ok:
    mov r70, 1
    ret
; The line with the link is up: its one link is entry 0; the term is marked seen.
tip_open:
    call tips_get_last -> r61
    call tips_acc_set(0, 0, 1)
    call tips_acc_save
    call debug_trace("e2e: tip open %d", r61, 0, 0, 0, 0, 0, 0)
    ret
tip_close:
    call debug_trace("e2e: tip close", 0, 0, 0, 0, 0, 0, 0)
    ret
)";

const char* const kPlayer = u8R"(after e2e: glossary
90 click 640 600
after e2e: line 1 read
60 down esc
62 up esc
75 window_key
90 click 640 600
after e2e: choices
30 move 640 350
60 click 640 350
after e2e: picked
90 click 640 600
after player_name_set_begin
20 down end
22 up end
30 down backspace
32 up backspace
40 down backspace
42 up backspace
60 text "ユウ"
100 click 640 464
after e2e: name accepted
90 click 640 600
)";

TEST(ProgramText, APlayerReadsChoosesSkipsNamesAndOpensTheBacklog) {
  GameFolder g("e2e_text");
  std::string err;
  ASSERT_TRUE(g.Assemble(kTextScript, &err)) << err;
  g.Put("data/back.bmp", e2e::SolidBmp(1280, 720, kBack));
  g.Put("data/plate.bmp", e2e::SolidBmp(400, 60, 0x404040));
  g.Put("data/okbtn.bmp", e2e::SolidBmp(140, 48, 0x406080));
  g.Put("data/tips.csv", std::string("\x90\xaf\x8d\xd5\x82\xe8,\x82\xd9\x82\xb5\x82\xdc\x82\xc2\x82\xe8,"
                                     "\"\x92\xac\x82\xcc\x8d\xd5\x82\xe8\x81\x42\",\x8d\xd5\x82\xe8\r\n"));
  constexpr int kFrames = 900;
  const Play p = g.Run(kFrames, kPlayer, "", 4);
  ASSERT_EQ(p.status, 0) << p.log;
  EXPECT_EQ(e2e::UnexpectedErrors(p, kFirstStart), "") << p.log;
  EXPECT_EQ(p.traces, (std::vector<std::string>{
                          "glossary 1", "tip open 0", "tip close", "line 1 read", "esc", "message 0", "choices",
                          "message 2", "message 2", "picked b", "message 1", "unread line read",
                          "skipped", "auto passed", "name accepted 1 changed 1",
                          u8"history 7 newest ユウ: ぼくはユウだ。", "backlog"}))
      << p.log;

  // The term marked seen is kept in the access file the glossary was read with.
  EXPECT_TRUE(g.Exists("save/tips.dat")) << ::testing::PrintToString(g.List("save"));

  // The first line as it grew and as it stood before its click: white text and the link's own
  // colour in the window's box, the speaker's name above it, nothing drawn outside. Then both
  // choices on their plates, and the speed preview's text over the name box's stage.
  int line1 = -1, choices = -1, preview = -1;
  std::vector<int> growing;  // white pixels in the window's box, frame by frame, up to line1
  for (int f = 4; f <= kFrames && preview < 0; f += 4) {
    const Shot s = g.Frame(f);
    ASSERT_FALSE(s.Empty()) << "frame " << f;
    const int ink = s.CountNear(100, 560, 1180, 680, 0xFFFFFF, 8);
    if (line1 < 0) growing.push_back(ink);
    if (line1 < 0 && s.CountNear(100, 560, 1180, 680, 0xFFC040, 24) > 40 && ink > 200 &&
        s.CountNear(100, 520, 400, 556, 0xFFFFFF, 8) > 20) {
      line1 = f;
      EXPECT_EQ(s.CountNot(0, 0, 1280, 500, kBack), 0) << "frame " << f;
    }
    if (line1 > 0 && choices < 0 && s.At(445, 205) == 0x404040 && s.At(445, 325) == 0x404040 &&
        s.CountNot(440, 200, 840, 260, 0x404040) > 50 && s.CountNot(440, 320, 840, 380, 0x404040) > 50)
      choices = f;
    if (choices > 0 && s.CountNear(100, 100, 800, 160, 0xFFFFFF, 8) > 100 && s.At(640, 464) == 0x406080 &&
        s.At(70, 24) == kBack)
      preview = f;
  }
  ASSERT_GT(line1, 0) << "the first line with its link never showed";
  EXPECT_GT(choices, line1) << "the choices never showed";
  EXPECT_GT(preview, choices) << "no speed preview over the name box's stage, or OK not in its place";
  // The line is revealed over several frames, never shrinking.
  int partial = 0;
  for (size_t i = 0; i < growing.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(growing[i], growing[i - 1]);
    }
    partial += growing[i] > growing.back() / 10 && growing[i] < growing.back() * 9 / 10;
  }
  EXPECT_GE(partial, 1) << ::testing::PrintToString(growing);
  // The backlog at the end: lines drawn in the view over the dark cover, the window hidden.
  const Shot last = g.Frame(kFrames);
  ASSERT_FALSE(last.Empty());
  EXPECT_GT(last.CountNot(160, 380, 1120, 680, 0x000000), 500);
  EXPECT_EQ(last.CountNot(0, 0, 1280, 370, 0x000000), 0);
  EXPECT_EQ(last.CountNot(0, 690, 1280, 720, 0x000000), 0);
}

}  // namespace
