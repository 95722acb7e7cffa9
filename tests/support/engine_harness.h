// A headless engine context for tests and benchmarks: the script image and lists come from
// byte vectors (usually made by sasm), the engine list is a real VEL list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine_context.h"

namespace sorvane_test {

class EngineHarness {
 public:
  EngineHarness();
  ~EngineHarness();
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  EngineContext* ctx() { return ctx_; }

  // Script.src (whole file) and the four lists; pc and the restart offset come from the
  // header. Empty vectors leave that list absent.
  void Load(std::vector<uint8_t> script, std::vector<uint8_t> file_list = {}, std::vector<uint8_t> text_list = {},
            std::vector<uint8_t> mem_table = {}, std::vector<uint8_t> point_list = {});
  // Builds Script.src from code words (start at the first code word) and Point.dat from
  // label offsets (label 1 first), then loads them.
  void LoadCode(const std::vector<uint32_t>& code, const std::vector<uint32_t>& labels = {},
                const std::vector<int32_t>& mem_words = {});

  int Run();

 private:
  EngineContext* ctx_;
  std::vector<uint8_t> script_, file_, text_, mem_, point_;
};

// Little-endian word vector -> bytes.
std::vector<uint8_t> WordsToBytes(const std::vector<uint32_t>& words);

}  // namespace sorvane_test
