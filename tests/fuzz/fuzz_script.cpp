// Fuzz entry: an arbitrary Script.src with arbitrary Mem.dat and Point.dat runs through the
// interpreter. Whatever the words say, nothing may be read or written outside the arrays.
//
// Almost every input logs error lines, often the same one over and over: the log stays off
// stderr (SORVANE_FUZZ_LOG=1 keeps it, to follow a crasher), and repeated lines are counted
// and summed up per input as the game does per frame, not formatted one by one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/script/interpreter.h"
#include "tests/support/engine_harness.h"
#include "vel/headless/control.h"

namespace {

void LogQuiet() {
  static const bool once = [] {
    const char* log = std::getenv("SORVANE_FUZZ_LOG");
    VelHeadlessSetLogQuiet(log == nullptr || *log == 0 || *log == '0');
    return true;
  }();
  (void)once;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScriptRunWatchdog = 20000;
  LogQuiet();
  // Layout: [2 bytes: Mem.dat size][2 bytes: Point.dat size][Mem.dat][Point.dat][Script.src]
  if (size < 4) return 0;
  size_t mem = data[0] | data[1] << 8, point = data[2] | data[3] << 8;
  const uint8_t* p = data + 4;
  size_t left = size - 4;
  if (mem > left) mem = left;
  std::vector<uint8_t> mem_list(p, p + mem);
  p += mem;
  left -= mem;
  if (point > left) point = left;
  std::vector<uint8_t> point_list(p, p + point);
  p += point;
  left -= point;
  // The loader refuses a bad header, so the fuzz keeps a valid one and varies the code.
  std::vector<uint8_t> script = {0x53, 0x76, 0x32, 0x30, 0, 0, 0, 0, 12, 0, 0, 0};
  script.insert(script.end(), p, p + left);
  if (script.size() < 16) return 0;
  sorvane_test::EngineHarness h;
  h.Load(script, {}, {}, mem_list, point_list);
  for (int run = 0; run < 3; ++run) h.Run();
  // Setting the hook ends the log's count as a frame's end does: the summaries of this
  // input's repeated lines come now, not with a later input.
  VelHeadlessSetLogHook(nullptr, nullptr);
  return 0;
}
