// Group 0x14: integer functions and fixed-point mathematics (a real r is the integer r x 10000).
#include <climits>
#include <cmath>

#include "engine/engine_context.h"
#include "engine/script/debug_commands.h"
#include "engine/script/interpreter.h"
#include <vel/vel.h>

namespace {

constexpr double kScale = 10000.0;

// Script reals arrive as integers, so 15000 becomes 1.5 here.
double Real(int32_t v) { return v / kScale; }

// One-argument fixed-point command: result = f(a / 10000) x 10000.
int Unary(EngineContext* ctx, double (*f)(double), const char* name) {
  const int32_t a = AdvStackPop(ctx);
  const int32_t result = AdvFixedResult(f(Real(a)) * kScale);
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d] %s %d", result, name, a);
  return 1;
}

// Two-argument fixed-point command; `op` is the sign shown in the trace.
int Binary(EngineContext* ctx, double (*f)(double, double), const char* name, const char* op) {
  const int32_t a = AdvStackPop(ctx);
  const int32_t b = AdvStackPop(ctx);
  const int32_t result = AdvFixedResult(f(Real(a), Real(b)));
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d] %s %d %s %d", result, name, a, op, b);
  return 1;
}

}  // namespace

// Truncates toward zero, so -0.9 gives 0. NaN, infinities and values beyond 32 bits all collapse
// to INT_MIN, which a script sees as the error value.
int32_t AdvFixedResult(double r) {
  if (std::isnan(r)) return INT_MIN;
  const double t = std::trunc(r);
  // Range-checked before the cast: converting an out-of-range double is undefined.
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT_MIN;
  return static_cast<int32_t>(t);
}

int32_t AdvRandomRange(int32_t r, int32_t min, int32_t max) {
  // Both bounds are included, and the unsigned arithmetic lets wide ranges wrap without signed
  // overflow. With min 1, max 6 and r = 13, range is 6, rem is 1 and the result is 2.
  const int32_t range = static_cast<int32_t>(static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u);
  if (range == 0) return min;  // max = min - 1, or the whole 32-bit range
  // INT_MIN % -1 cannot occur (r >= 0); r % INT_MIN is r.
  const int32_t rem = range == INT_MIN ? r : r % range;
  return static_cast<int32_t>(static_cast<uint32_t>(min) + static_cast<uint32_t>(rem));
}

// The lower bound is tested first, so with lo above hi a value below lo still returns lo.
int32_t AdvClamp(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

int AdvCmdRandom(EngineContext* ctx) {
  const int32_t min = AdvStackPop(ctx);
  const int32_t max = AdvStackPop(ctx);
  const int32_t result = AdvRandomRange(VelRandomEx(), min, max);
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d] random %d, %d", result, min, max);
  return 1;
}

int AdvCmdAbs(EngineContext* ctx) {
  const int32_t v = AdvStackPop(ctx);
  // Negating as unsigned avoids the signed overflow that -INT_MIN would cause.
  const uint32_t u = static_cast<uint32_t>(v);
  const int32_t result = static_cast<int32_t>(v < 0 ? 0u - u : u);  // INT_MIN stays INT_MIN
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d] abs %d", result, v);
  return 1;
}

// Angles are radians x 10000. Truncation shows near the peaks: 15708 gives 9999, not 10000.
int AdvCmdSin(EngineContext* ctx) { return Unary(ctx, [](double x) { return std::sin(x); }, "sin"); }
int AdvCmdCos(EngineContext* ctx) { return Unary(ctx, [](double x) { return std::cos(x); }, "cos"); }
int AdvCmdTan(EngineContext* ctx) { return Unary(ctx, [](double x) { return std::tan(x); }, "tan"); }
int AdvCmdAtan(EngineContext* ctx) { return Unary(ctx, [](double x) { return std::atan(x); }, "atan"); }
// Natural logarithm; zero gives minus infinity and a negative input NaN, so both store INT_MIN.
int AdvCmdLog(EngineContext* ctx) { return Unary(ctx, [](double x) { return std::log(x); }, "log"); }
int AdvCmdLog10(EngineContext* ctx) { return Unary(ctx, [](double x) { return std::log10(x); }, "log10"); }
int AdvCmdSqrt(EngineContext* ctx) { return Unary(ctx, [](double x) { return std::sqrt(x); }, "sqrt"); }

// 20000 ^ 30000 is 2.0 cubed, stored as 80000. A negative base with a fractional exponent is NaN
// and stores INT_MIN.
int AdvCmdPow(EngineContext* ctx) {
  return Binary(ctx, [](double a, double b) { return std::pow(a, b) * kScale; }, "pow", "^");
}
int AdvCmdMul(EngineContext* ctx) {
  return Binary(ctx, [](double a, double b) { return a * b * kScale; }, "mul", "*");
}
// Floating-point division, so a zero divisor does not trap: the infinity or NaN becomes INT_MIN.
// 10000 / 30000 gives 3333.
int AdvCmdDiv(EngineContext* ctx) {
  return Binary(ctx, [](double a, double b) { return a / b * kScale; }, "div", "/");
}
