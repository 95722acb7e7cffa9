// The interpreter through assembled scripts: operand kinds, arithmetic, jumps, dispatch,
// the operand stack, yields and retries, the watchdog and the reset.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::EngineHarness;

// Fixture that owns one headless engine. A test assembles a script into it, runs it and reads the
// outcome from the script state; R(n) is a shortcut to the register file of that same engine, so
// it does not see a second harness created inside a test.
class Interpreter : public sorvane_test::VelFixture {
 protected:
  EngineHarness h;
  EngineContext* ctx() { return h.ctx(); }
  int32_t R(int n) { return ctx()->script.RegisterFile[n]; }
};

TEST_F(Interpreter, OperandKinds) {
  // Mem.dat: word 0 = descriptor whose bits 16-27 are 3; words 1.. = 10, 11, 12, 13, 14.
  h.Assemble(R"(
.mem desc 0x00030000
.mem tab 10, 11, 12, 13, 14
    mov r1, 0x0FFFFFFF        ; largest positive immediate
    mov r2, raw(0xA0000000)   ; most negative immediate
    mov r3, -1
    mov r5, 7
    mov user[r5], 55          ; operand 0x10000005: UserMemory[R[5]]
    mov r6, user[r5]
    mov sys[r5], 66
    mov r7, 2
    mov x, 100
    mov temp[r7], 1           ; sub 0: absolute TempMemory[2]
    mov temp[r7 + x + 3], 2   ; TempMemory[2 + 100 + 3]
    mov r8, mem[r7 + 1]       ; Mem.dat word 3 = 12
    mov r9, memi[r7 + desc]   ; word R[7] + 3 = 5 -> 14
    push 5
    push 6
    mov r10, stack[0]
    frame_enter 2             ; FrameArray[0] = 6, [1] = 5, T = 2, pushes T
    mov r11, frame[1]         ; FrameArray[T - 1]
    mov r12, frame[2]
    mov r13, x
)");
  // Fatal on purpose: after a failed run the checks below would only report leftovers.
  ASSERT_EQ(h.Run(), 1);
  const ScriptState& s = ctx()->script;
  EXPECT_EQ(R(1), 0x0FFFFFFF);
  EXPECT_EQ(R(2), static_cast<int32_t>(0xA0000000u));
  EXPECT_EQ(R(3), -1);
  EXPECT_EQ(s.UserMemory[7], 55);
  EXPECT_EQ(R(6), 55);
  EXPECT_EQ(s.SystemMemory[7], 66);
  EXPECT_EQ(s.TempMemory[2], 1);
  EXPECT_EQ(s.TempMemory[105], 2);
  EXPECT_EQ(R(8), 12);
  EXPECT_EQ(R(9), 14);
  // stack[0] counts from the bottom: 5 was pushed before 6, and the read pops nothing, so
  // frame_enter still finds both words.
  EXPECT_EQ(R(10), 5);
  // frame_enter pops 6 first, into index 0, then 5 into index 1. With T = 2, frame[1] reads index
  // 1 and frame[2] reads index 0, so a higher frame number reaches further back.
  EXPECT_EQ(R(11), 5);
  EXPECT_EQ(R(12), 6);
  EXPECT_EQ(R(13), 100);
}

// An operand outside its array reads as 0, a write to it is dropped, and the run goes on to the
// end. The indexes sit at the edges: 1024 is one past the last UserMemory word, -1 is one before
// TempMemory.
TEST_F(Interpreter, OutOfRangeOperandsNeverTouchOtherMemory) {
  ExpectError("operand out of range");
  h.Assemble(R"(
    mov r1, 1024
    mov user[r1], 77        ; UserMemory has 1024 words
    mov r2, user[r1]
    mov r3, -1
    mov temp[r3], 5
    mov r4, 5000
    mov r5, mem[r4]         ; beyond Mem.dat
    mov r6, frame[3]        ; T = 0: FrameArray[-3]
    mov raw(0x400000FF), 9  ; register 255 does not exist
    .word 0x00010014, 0x000001FF  ; lnot of register 511
)");
  // Marker in the last word: if index -1 wrapped round to the end of the array, the script's 5
  // would replace it.
  ctx()->script.TempMemory[kTempMemoryWords - 1] = 123;
  ASSERT_EQ(h.Run(), 1);
  const ScriptState& s = ctx()->script;
  EXPECT_EQ(R(2), 0);
  EXPECT_EQ(R(5), 0);
  EXPECT_EQ(R(6), 0);
  EXPECT_EQ(s.TempMemory[kTempMemoryWords - 1], 123);
  EXPECT_EQ(s.SystemMemory[0], 0);  // the word after UserMemory in the layout
  EXPECT_TRUE(Logged("UserMemory", 0));
  EXPECT_TRUE(Logged("TempMemory", 0));
}

