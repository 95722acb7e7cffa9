// The glossary table as tips_csv_read and tips_csv_sort load it: a 4,096-record (~1 MB) CSV
// parsed, given its kana rows and sorted by reading. Reported: time per load and the parse's
// bytes per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/tips_csv.h"

namespace {

// CP932 kana (hiragana 0x829F..0x82F1) for the readings, in a scrambled order.
std::string Reading(uint32_t n) {
  std::string s;
  for (int k = 0; k < 6; ++k) {
    n = n * 1103515245u + 12345u;
    const uint32_t c = 0x829F + (n >> 16) % 83;
    s.push_back(static_cast<char>(c >> 8));
    s.push_back(static_cast<char>(c & 0xFF));
  }
  return s;
}

std::string Table() {
  std::string csv = "// generated glossary\r\n";
  for (uint32_t i = 0; i < 4096; ++i) {
    std::string text;
    while (text.size() < 100) text += "\x8c\xea\x8b\xe5\x82\xcc\x90\xe0\x96\xbe ";  // 語句の説明
    csv += "term" + std::to_string(i) + "," + Reading(i + 1) + ",\"" + text + "\"," + text + "\r\n";
  }
  return csv;
}

void BM_TipsCsvLoad(benchmark::State& state) {
  const std::string csv = Table();
  std::vector<TipsCsvRecord> records;
  for (auto _ : state) {
    records.clear();
    TipsCsvParse(reinterpret_cast<const uint8_t*>(csv.data()), csv.size(), &records);
    TipsCsvKanaRowsFill(&records);
    TipsCsvSort(&records);
    benchmark::DoNotOptimize(records.data());
  }
  if (records.size() != 4096) state.SkipWithError("wrong record count");
  state.counters["MB"] = static_cast<double>(csv.size()) / 1e6;
}
BENCHMARK(BM_TipsCsvLoad)->Unit(benchmark::kMillisecond);

void BM_TipsCsvParse(benchmark::State& state) {
  const std::string csv = Table();
  std::vector<TipsCsvRecord> records;
  for (auto _ : state) {
    records.clear();
    TipsCsvParse(reinterpret_cast<const uint8_t*>(csv.data()), csv.size(), &records);
    benchmark::DoNotOptimize(records.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(csv.size()));
}
BENCHMARK(BM_TipsCsvParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
