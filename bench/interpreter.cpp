// Flow-group throughput: an arithmetic loop of five instructions per iteration. loops/s is the
// figure bench/compare_lua.sh sets beside Lua's rate for the same loop.
#include <benchmark/benchmark.h>

#include "engine/script/interpreter.h"
#include "tests/support/engine_harness.h"

namespace {

constexpr uint32_t Op(uint32_t n) { return 0x00010000u | n; }
constexpr uint32_t Reg(uint32_t n) { return 0x40000000u | n; }

void BM_InterpreterArithmeticLoop(benchmark::State& state) {
  const uint32_t iterations = 1000000;
  // L1: add R0, 1; mov R1, R0; lt R1, N; if_not_goto L2, R1; goto L1; L2: (end of image)
  std::vector<uint32_t> code = {
      Op(kOpAdd), Reg(0), 1,
      Op(kOpMov), Reg(1), Reg(0),
      Op(kOpLt), Reg(1), iterations,
      Op(kOpIfNotGoto), 2, Reg(1),
      Op(kOpGoto), 1,
  };
  sorvane_test::EngineHarness h;
  h.LoadCode(code, {0u, static_cast<uint32_t>(code.size() * 4)});
  uint64_t instructions = 0, loops = 0;
  for (auto _ : state) {
    h.ctx()->script.runner.dwPc = 12;
    h.ctx()->script.RegisterFile[0] = 0;
    h.Run();
    instructions += 5ull * iterations;
    loops += iterations;
  }
  state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
  state.counters["loops/s"] = benchmark::Counter(static_cast<double>(loops), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterArithmeticLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