// One two-operand instruction: op is applied to a and b, and want is what it leaves in its first
// operand.
struct ArithCase {
  const char* op;
  int32_t a, b, want;
};

// Edge results fixed here: dividing by 0 leaves the first operand (7 / 0 gives 7), division cuts
// toward zero (-7 / 2 gives -3), and a remainder takes the sign of the dividend. A shift by 33
// acts as a shift by 1, so 1 becomes 2 and -8 becomes -4. The logical operators give 0 or 1, not
// the operand.
TEST_F(Interpreter, ArithmeticWrapsAndDividesSafely) {
  const std::vector<ArithCase> cases = {
      {"add", INT_MAX, 1, INT_MIN},       {"sub", INT_MIN, 1, INT_MAX},
      {"imul", 0x10000, 0x10000, 0},      {"imul", -3, 7, -21},
      {"idiv", 7, 0, 7},                  {"idiv", -7, 2, -3},
      {"idiv", INT_MIN, -1, INT_MIN},     {"imod", 7, 0, 7},
      {"imod", -7, 3, -1},                {"imod", 7, -3, 1},
      {"imod", INT_MIN, -1, 0},           {"shl", 1, 33, 2},
      {"sar", -8, 33, -4},                {"sar", -8, 1, -4},
      {"band", 0xF0F, 0xFF, 0xF},         {"bor", 1, 2, 3},
      {"bxor", 3, 1, 2},                  {"eq", 4, 4, 1},
      {"ne", 4, 4, 0},                    {"le", -1, 0, 1},
      {"ge", -1, 0, 0},                   {"lt", INT_MIN, INT_MAX, 1},
      {"gt", 5, -5, 1},                   {"lor", 0, -2, 1},
      {"land", 2, 0, 0},
  };
  std::string src;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Values outside the immediate range come from Mem.dat tables (r199 stays 0).
    std::string t = "t" + std::to_string(i);
    // Each case gets a table of two words, a then b. The cast writes negatives as unsigned
    // decimals, for example -7 as 4294967289.
    src += ".mem " + t + " " + std::to_string(static_cast<uint32_t>(cases[i].a)) + ", " +
           std::to_string(static_cast<uint32_t>(cases[i].b)) + "\n";
    src += "mov r200, mem[r199 + " + t + "]\n";
    // r198 is the index 1 that selects b, as r199 is the index 0 that selects a.
    src += "mov r198, 1\nmov r201, mem[r198 + " + t + "]\n";
    src += std::string(cases[i].op) + " r200, r201\n";
    // The result is saved before the next case reuses r200. Case i lands in register i + 1, so the
    // 25 cases fill r1 to r25 and stay clear of r100 to r102 and the scratch registers from r198
    // up.
    src += "mov r" + std::to_string(i + 1) + ", r200\n";
  }
  // 2147483648 is the bit pattern of INT_MIN. lnot is a logical not: 0 gives 1 and 9 gives 0.
  src += ".mem intmin 2147483648\nmov r100, mem[r199 + intmin]\nneg r100\nmov r101, 0\nlnot r101\nmov r102, 9\nlnot r102\n";
  h.Assemble(src);
  ASSERT_EQ(h.Run(), 1);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(R(static_cast<int>(i) + 1), cases[i].want) << cases[i].op << " " << cases[i].a << ", " << cases[i].b;
  EXPECT_EQ(R(100), INT_MIN);  // neg INT_MIN wraps to itself
  EXPECT_EQ(R(101), 1);
  EXPECT_EQ(R(102), 0);
}

