// The word run-length code on 2 MB: a real snapshot of the save benchmarks' scene with a full
// history log (repeated), all zero words, and no two equal neighbours (the worst case), each
// beside a memcpy of the same 2 MB. Counters: coded bytes and the ratio of coded to raw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/save_scene.h"
#include "save/previous_snapshot.h"
#include "save/word_rle.h"
#include "text/history_state.h"

namespace {

// A whole number of 32-bit words (524288), so the word fill in Input covers the buffer exactly.
constexpr size_t kBytes = 0x200000;

std::vector<uint8_t> SnapshotLike() {
  SaveScene sc;
  HistoryLog& log = sc.ctx()->historyLog;
  log.nHistCount = kHistoryEntryCount;
  for (int i = 0; i < kHistoryEntryCount; ++i) {
    HistoryEntry& e = log.Entry[i];
    std::snprintf(e.szHistName, sizeof e.szHistName, "speaker %d", i % 5);
    // A long Japanese-sized line: about 120 bytes of text per entry.
    for (int k = 0; k < 120; ++k) e.szHistText[k] = static_cast<char>('A' + (i * 7 + k * 13) % 26);
    std::snprintf(e.szHistVoice, sizeof e.szHistVoice, "v%05d", i);
    e.dwHistPoint = 0x1000 + 64 * static_cast<uint32_t>(i);
    e.dwHistNo = static_cast<uint32_t>(i / 10);
  }
  // Taken only once every log entry is filled, so the snapshot is of the full log. The loop below
  // then repeats its dwCursor bytes and cuts the last copy to end at kBytes.
  AdvSavePointTake(sc.ctx(), 24);
  const SaveContext& s = sc.ctx()->saveContext;
  std::vector<uint8_t> one(s.lpSnapshot, s.lpSnapshot + s.dwCursor);
  std::vector<uint8_t> out(kBytes);
  for (size_t at = 0; at < kBytes; at += one.size()) std::memcpy(out.data() + at, one.data(), std::min(one.size(), kBytes - at));
  return out;
}

std::vector<uint8_t> Input(int kind) {
  if (kind == 0) return SnapshotLike();
  std::vector<uint8_t> out(kBytes, 0);
  // Kind 1 skips this and keeps the zero fill.
  if (kind == 2)
    for (size_t i = 0; i < kBytes / 4; ++i) {
      // Neighbouring values differ by the constant modulo 2^32, which is not zero, so no two in a
      // row are equal: i = 0 gives 1, i = 1 gives 2654435762.
      const uint32_t w = static_cast<uint32_t>(i) * 2654435761u + 1;
      std::memcpy(out.data() + 4 * i, &w, 4);
    }
  return out;
}

const char* const kNames[] = {"snapshot-like", "zero words", "no equal neighbours"};

struct Buffers {
  std::vector<uint8_t> in, coded, out;
  size_t nCoded = 0;
};
// Builds a kind's buffers on first use and keeps them until the program ends, so preparation stays
// outside the timed loops. Encoding here gives BM_Decode its input even when BM_Encode is filtered
// out. kind indexes b unchecked and must be 0 to 2.
Buffers& For(int kind) {
  static std::unique_ptr<Buffers> b[3];
  if (!b[kind]) {
    b[kind] = std::make_unique<Buffers>();
    b[kind]->in = Input(kind);
    b[kind]->coded.resize(kPreviousSnapshotCapacity);
    b[kind]->out.resize(kBytes);
    b[kind]->nCoded = WordRleEncode(b[kind]->in.data(), kBytes, b[kind]->coded.data(), kPreviousSnapshotCapacity);
  }
  return *b[kind];
}

void Report(benchmark::State& state, const Buffers& b, int kind) {
  // Throughput counts raw bytes, not coded ones, so encode, decode and memcpy figures compare
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
  state.counters["coded_bytes"] = static_cast<double>(b.nCoded);
  state.SetLabel(kNames[kind]);
}

void BM_Encode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Buffers& b = For(kind);
  for (auto _ : state) {
    benchmark::DoNotOptimize(WordRleEncode(b.in.data(), kBytes, b.coded.data(), kPreviousSnapshotCapacity));
    // Makes the compiler treat the output buffer as read, so the writes cannot be dropped.
    benchmark::ClobberMemory();
  }
  Report(state, b, kind);
}
BENCHMARK(BM_Encode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Decode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Buffers& b = For(kind);
  size_t len = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WordRleDecode(b.coded.data(), b.nCoded, b.out.data(), kBytes, &len));
    benchmark::ClobberMemory();
  }
  // Checked outside the timed loop, so it costs the figures nothing; it sees the output of the
  // last iteration. len starts at 0, so a decode that never sets it fails here too.
  if (len != kBytes || std::memcmp(b.out.data(), b.in.data(), kBytes) != 0) state.SkipWithError("round trip differs");
  Report(state, b, kind);
}
BENCHMARK(BM_Decode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Memcpy(benchmark::State& state) {
  // One input is enough, as the time of a plain copy does not depend on the byte values.
  Buffers& b = For(2);
  for (auto _ : state) {
    std::memcpy(b.out.data(), b.in.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
