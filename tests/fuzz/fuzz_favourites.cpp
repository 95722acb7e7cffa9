// Fuzz entry for the favourites file: the bounded reader over any bytes; every field it fills
// is a C string inside its record, and what it read writes back and reads again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "save/favourite_csv.h"

namespace {

FavouriteStore first, second;

bool Terminated(const FavouriteRecord& r) {
  return memchr(r.szFavName, 0, sizeof r.szFavName) && memchr(r.szFavText, 0, sizeof r.szFavText) &&
         memchr(r.szFavVoice, 0, sizeof r.szFavVoice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FavouriteCsvDamage damage{};
  first.nFavCount = FavouriteCsvRead(data, size, first.Record, &damage);
  if (first.nFavCount < 0 || first.nFavCount > kFavouriteRecordCount) std::abort();
  if (damage.nLineKept > kFavouriteDamageLinesKept || damage.nLineKept > damage.nDamaged) std::abort();
  for (int32_t i = 0; i < first.nFavCount; ++i)
    if (!Terminated(first.Record[i]) || first.Record[i].nFavNo < 0) std::abort();
  const std::string bytes = FavouriteCsvWrite(first);
  second.nFavCount = FavouriteCsvRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), second.Record, &damage);
  if (second.nFavCount != first.nFavCount || damage.nDamaged != 0) std::abort();
  for (int32_t i = 0; i < first.nFavCount; ++i) {
    const FavouriteRecord &a = first.Record[i], &b = second.Record[i];
    if (a.nFavNo != b.nFavNo || a.bFavFlag != b.bFavFlag || std::strcmp(a.szFavName, b.szFavName) != 0 ||
        std::strcmp(a.szFavVoice, b.szFavVoice) != 0 || std::strcmp(a.szFavText, b.szFavText) != 0)
      std::abort();
  }
  return 0;
}