// r5 is not set at the top of the block, so it counts the passes. In the first, 1 < 2 gives 1 and
// the script reaches goto 0; in the second, 2 < 2 gives 0 and if_not_goto leaves through done.
TEST_F(Interpreter, JumpsAndLabels) {
  h.Assemble(R"(
    mov r1, 0
    if_not_goto zero, r1     ; condition 0 jumps
    mov r2, 99
zero:
    mov r3, 5
    if_not_goto never, r3    ; nonzero falls through past both operand words
    mov r4, 1
    add r5, 1
    lt r6, r5                ; r6 = (0 < r5)? no: r6 = r6 < r5
    mov r7, r5
    lt r7, 2
    if_not_goto done, r7
    goto 0                   ; label 0 is the first code word
never:
    mov r8, 1
done:
)");
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(R(2), 0);
  EXPECT_EQ(R(3), 5);
  EXPECT_EQ(R(4), 1);
  EXPECT_EQ(R(5), 2);  // the goto 0 ran the block twice
  EXPECT_EQ(R(8), 0);
  // Falling off the last instruction leaves the pc exactly at the image size.
  EXPECT_EQ(ctx()->script.runner.dwPc, ctx()->script.runner.dwImageSize);
}

// The final mov is reached only if each bad entry is skipped by its own length, the result word of
// a call_command included; a wrong step would decode operands as instructions.
TEST_F(Interpreter, UnknownCommandsAreLoggedAndSkipped) {
  ExpectError("内部エラー");
  ExpectError("内部コマンドエラー1");
  h.Assemble(R"(
    call_command 0x00120000, 1  ; an empty slot
    call_command 0x00000001, 2  ; group 0
    call_command 0x00180000, 3  ; above the last group
    call_command 0x00150063, 4  ; past the group's slots
    .word 0x12345678            ; not an instruction word
    .word 0x00010063            ; a flow number that does not exist
    mov r9, 42
)");
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(R(9), 42);
  int internal = 0;
  for (const auto& l : Logs())
    if (l.level == 0 && l.text.find("内部エラー") != std::string::npos) ++internal;
  // The four call_command lines and the unknown flow number make five. The word 0x12345678 is
  // reported with the other message, at level 0 and again at level 10.
  EXPECT_EQ(internal, 5);
  EXPECT_TRUE(Logged("内部コマンドエラー1 code = [0x12345678]", 0));
  EXPECT_TRUE(Logged("内部コマンドエラー1 code = [0x12345678]", 10));
}

// The stack holds 64 words. The pushes are 0 to 64, so the value 64 is lost and 63 is on top. The
// 65 pops that follow outnumber the stored words by one, and the count must stop at 0 instead of
// going negative.
TEST_F(Interpreter, OperandStackLimits) {
  ExpectError("stack over");
  ExpectError("not stack");
  std::string src;
  for (int i = 0; i < 65; ++i) src += "push " + std::to_string(i) + "\n";
  src += "pop r1\n";
  for (int i = 0; i < 64; ++i) src += "pop r2\n";
  // r3 holds 7 beforehand, so a 0 afterwards shows that the pop on an empty stack did write its
  // operand.
  src += "mov r3, 7\npop r3\n";
  h.Assemble(src);
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(R(1), 63);  // the 65th push was dropped
  EXPECT_EQ(R(3), 0);   // pop on empty gives 0
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
  EXPECT_TRUE(Logged("stack over", 0));
  EXPECT_TRUE(Logged("not stack", 0));
}

// A command of our own in group 0x16's table: waits three calls, retrying each time.
int g_calls = 0;
// The first two calls ask to be run again and store no result; the third stores 77 and lets the
// script go on. The retry request makes the next run start at this call, and the yield ends the
// current run.
int RetryingCommand(EngineContext* ctx) {
  ++g_calls;
  if (g_calls < 3) {
    ctx->script.runner.bYield = 1;
    AdvCommandRetry(ctx);
    return 1;
  }
  AdvResultSet(ctx, 77);
  return 1;
}

