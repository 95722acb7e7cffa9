// A headless engine context for tests and benchmarks: the script image and lists come from
// byte vectors (usually made by sasm), the engine list is a real VEL list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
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

  // Assembles sasm source and loads the result; fails the test on an assembly error.
  void Assemble(const std::string& source);
  // The same for a source file, its .include lines followed (errors name file and line).
  void AssembleFile(const std::string& path);
  // The value sasm gave a name (label number, TextId, FileId, table index, constant).
  uint32_t Symbol(const std::string& name) const;

  int Run();

 private:
  EngineContext* ctx_;
  std::vector<uint8_t> script_, file_, text_, mem_, point_;
  std::map<std::string, uint32_t> symbols_;
};

// Little-endian word vector -> bytes.
std::vector<uint8_t> WordsToBytes(const std::vector<uint32_t>& words);

}  // namespace sorvane_test
