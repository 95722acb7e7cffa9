// Shift-JIS (CP932) byte-string helpers shared by the engine's parsers and commands.
// Every destination is given with its real size; results are always NUL-terminated and
// nothing is read past a NUL, even one that follows a lead byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/vel.h>

// The strict CP932 lead-byte ranges 0x81-0x9F and 0xE0-0xFC.
inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// The CP932 trail-byte range 0x40-0xFC less 0x7F.
inline bool IsSjisTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
// Bytes of the character at p: 2 for a lead byte followed by a trail byte, else 1 (also for a
// lead byte before a NUL or a non-trail byte); 0 at the NUL. The one classifier every splitter
// of text for display uses.
inline int SjisCharBytes(const char* p) {
  unsigned char c = static_cast<unsigned char>(p[0]);
  if (c == 0) return 0;
  return IsSjisLeadByte(c) && IsSjisTrailByte(static_cast<unsigned char>(p[1])) ? 2 : 1;
}
// The loose rule of the token and field splitters: any byte of 0x80 or more starts a pair.
inline bool IsSjisHighByte(unsigned char c) { return c >= 0x80; }

// Copies the next token of src up to (not including) an ASCII byte of `set`. Returns the bytes
// copied + 1 (so src + result is just after the terminator); stops early when the count passes
// `limit` or dst is full.
int TokenGet(char* dst, size_t dst_size, const char* src, const char* set, int limit);

// Copies field n (0-based) of src split at `separator`. 0 when there is no such field, else
// the copied length + 1 (1 for an empty field).
int FieldGet(char* dst, size_t dst_size, const char* src, int n, char separator);

// Length of the current line including its line end (CR LF = 2, lone CR or LF = 1).
int LineLengthGet(const char* p);

// Removes from the first `length` bytes of s (a buffer of buf_size bytes) every byte of
// set[0..set_size); only the first 260 bytes take part. Returns the new length.
int StringStrip(char* s, size_t buf_size, const char* set, size_t length, size_t set_size);

// Optional sign and decimal digits; wraps in 32 bits. *digits gets the digit count.
int32_t DecimalParse(const char* s, int* digits);

// Leading run of [0-9a-fA-FxX]; the value of the digits after the last 'x' (the last eight
// count). *used gets the run length (0 and result 0 when the first byte is none of them).
uint32_t HexParse(const char* s, int* used);

// 0 nothing there, 1 a file, 2 a folder. The path is CP932 in the engine's backslash form.
int PathExists(const char* path);

// Monitor query: dwMode 0x11000000 finds the position of hMonitor (start nIndex at -1); any
// other mode finds monitor nIndex and leaves nIndex = dwMode & 0xFFFF.
struct MonitorQuery {
  uint32_t hMonitor;  // monitor id: position + 1
  int32_t nIndex;
  VelRect rcMonitor;
  uint32_t dwMode;
};
constexpr uint32_t kMonitorFindByHandle = 0x11000000;
// One step of the enumeration for the monitor `id` with rectangle rc; false stops it.
bool MonitorEnumProc(uint32_t id, const VelRect& rc, MonitorQuery* q);
// Runs MonitorEnumProc over every display VEL reports.
void MonitorEnumerate(MonitorQuery* q);
