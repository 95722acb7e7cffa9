// open_file's work on a 1 MB table (10,000 lines of 10 fields, a third of them strings): the
// file read whole through VEL and the block built from it. Reported: ms per open and MB/s, and
// the read alone, so the ratio of the two shows what the building costs over the read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/library/data_file_state.h"
#include <vel/vel.h>

namespace {

std::string Table() {
  std::string csv = "// generated table\r\n";
  uint32_t n = 12345;
  for (int line = 0; line < 10000; ++line) {
    for (int f = 0; f < 10; ++f) {
      n = n * 1103515245u + 12345u;
      if (f > 0) csv += ", ";
      if (f % 3 == 1) csv += "\"s" + std::to_string(n % 10000000) + "\"";
      else csv += std::to_string(static_cast<int32_t>(n) / 100);
    }
    csv += "\r\n";
  }
  return csv;
}

// The table on disk, as open_file finds it (an absolute name opens directly).
struct TableFile {
  TableFile() {
    bytes = Table();
    path = "/tmp/bench_data_file_" + std::to_string(::getpid()) + ".csv";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TableFile() { std::remove(path.c_str()); }
  std::string bytes, path;
};

void BM_DataFileOpen(benchmark::State& state) {
  TableFile table;
  uint32_t words = 0;
  for (auto _ : state) {
    void* data = nullptr;
    uint32_t size = 0;
    if (!VelFileReadAll(table.path.c_str(), &data, &size)) {
      state.SkipWithError("read failed");
      break;
    }
    DataFileBlock block;
    if (!AdvDataFileBuild(static_cast<const uint8_t*>(data), size, &block)) state.SkipWithError("build failed");
    VelMemoryFree(data);
    words = block.dwPoolOffset / 4;
    VelMemoryFree(block.lpData);
  }
  if (words != 100000) state.SkipWithError("wrong word count");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.bytes.size()));
  state.counters["MB"] = static_cast<double>(table.bytes.size()) / 1e6;
}
BENCHMARK(BM_DataFileOpen)->Unit(benchmark::kMillisecond);

void BM_DataFileReadOnly(benchmark::State& state) {
  TableFile table;
  for (auto _ : state) {
    void* data = nullptr;
    uint32_t size = 0;
    if (!VelFileReadAll(table.path.c_str(), &data, &size)) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(data);
    VelMemoryFree(data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.bytes.size()));
}
BENCHMARK(BM_DataFileReadOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
