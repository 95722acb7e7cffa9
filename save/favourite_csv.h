// The favourites file: one line per record, "%06d,%1d,\"%s\",\"%s\",\"%s\"\r\n" (number, flag,
// name, voice, text), no header, no escaping. Pure functions on bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "save/favourite_state.h"

constexpr int kFavouriteDamageLinesKept = 8;

// What the reader could not take as written.
struct FavouriteCsvDamage {
  int32_t nDamaged;                          // damaged lines (cut fields, skipped lines, lines past 1024)
  int32_t nLine[kFavouriteDamageLinesKept];  // 1-based line numbers of the first ones
  int32_t nLineKept;
};

// The file of records 0..count - 1 whose number is 0 or more, in index order.
std::string FavouriteCsvWrite(const FavouriteStore& store);

// Reads up to 1024 records into records[0..] (each record zeroed before it is filled) and
// returns how many. Every field is bounded; a field too long for its record is cut on a whole
// character, a line not of the file's form is skipped to its next LF, and lines past the
// 1024th are left; each of these counts in *damage. A text may hold quotes and line breaks,
// but a line break followed by a whole record ends it as damaged (its closing quote is lost).
int32_t FavouriteCsvRead(const uint8_t* data, size_t size, FavouriteRecord* records, FavouriteCsvDamage* damage);
