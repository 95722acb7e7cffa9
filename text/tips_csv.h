// The glossary table: the terms of a CSV file shipped with the game, their kana rows and the
// two per-term flags kept in an access file in the save folder. Process-wide, outside the
// engine context; emptied by a read that opens its file, released at engine exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TipsCsvRecord {
  int32_t nRow;  // position in the file; travels with the record when sorted
  std::string szWord;
  std::string szReading;
  std::string szText1;
  std::string szText2;
  int32_t nKanaRow;  // syllabary row of the reading's first character, -1 none
  int8_t cAccessA;
  int8_t cAccessB;
};

struct TipsCsvTable {
  int32_t nCount;
  std::string szAccessPath;  // CP932, as the script gave it
  std::vector<TipsCsvRecord> Records;
};

extern TipsCsvTable TipsCsv;

// The six syllabary tables (CP932): plain, voiced and small hiragana, then katakana.
extern const char* const KanaRowTables[6];

// Parses CSV bytes into records (appended to out), four fields a record; leftovers dropped.
void TipsCsvParse(const uint8_t* bytes, size_t size, std::vector<TipsCsvRecord>* out);
// The row of a reading's first character, -1 when it is none of the tables' kana.
int32_t TipsCsvKanaRow(const std::string& reading);
// Fills each record's kana row in order until the first empty reading; its index, or -1.
int32_t TipsCsvKanaRowsFill(std::vector<TipsCsvRecord>* records);
// Sets the flags of record i from characters 2i and 2i + 1 (missing ones stay 0).
void TipsCsvAccessApply(std::vector<TipsCsvRecord>* records, const uint8_t* bytes, size_t size);
// The access file's bytes: each record's pair at its file position 2 x nRow.
std::string TipsCsvAccessBytes(const std::vector<TipsCsvRecord>& records);
// Stable sort by reading, character by character (a double-byte character as one code).
void TipsCsvSort(std::vector<TipsCsvRecord>* records);
// -1, 0, 1 as a's reading ranks before, with or after b's.
int TipsCsvReadingCompare(const std::string& a, const std::string& b);
// Index of the first record whose word is the key, -1 when none.
int32_t TipsCsvFind(const std::vector<TipsCsvRecord>& records, const char* key);
// The non-text value selector sel gives (4 kana row, 5 flag A, 6 flag B, else nRow).
int32_t TipsCsvValue(const TipsCsvRecord& r, uint32_t sel);
// The text column sel (0..3) names, or null.
const std::string* TipsCsvColumn(const TipsCsvRecord& r, uint32_t sel);
// Appends text to a 2047-byte string slot, cut on a whole character.
void TipsCsvSlotAppend(char* slot, const std::string& text);

// Frees the table (engine exit).
void TipsCsvTableRelease();