// Puts a test command into group 0x16 for the length of one test. The table is shared by every
// engine, which is why the second harness in the test reaches the same command.
class InterpreterCommands : public Interpreter {
 protected:
  void SetUp() override {
    Interpreter::SetUp();
    saved_ = CommandGroupTable[0x16];
    // Slot 1 answers to the id 0x160001: the group is in the high part, the slot in the low part.
    // Slots 0 and 2 stay null.
    handlers_[1] = RetryingCommand;
    CommandGroupTable[0x16] = CommandGroup{handlers_, 3};
    g_calls = 0;
  }
  void TearDown() override {
    // The table entry refers to handlers_, a member of this fixture, so it has to be put back
    // before the fixture is destroyed.
    CommandGroupTable[0x16] = saved_;
    Interpreter::TearDown();
  }
  CommandGroup saved_{};
  CommandHandler handlers_[3] = {};
};

TEST_F(InterpreterCommands, RetryRunsAgainNextRunButNotInSceneSkip) {
  h.Assemble("call 0x160001 -> r4\nmov r5, 1\n");
  EXPECT_EQ(h.Run(), 1);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(R(5), 0);  // yielded before the next instruction
  // The second run calls the command again and yields; the third gets the result and carries on to
  // the mov.
  h.Run();
  h.Run();
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(R(4), 77);
  EXPECT_EQ(R(5), 1);

  // In scene skip the yield is ignored and pc is not stepped back: one call, one run.
  EngineHarness skip;
  skip.Assemble("call 0x160001 -> r4\nmov r5, 1\n");
  skip.ctx()->words.dwSceneSkip = 1;
  // Back to 0, or the command would take its finishing branch and the skip case would not test a
  // retry request.
  g_calls = 0;
  skip.Run();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(skip.ctx()->script.RegisterFile[5], 1);
}

// A pass takes five instructions, so a million passes come to about 5,000,000, and the instruction
// limit in force has to lie above that.
TEST_F(Interpreter, LongLoopRunsInOneRunAndEndStops) {
  h.Assemble(R"(
top:
    add r1, 1
    mov r2, r1
    lt r2, 1000000
    if_not_goto out, r2
    goto top
out:
    end
    mov r3, 1
)");
  // Instructions, not time: the wall-clock net must not cut the loop in a slow build.
  ScriptRunTimeLimitMs = 60000;
  ASSERT_EQ(h.Run(), 1);
  ScriptRunTimeLimitMs = kScriptRunTimeLimitMs;
  EXPECT_EQ(R(1), 1000000);
  EXPECT_EQ(R(3), 0);  // end stops the loop
  EXPECT_EQ(VelEndIs(), 1);
}

TEST_F(Interpreter, EndStopsAlsoInSceneSkip) {
  h.Assemble("end\nmov r3, 1\n");
  ctx()->words.dwSceneSkip = 1;
  h.Run();
  EXPECT_EQ(R(3), 0);
}

