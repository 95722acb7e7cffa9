// Group 0x0f: the window title and scene start, message boxes, debug output and a view of the
// interpreter's own stack registers.
#include "engine/script/debug_commands.h"

#include <string>

#include "engine/engine_context.h"
#include "engine/library/debug_output.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_args.h"
#include "save/save_point.h"
#include "save/history_save.h"
#include "text/button_state.h"
#include "text/text_expand.h"
#include "text/text_line.h"
#include <vel/vel.h>

namespace {

// The top four bits are 0, so as an operand word this decodes as an immediate and reaches a
// command unchanged.
constexpr uint32_t kNone = 0x0FFFFFFF;
constexpr size_t kPrintRead = 520;
constexpr size_t kTitleRead = 260;

}  // namespace

// The text operand is popped before the debug test, so the script's stack ends up the same whether
// or not debug mode is on.
int AdvCmdDebugPrint(EngineContext* ctx) {
  const uint32_t text = string_args::Pop(ctx);
  if (VelDebugIs() == 0) return 1;
  string_args::TextBuffer<kPrintRead> buf;
  // The text goes through "%s", so a percent sign in it is printed and not read as a format.
  VelDebugPrintf(16, 0, "%s", string_args::Text(ctx, text, buf));
  return 1;
}

// Unlike debug_print this does not test for debug mode, so the box is requested in either mode.
int AdvCmdMessagebox(EngineContext* ctx) {
  string_args::TextBuffer<kPrintRead> buf;
  const char* text = string_args::Text(ctx, string_args::Pop(ctx), buf);
  VelMessageBox("messagebox", text, VEL_BOX_OK, VEL_ICON_NONE, 0);
  return 1;
}

// Pops the text, then the mode, in both modes of the program; only the title work depends on debug
// mode. The scene-start steps after it run either way.
int AdvCmdSetWindowText(EngineContext* ctx) {
  const uint32_t text = string_args::Pop(ctx);
  const int32_t mode = AdvStackPop(ctx);
  if (VelDebugIs() != 0) {
    char title[kAdvPathMax] = {};
    // With no text the title is the product name alone: mode is ignored and szSceneTitle keeps its
    // earlier value.
    if (text == kNone) {
      AdvStrCopy(title, kAdvPathMax, VersionInfoStrings.szProductName);
    } else {
      string_args::TextBuffer<kTitleRead> buf;
      char* scene = VersionInfoStrings.szSceneTitle;
      // The expanded text is written straight into the shared szSceneTitle, so it outlives this
      // command.
      AdvTextExpand(ctx, scene, kAdvPathMax, string_args::Text(ctx, text, buf));
      VelDebugPrintf(16, 0, "-- %s -- / mem_cnt=%d", scene, VelGetAllocCount());
      VelDebugPrintf(0, 0, "-- %s -- / mem_cnt=%d", scene, VelGetAllocCount());
      // Too long for the title bar: cut at a whole character.
      const std::string full =
          mode == 1 ? std::string(scene) : std::string(VersionInfoStrings.szProductName) + " - " + scene;
      AdvStrCopy(title, kAdvPathMax, full.c_str());
    }
    VelWindowSetTitle(title);
    VelDebugPrintf(10, 0, "set_window_text %s", title);
  }
  // A scene starts here: what skip latched ends, the save point moves to the next instruction.
  ctx->words.dwBeginSkip = 0;
  ctx->words.dwLatchedAdvance = 0;
  // The interpreter stored pc after fetching all three words of this call, so dwPc is already the
  // next instruction. A locked save point stays where it is.
  if (!ctx->saveContext.bSavePointLock) AdvSavePointTake(ctx, ctx->script.runner.dwPc);
  AdvHistorySave(ctx);
  return 1;
}

int AdvCmdDebugPrintf(EngineContext* ctx) {
  AdvDebugOutputCore(ctx, 16);
  return 1;
}

int AdvCmdDebugLog(EngineContext* ctx) {
  AdvDebugOutputCore(ctx, 0);
  return 1;
}

