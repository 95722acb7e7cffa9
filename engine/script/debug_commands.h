// Debug and stack inspection commands (group 0x0f) and the math commands (group 0x14).
#pragma once

#include <cstdint>

struct EngineContext;

int AdvCmdDebugPrint(EngineContext* ctx);
int AdvCmdMessagebox(EngineContext* ctx);
int AdvCmdSetWindowText(EngineContext* ctx);
int AdvCmdDebugPrintf(EngineContext* ctx);
int AdvCmdSetDebugWindowState(EngineContext* ctx);
int AdvCmdGetDebugWindowState(EngineContext* ctx);
int AdvCmdGetEbp(EngineContext* ctx);
int AdvCmdGetSp(EngineContext* ctx);
int AdvCmdSetSp(EngineContext* ctx);
int AdvCmdDebugBreak(EngineContext* ctx);
int AdvCmdSetEbp(EngineContext* ctx);
int AdvCmdGetStackDepth(EngineContext* ctx);
int AdvCmdDebugNop(EngineContext* ctx);

// Fixed point: a real r is carried as r x 10000. The result of a computation, truncated toward
// zero; NaN, infinities and values outside the 32-bit range give INT_MIN.
int32_t AdvFixedResult(double r);
// min + r mod (max - min + 1), with the range computed in 32 bits; a range of 0 gives min.
int32_t AdvRandomRange(int32_t r, int32_t min, int32_t max);
// Below lo gives lo, otherwise above hi gives hi.
int32_t AdvClamp(int32_t v, int32_t lo, int32_t hi);

int AdvCmdRandom(EngineContext* ctx);
int AdvCmdAbs(EngineContext* ctx);
int AdvCmdSin(EngineContext* ctx);
int AdvCmdCos(EngineContext* ctx);
int AdvCmdTan(EngineContext* ctx);
int AdvCmdAtan(EngineContext* ctx);
int AdvCmdLog(EngineContext* ctx);
int AdvCmdLog10(EngineContext* ctx);
int AdvCmdPow(EngineContext* ctx);
int AdvCmdSqrt(EngineContext* ctx);
int AdvCmdMul(EngineContext* ctx);
int AdvCmdDiv(EngineContext* ctx);

// The script's printf at the error level (debug_log) and the trace level (debug_trace).
int AdvCmdDebugLog(EngineContext* ctx);
int AdvCmdDebugTrace(EngineContext* ctx);
