// Favourite voice lines: the records the player keeps, held for the run outside the engine
// context (they belong to no save point and not to system.dat) and kept in a CSV file the
// script names. Plain data: zero is the initial state.
#pragma once

#include <cstdint>

constexpr int kFavouriteRecordCount = 1024;
constexpr int kFavouriteNameBytes = 255;
constexpr int kFavouriteTextBytes = 255;
constexpr int kFavouriteVoiceBytes = 32;
constexpr int kFavouriteFileBytes = 4096;
constexpr int kFavouriteMemoWords = 4096;

struct FavouriteRecord {
  int32_t nFavNo;  // -1: deleted (its index stays until a save and a load)
  char szFavName[kFavouriteNameBytes];
  char szFavText[kFavouriteTextBytes];  // tags removed
  char szFavVoice[kFavouriteVoiceBytes];
  uint8_t bFavFlag;  // the script's byte, read signed
};

struct FavouriteStore {
  int32_t nFavCount;  // records in use, 0..1024, in the order added or loaded
  FavouriteRecord Record[kFavouriteRecordCount];
  char szFavFile[kFavouriteFileBytes];  // CP932; empty = none
  int32_t FavouriteMemo[kFavouriteMemoWords];
  int32_t nFavLimit;  // 0 at start: nothing can be added before favsetlimit
};

extern FavouriteStore Favourites;

struct EngineContext;

// Adds a record (number < 0: one above the highest). Tags are removed from the whole text,
// then name, text and voice are cut to their fields on whole characters. The new number, or
// -1 when the store is full, at its limit, or no number is left.
int32_t AdvFavouriteAdd(int32_t number, const char* name, const char* voice, const char* text);
// Writes every record in use to szFavFile at once (the old file stays until the new one is in
// place). False when the file name is refused or the file could not be written.
bool AdvFavouriteSave();
// Reads szFavFile over the records from index 0. The number read, or -1 when the file cannot
// be opened, is refused or is too large (the store is then unchanged). A damaged file is kept
// beside it as "<file>.bad".
int32_t AdvFavouriteLoad();
// Adds history entry index as a favourite, reading the file before and writing it after.
// 1 when added; 0 when refused (sound, log line and box) or the index is out of range.
int AdvHistoryFavouriteAdd(EngineContext* ctx, int32_t index);
