// The work process: work_process_begin hands the words that follow it to VEL's work thread,
// which runs them one at a time under the render lock until work_process_end; meanwhile the
// main thread's interpreter stays idle (the stop flag).
#pragma once

struct EngineContext;

// The work-thread body: waits for the main thread's interpreter to be idle, then runs words
// from pc while the stop flag is set. Also stops (log, stop flag cleared) at the end of the
// script, and shortly after the program has been asked to end.
void AdvScriptWorkRun(EngineContext* ctx);

// Runs the one instruction at pc, ignoring the stop flag, script points and yields (defined
// with the interpreter loop).
int AdvScriptWorkStep(EngineContext* ctx);

// Instructions a block may still run after the program was asked to end, and waits (yielded
// instructions, 1 ms each) it may still make; then it is stopped so shutdown cannot hang.
constexpr unsigned kWorkEndGraceSteps = 1000000;
constexpr unsigned kWorkEndGraceWaits = 2000;
