// Data files the script opened: a table of handles the script names by id.
// Plain data: zero is the initial state.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

// One open data file: the word table (one word per field), then the string pool.
struct DataFileHandle {
  uint8_t* lpData;        // VelMemoryAlloc'd block; null when the slot is free
  uint32_t dwReadPos;     // bytes from the block's start
  uint32_t dwEnd;         // block size: words and pool
  uint32_t dwPoolOffset;  // words x 4
  uint32_t dwGeneration;  // bumped at each open of the slot, so an old id names nothing
  uint32_t bOpen;
};

constexpr int kDataFileSlots = 256;

struct DataFileListState {
  DataFileHandle Handles[kDataFileSlots];
};

// A built block, before it has a handle.
struct DataFileBlock {
  uint8_t* lpData;  // VelMemoryAlloc'd (may be null for an empty file); the caller frees it
  uint32_t dwEnd;
  uint32_t dwPoolOffset;
};

// Builds the block of a data file's bytes: blanks and "//" comments dropped, fields split at
// ',' and line ends, "quoted" fields into the pool, others as decimal numbers. False when the
// block would not fit 31 bits or cannot be allocated.
bool AdvDataFileBuild(const uint8_t* bytes, size_t size, DataFileBlock* out);

// Nothing to create: the table starts empty. 1.
int AdvDataFileListInit(EngineContext* ctx);

// Frees every open file with its block (the engine uninit; a reset keeps them).
void AdvDataFileListRelease(EngineContext* ctx);
