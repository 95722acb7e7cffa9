// Fuzz entry for glossary CSV files and their access files: the first two bytes give the
// access part's length (little-endian), the access bytes follow, the rest is the CSV. Runs the
// reader, the kana rows, the flags, the sort, every field read and a search for every term.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/strings/string_variable_state.h"
#include "text/tips_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t access = static_cast<size_t>(data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  if (access > size) access = size;
  // Exact-size copies, so a read past either part is caught.
  std::vector<uint8_t> acc(data, data + access);
  std::vector<uint8_t> csv(data + access, data + size);
  std::vector<TipsCsvRecord> records;
  TipsCsvParse(csv.data(), csv.size(), &records);
  TipsCsvAccessApply(&records, acc.data(), acc.size());
  TipsCsvKanaRowsFill(&records);
  TipsCsvSort(&records);
  for (size_t i = 1; i < records.size(); ++i)
    if (TipsCsvReadingCompare(records[i - 1].szReading, records[i].szReading) > 0) std::abort();
  if (TipsCsvAccessBytes(records).size() != 2 * records.size()) std::abort();
  static char slot[kStringSlotBytes];
  for (const TipsCsvRecord& r : records) {
    for (uint32_t sel = 0; sel < 9; ++sel) {
      (void)TipsCsvValue(r, sel);
      if (const std::string* column = TipsCsvColumn(r, sel)) TipsCsvSlotAppend(slot, *column);
      if (slot[kStringSlotBytes - 1] != 0) std::abort();
    }
    slot[0] = 0;
    // Every term is found, unless a NUL inside it cuts the key short.
    const int32_t found = TipsCsvFind(records, r.szWord.c_str());
    if (found < 0 && r.szWord.find('\0') == std::string::npos) std::abort();
  }
  return 0;
}