// Whichever comes first of the instruction count and the wall time stops a run that never
// yields; the clock is read every kScriptRunClockEvery instructions.
TEST_F(Interpreter, WatchdogStopsARunThatNeverYields) {
  ExpectError("without yielding");
  // Each case sets one limit low and leaves the other far off. A pass is two instructions, add and
  // goto, so 100000 instructions allow at most 50000 passes, and a time limit of 0 ms is noticed
  // at the first clock reading, after at most kScriptRunClockEvery / 2 passes.
  struct Case { const char* name; uint32_t count; uint32_t ms; const char* line; int32_t most_loops; };
  const Case cases[] = {
      {"the count", 100000, 60000, "script ran 100000 instructions without yielding", 50000},
      {"the clock", kScriptRunWatchdog, 0, " ms (", static_cast<int32_t>(kScriptRunClockEvery / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLogs();
    ScriptRunWatchdog = c.count;
    ScriptRunTimeLimitMs = c.ms;
    h.Assemble("top:\n add r1, 1\n goto top\n");
    // The bounds below apply to this run alone, so passes counted by the case before must not add
    // up.
    ctx()->script.RegisterFile[1] = 0;
    ctx()->words.dwSceneSkip = 1;
    EXPECT_EQ(h.Run(), 1);
    EXPECT_EQ(ctx()->words.dwSceneSkip, 0u);  // the skip that caused it is over
    EXPECT_TRUE(Logged(c.line, 0));
    EXPECT_GT(R(1), 0);
    EXPECT_LE(R(1), c.most_loops);
  }
  // The limits are globals and would otherwise carry over into later tests.
  ScriptRunWatchdog = kScriptRunWatchdog;
  ScriptRunTimeLimitMs = kScriptRunTimeLimitMs;
}

TEST_F(Interpreter, CutOffInstructionEndsTheScript) {
  // mov with only its first operand before the end of the image.
  h.LoadCode({0x00010001u, 0x40000001u});
  EXPECT_EQ(h.Run(), 1);
  // The pc goes to the end of the image, where a script that ran through also stops, and does not
  // stay on the cut instruction.
  EXPECT_EQ(ctx()->script.runner.dwPc, ctx()->script.runner.dwImageSize);
  h.LoadCode({0x00010017u, 0x00120001u});  // call_command without its result word
  EXPECT_EQ(h.Run(), 1);
}

TEST_F(Interpreter, ScriptPointParksAndStopFlagHoldsTheRun) {
  h.Assemble("mov r1, 1\nmov r2, 2\n");
  ScriptRunner& r = ctx()->script.runner;
  // The pc counts bytes: a mov is three words, its code and two operands, which makes 12.
  r.dwScriptPoints[0] = r.dwPc + 12;  // park after the first instruction
  r.nScriptPointDepth = 1;
  h.Run();
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 0);
  h.Run();
  EXPECT_EQ(R(2), 0);  // still parked
  r.nScriptPointDepth = 0;
  r.bStop = 1;
  // The return value is 1 here as well, so it does not tell whether an instruction ran; the
  // registers do.
  EXPECT_EQ(h.Run(), 1);  // the stop flag keeps the main thread out
  EXPECT_EQ(R(2), 0);
  r.bStop = 0;
  h.Run();
  EXPECT_EQ(R(2), 2);
}

TEST_F(Interpreter, ResetKeepsTempSystemMemoryAndStrings) {
  h.Assemble("mov r1, 1\nreset\nmov r2, 2\n");
  ScriptState& s = ctx()->script;
  // The markers are set after assembling and are all nonzero, so a 0 afterwards can only come from
  // the run.
  s.UserMemory[3] = 3;
  s.TempMemory[4] = 4;
  s.SystemMemory[5] = 5;
  s.X = 9;
  ctx()->stringVariables.szSlots[2][0] = 'A';
  ctx()->words.dwAuto = 1;
  h.Run();
  EXPECT_EQ(R(1), 0);  // registers are cleared by the reset
  EXPECT_EQ(R(2), 2);  // and execution goes on after it
  EXPECT_EQ(s.UserMemory[3], 0);
  EXPECT_EQ(s.X, 0);
  EXPECT_EQ(s.TempMemory[4], 4);
  EXPECT_EQ(s.SystemMemory[5], 5);
  EXPECT_EQ(ctx()->stringVariables.szSlots[2][0], 'A');
  EXPECT_EQ(ctx()->words.dwAuto, 0u);
}

TEST(CommandTable, RegistersTheFlowGroupAndLogsDuplicates) {
  AdvCommandRegisterAll();
  size_t n = AdvCommandTableSize();
  EXPECT_GE(n, 33u);
  // The id is that of mov, the code word 0x00010001. Registration has to come first, or the add
  // would be a new entry and the size would grow.
  CommandTableAdd(0x010001, nullptr);  // already there
  EXPECT_EQ(AdvCommandTableSize(), n);
}

}  // namespace
