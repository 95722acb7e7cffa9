// The script's own printf: the format and seven values of debug_printf, debug_log and
// debug_trace, composed by our code (never a platform formatter) and written to the debug log.
#pragma once

struct EngineContext;

// Pops the format and seven values (always eight words); in a debug run composes them and logs
// the result at `level`. Specifiers: %d %x (eight hex digits) %f (file name) %t (text) and
// %<digits>d; any other byte after '%' drops both.
void AdvDebugOutputCore(EngineContext* ctx, int level);