int AdvCmdDebugTrace(EngineContext* ctx) {
  AdvDebugOutputCore(ctx, 10);
  return 1;
}

int AdvCmdSetDebugWindowState(EngineContext* ctx) {
  const int32_t state = AdvStackPop(ctx);
  // Read before the new state is set, so the script gets the previous state and can restore it
  // later.
  AdvResultSet(ctx, VelDebugWindowGetState());
  VelDebugWindowSetState(state);
  return 1;
}

int AdvCmdGetDebugWindowState(EngineContext* ctx) {
  AdvResultSet(ctx, VelDebugWindowGetState());
  return 1;
}

int AdvCmdGetEbp(EngineContext* ctx) {
  AdvResultSet(ctx, ctx->script.X);
  return 1;
}

// X shifts TempMemory operands of kind 5 whose sub field is not 0: register value 2, X 10 and sub
// 3 give index 15. With sub 0, X is not added.
int AdvCmdSetEbp(EngineContext* ctx) {
  // Unchecked, as the operand kind that writes X: every use of X is bounds-checked.
  ctx->script.X = AdvStackPop(ctx);
  return 1;
}

int AdvCmdGetSp(EngineContext* ctx) {
  AdvResultSet(ctx, ctx->script.nIntStackCount);
  return 1;
}

int AdvCmdGetStackDepth(EngineContext* ctx) { return AdvCmdGetSp(ctx); }

// The operand is popped first, so with 5 entries and 2 on top the count goes 5, 4, then 2. Raising
// the count clears nothing: the words already in IntStack become live again. A count equal to
// kIntStackSize is accepted and means a full stack, on which AdvStackPush refuses further values.
int AdvCmdSetSp(EngineContext* ctx) {
  const int32_t count = AdvStackPop(ctx);
  if (count < 0 || count > kIntStackSize) {
    // A count outside the stack would let the next pop (or a dump) read past it.
    VelDebugPrintf(0, 0, "[%u]set_sp %d outside the stack (0..%d): the stack stays at %d",
                   ctx->script.runner.dwInstructionOffset, count, kIntStackSize, ctx->script.nIntStackCount);
    return 1;
  }
  ctx->script.nIntStackCount = count;
  return 1;
}

// Only logs and returns 1; the script runs on afterwards. The pc shown is that of the instruction
// after this one.
int AdvCmdDebugBreak(EngineContext* ctx) {
  const ScriptState& s = ctx->script;
  VelDebugPrintf(10, 0, "-- debug_break --");
  VelDebugPrintf(10, 0, "scrpt point: 0x%X", s.runner.dwPc);
  VelDebugPrintf(10, 0, "stack point: 0x%X (%d / MAX 64)", s.nIntStackCount, s.nIntStackCount);
  VelDebugPrintf(10, 0, "ebp : 0x%08X (%d)", s.X, s.X);
  const ButtonManager& m = ctx->buttonManager;
  VelDebugPrintf(10, 0, "btn dwInvalidTime=%d", static_cast<int32_t>(m.dwInvalidTime));
  for (int i = 0; i < kSystemButtonCount; ++i)
    VelDebugPrintf(10, 0, "btn [%d] bInit=%d / bEnable=%d", i, m.SystemButton[i].bInit, m.SystemButton[i].bEnable);
  // Runs from the top of the stack down, so the first line is the value the next pop would return;
  // an empty stack prints none.
  for (int i = s.nIntStackCount - 1; i >= 0; --i)
    VelDebugPrintf(10, 0, "stack -- %d[%d (0x%08X)] --", i, s.IntStack[i], s.IntStack[i]);
  AdvCallStackDump(ctx);
  VelDebugPrintf(10, 0, "-----------------");
  return 1;
}

// Returning 1 marks the command as handled; 0 would make the run loop log an internal error.
// Nothing is popped and the result register keeps its value.
int AdvCmdDebugNop(EngineContext*) { return 1; }
