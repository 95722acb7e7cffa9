// Button properties: every command keeps the stack balanced whatever it rejects; placement,
// queries, the group's toggle, link and tips words, special roles and the snapshot of them.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/interpreter.h"
#include "platform/byte_io.h"
#include "tests/text_buttons/buttons_fixture.h"
#include "text/button_commands.h"
#include "text/message_window_state.h"
#include "text/skip_commands.h"

namespace buttons_test {
namespace {

// Pushes args (first popped first) and runs the handler; the result goes to r1.
int Call(EngineContext* ctx, int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
  std::vector<int32_t> v(args);
  for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
  ctx->script.nResultIndex = 1;
  return handler(ctx);
}

// Group 0 with buttons 3 and 5 (40 x 20 at 10,10 and 60,10); the script idles afterwards.
// "!" takes FileId 0 (an image word of 0 means "no button" in the snapshot).
std::string Scene(const std::string& body) {
  return ".file unused \"!\"\n.file img \"#FFFFFFFF\"\nstart:\n"
         "    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)\n"
         "    call btn_set_ex(0, 3, img, 0, 0, 0, 0, 10, 10, 0, 0, 40, 20)\n"
         "    call btn_set_ex(0, 5, img, 0, 0, 0, 0, 60, 10, 0, 0, 40, 20)\n" +
         body + "idle:\n    call wait_frame\n    goto idle\n";
}

// Each of the property commands with its argument count: with a bad group, a bad index and a
// good one, the value pushed before it is still on top after it.
TEST_F(ButtonsTest, EveryPropertyCommandPopsAllItsArguments) {
  ExpectError("over ID");
  ExpectError("over NO");
  ExpectError("over error");
  ExpectError("btn_expansion");
  ExpectError("NG btn_set_rect");
  ExpectError("code = [0x0008");
  ExpectError("file id out of range");  // btn_set_anim's file -1 on the good entry
  ExpectError(".ani]");  // and so no program loads
  struct Row {
    const char* name;
    int args;
  } rows[] = {
      {"btn_set_pos", 4},   {"btn_set_rect", 6},       {"btn_slide_get", 5},     {"btn_slide_set", 5},
      {"btn_slide_begin", 2}, {"btn_slide_end", 2},    {"btn_set_toggle", 3},    {"btn_get_pos", 4},
      {"btn_set_alpha", 3}, {"btn_expansion", 3},      {"btn_set_anim", 4},      {"btn_anim_clear", 2},
      {"btn_link", 3},      {"btn_get_link", 2},       {"btn_set_tips", 3},      {"btn_get_tips", 2},
      {"btn_anime_is", 2},  {"btn_anime_get_status", 2}, {"btn_anime_finish", 2}, {"btn_get_alpha", 2},
      {"btn_get_toggle", 2}, {"btn_get_wh", 3},
  };
  std::string body;
  int n = 0;
  for (const Row& r : rows) {
    for (const char* lead : {"16, 0", "0, 128", "0, 3"}) {
      std::string args = lead;
      for (int k = 2; k < r.args; ++k) args += ", -1";
      body += "    push 77\n    call " + std::string(r.name) + "(" + args + ")\n    pop r1\n"
              "    eq r1, 77\n    add r2, r1\n";
      ++n;
    }
  }
  h->Assemble(Scene(body));
  Step();
  EXPECT_EQ(R(2), n) << "a command left the stack unbalanced";
}

TEST_F(ButtonsTest, PlacementAlphaAndTheQueries) {
  ExpectError("btn_get_pos : TempMemory index out of range 5000");
  ExpectError("btn_set_wh  0, 200 over ID");
  ExpectError("btn_get_wh  17, 3, over ID");
  h->Assemble(Scene(
      "    call btn_set_pos(0, 3, 100, 120)\n"
      "    call btn_set_alpha(0, 3, 0x1A0)\n"
      "    call btn_get_alpha(0, 3) -> r1\n"
      "    call btn_get_alpha(0, 4) -> r2\n"
      "    mov r3, 9\n    mov r4, 9\n"
      "    call btn_get_wh(0, 3, 121) -> r3\n"
      "    call btn_get_wh(0, 3, 120) -> r4\n"
      "    mov r5, 9\n    mov r6, 9\n"
      "    call btn_get_wh(0, 200, 0) -> r5\n"
      "    call btn_get_wh(17, 3, 0) -> r6\n"
      "    mov r7, 9\n"
      "    call btn_get_wh(0, 4, 0) -> r7\n"));
  ctx()->script.TempMemory[126] = 55;  // the sixth word from 121
  Step();
  GraphObject* o = G(0).Entry[3].lpObject;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->a.nBasePos[0], 100);
  EXPECT_EQ(o->a.nBasePos[1], 120);
  EXPECT_FLOAT_EQ(o->a.fBasePos[1], 120.0f);
  EXPECT_EQ(R(1), 0xA0) << "the low 8 bits";
  EXPECT_EQ(R(2), -1) << "no button";
  EXPECT_EQ(R(3), 0) << "121: nothing written";
  EXPECT_EQ(ctx()->script.TempMemory[126], 55);
  EXPECT_EQ(R(4), 1);
  const int32_t* t = &ctx()->script.TempMemory[120];
  EXPECT_EQ(t[0], 100);
  EXPECT_EQ(t[1], 120);
  EXPECT_EQ(t[2], 40);
  EXPECT_EQ(t[3], 20);
  EXPECT_EQ(R(5), 0);
  EXPECT_EQ(R(6), 0);
  EXPECT_EQ(R(7), 9) << "no button: the result stays";
  EXPECT_TRUE(Logged("btn_set_wh  0, 200 over ID", 0)) << "the line as the engine always printed it";

  // The shown position: Base + Link + the action's frame and committed parts, not the .ani part.
  o->a.nLinkPos[0] = 5;
  o->b.nActPos[0] = 7;
  o->ActCommit.nPos[0] = 11;
  o->b.nAniPos[0] = 1000;
  o->a.nLinkPos[1] = -20;
  ctx()->script.TempMemory[11] = 0;
  EXPECT_EQ(Call(ctx(), AdvCmdBtnGetPos, {0, 3, 10, -1}), 1);
  EXPECT_EQ(Call(ctx(), AdvCmdBtnGetPos, {0, 3, 5000, 11}), 1);
  EXPECT_EQ(ctx()->script.TempMemory[10], 123);
  EXPECT_EQ(ctx()->script.TempMemory[11], 100);
  EXPECT_TRUE(Logged("btn_get_pos : TempMemory index out of range 5000", 0));
}

TEST_F(ButtonsTest, LinkAndTipsAreSymmetricAndABadSecondIndexFails) {
  ExpectError("btn count over error : 130");
  ExpectError("code = [0x0008001C]");
  h->Assemble(Scene(
      "    call btn_link(0, 3, 5)\n"
      "    call btn_get_link(0, 3) -> r1\n"
      "    call btn_get_link(0, 5) -> r2\n"
      "    call btn_set_tips(0, 5, 42)\n"
      "    call btn_get_tips(0, 5) -> r3\n"
      "    call btn_link(0, 3, 130)\n"
      "    call btn_get_link(0, 3) -> r4\n"));
  Step();
  EXPECT_EQ(R(1), 5);
  EXPECT_EQ(R(2), 3);
  EXPECT_EQ(R(3), 42);
  EXPECT_EQ(R(4), 5) << "the failed link changed nothing";
  EXPECT_TRUE(Logged("btn_link  0, 3, 5", 10));
  EXPECT_TRUE(Logged("btn_get_link  0(5, 3)", 10));
  EXPECT_TRUE(Logged("btn_set_tips  0(5, 42)", 10));
}

TEST_F(ButtonsTest, ToggleIsOneValuePerGroupAndShowsAtTheNextRun) {
  h->Assemble(Scene(
      "    call btn_set_toggle(0, 3, 1)\n"
      "    call btn_get_toggle(0, 5) -> r1\n"
      "    mov r2, 9\n"
      "    call btn_get_toggle(0, 4) -> r2\n"));
  Step();
  RunQueue();  // the buttons' own show records
  EXPECT_EQ(R(1), 1) << "read from another button of the group";
  EXPECT_EQ(R(2), 0) << "no button: 0";
  EXPECT_TRUE(Logged("btn_set_toggle  0, 3, 1", 10));
  EXPECT_TRUE(Logged("[1]btn_get_toggle  0, 5", 10));
  auto top = [&](int i) {
    VelRect r{};
    VelSpriteGetRect(Sprite(0, i), &r);
    return r.top;
  };
  EXPECT_EQ(top(3), 3 * 20) << "applied by the run";

  // Queued, not yet run: the cell stays; a button released before the run is skipped.
  h->Assemble(".file img \"#FFFFFFFF\"\nstart:\n"
              "    call btn_set_toggle(0, 3, 0)\n"
              "    call btn_set_toggle(0, 5, 1)\n"
              "    call btn_release(0, 5)\n"
              "idle:\n    call wait_frame\n    goto idle\n");
  Step();
  EXPECT_EQ(top(3), 3 * 20) << "not before the run";
  EXPECT_EQ(G(0).nToggle, 1u);
  RunQueue();
  EXPECT_EQ(top(3), 0);
  EXPECT_EQ(G(0).Entry[5].lpObject, nullptr);
}

// btn_expansion: style x index (-1, a button, an empty entry, past the group).
TEST_F(ButtonsTest, ExpansionTable) {
  ExpectError("error : btn_expansion");
  ExpectError("code = [0x00080012]");
  struct Case {
    int32_t style, index;
    int slot;         // nStyleSlot index checked
    int32_t stored;   // its value afterwards (starting from 9)
    int32_t priority; // entry 5's priority word afterwards (0: unchanged)
    const char* line; // logged at level 0, or nullptr
    int ok;
  } cases[] = {
      {1, 500, 0, 500, 0, nullptr, 1},   // skip: any index
      {3, -7, 1, -7, 0, nullptr, 1},     // auto
      {2, 4, 2, 4, 0, nullptr, 1},       // voice on an empty entry
      {4, 5, 3, 5, 0x1306, nullptr, 1},  // name: in front of the window
      {4, 4, 3, 9, 0, "error : btn_expansion BTN_STYLE_NAME", 1},
      {4, 500, 3, 9, 0, "error : btn_expansion BTN_STYLE_NAME", 1},
      {4, -1, 3, -1, 0, nullptr, 1},
      {8, 5, 4, 5, 0x1306, nullptr, 1},
      {9, 5, 4, 5, 0, nullptr, 1},       // rec2: priority unchanged
      {9, 4, 4, 9, 0, "error : btn_expansion BTN_STYLE_REC/REC2", 1},
      {10, 5, 5, 5, 0x1305, nullptr, 1},
      {10, 4, 5, 4, 0, "error : btn_expansion BTN_STYLE_VOICE2", 1},  // the slot stays set
      {10, -1, 5, -1, 0, nullptr, 1},    // clears, no sprite touched
      {5, 5, 0, 9, 0, "error : btn_expansion", 0},
      {0, 5, 0, 9, 0, "error : btn_expansion", 0},
      {11, 5, 0, 9, 0, "error : btn_expansion", 0},
  };
  h->Assemble(Scene(""));
  Step();
  VelSpriteInfo info{};
  VelSpriteGetInfo(Sprite(0, 5), &info);
  const uint32_t priority0 = info.dwWord[13];
  for (const Case& c : cases) {
    for (int32_t& s : G(0).nStyleSlot) s = 9;
    VelSpriteChangePriority(Sprite(0, 5), static_cast<int>(priority0));
    ClearLogs();
    const int ok = Call(ctx(), AdvCmdBtnExpansion, {0, c.index, c.style});
    EXPECT_EQ(ok, c.ok) << c.style << "/" << c.index;
    EXPECT_EQ(G(0).nStyleSlot[c.slot], c.stored) << c.style << "/" << c.index;
    VelSpriteGetInfo(Sprite(0, 5), &info);
    EXPECT_EQ(info.dwWord[13], c.priority ? static_cast<uint32_t>(c.priority) : priority0) << c.style << "/" << c.index;
    if (c.line) {
      EXPECT_TRUE(Logged(c.line, 0)) << c.style << "/" << c.index;
    } else {
      EXPECT_FALSE(Logged("error", 0)) << c.style << "/" << c.index;
    }
    if (c.ok) {
      EXPECT_TRUE(Logged("btn_expansion 0, " + std::to_string(c.index) + ", " + std::to_string(c.style), 10));
    }
  }
  ClearLogs();
  EXPECT_EQ(Call(ctx(), AdvCmdBtnExpansion, {16, 5, 1}), 1) << "a bad group succeeds";
  EXPECT_TRUE(Logged("error : btn_expansion 16 5 over ID", 0));
}

// The skip and auto roles light their buttons; a slot past the group is no button anywhere.
TEST_F(ButtonsTest, SkipAndAutoRolesLightTheirButtonsAndAFarSlotIsHarmless) {
  const int g = kMessageWindowButtonGroup;
  h->Assemble(".file img \"#FFFFFFFF\"\nstart:\n"
              "    call btn_init(3, 0x0FFFFFFF, 0x0FFFFFFF)\n"
              "    call btn_set_ex(3, 2, img, 0, 0, 0, 0, 10, 10, 0, 0, 40, 20)\n"
              "    call btn_set_ex(3, 5, img, 0, 0, 0, 0, 60, 10, 0, 0, 40, 20)\n"
              "    call btn_expansion(3, 2, 1)\n"
              "    call btn_expansion(3, 5, 3)\n"
              "idle:\n    call wait_frame\n    goto idle\n");
  Step();
  RunQueue();
  ctx()->messageWindow.wButtonGroup = static_cast<uint16_t>(g);
  ctx()->messageWindow.bLineRead = 1;
  auto top = [&](int i) {
    VelRect r{};
    VelSpriteGetRect(Sprite(g, i), &r);
    return r.top;
  };
  EXPECT_EQ(Call(ctx(), AdvCmdAutoSet, {1}), 1);
  EXPECT_EQ(top(5), 3 * 20);
  EXPECT_EQ(Call(ctx(), AdvCmdSkipSet, {1}), 1);
  EXPECT_EQ(top(2), 3 * 20);
  EXPECT_EQ(Call(ctx(), AdvCmdAutoSet, {0}), 1);
  EXPECT_EQ(top(5), 0);
  // Slots far outside the group (a script or a save file can put them there).
  for (int32_t& s : G(g).nStyleSlot) s = 500;
  G(g).nStyleSlot[5] = -500;
  EXPECT_EQ(ButtonStyleSlotGet(&ctx()->buttonManager, g, BTN_STYLE_SKIP), -1);
  EXPECT_EQ(ButtonStyleSlotGet(ctx(), g, kButtonStyleVoice2), -1);
  EXPECT_EQ(Call(ctx(), AdvCmdSkipSet, {0}), 1);
  EXPECT_EQ(Call(ctx(), AdvCmdAutoSet, {1}), 1);
  EXPECT_EQ(top(2), 3 * 20) << "no button behind the far slot: nothing moved";
  ctx()->messageWindow.szVoice[0] = 'v';
  MessageWindowButtonsSync(ctx(), &ctx()->messageWindow);
  ctx()->messageWindow.wButtonGroup = 0xFFFF;
}

// Block 9 keeps the style slots and each button's link and tips; the toggle is not kept.
TEST_F(ButtonsTest, SnapshotKeepsSlotsLinksAndTipsButNotTheToggle) {
  h->Assemble(Scene(
      "    call btn_expansion(0, 3, 1)\n"
      "    call btn_expansion(0, 5, 10)\n"
      "    call btn_link(0, 3, 5)\n"
      "    call btn_set_tips(0, 3, 17)\n"
      "    call btn_set_toggle(0, 3, 1)\n"));
  Step();
  ASSERT_EQ(G(0).nToggle, 1u);
  platform::ByteWriter w;
  AdvButtonStateSave(ctx(), w);
  std::vector<uint8_t> bytes = w.Take();
  AdvButtonReleaseAll(ctx());
  platform::ByteReader r(bytes.data(), bytes.size());
  ASSERT_EQ(AdvButtonStateLoad(ctx(), r), 1);
  EXPECT_EQ(G(0).nStyleSlot[0], 3);
  EXPECT_EQ(G(0).nStyleSlot[5], 5);
  EXPECT_EQ(G(0).nStyleSlot[1], -1);
  EXPECT_EQ(G(0).Entry[3].nLink, 5);
  EXPECT_EQ(G(0).Entry[5].nLink, 3);
  EXPECT_EQ(G(0).Entry[3].nTips, 17);
  EXPECT_EQ(G(0).nToggle, 0u);
}

}  // namespace
}  // namespace buttons_test
