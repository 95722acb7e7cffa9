// Data files: comma-separated tables read whole into a word table and a string pool, read by
// the script a few words at a time.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/library/data_file_state.h"
#include "engine/library/file_commands.h"
#include "engine/library/script_path.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_variable_state.h"
#include <vel/vel.h>

namespace {

constexpr size_t kFieldLimit = 512;  // a string field's bytes kept
constexpr uint64_t kBlockMax = 0x7FFFFFFFu;  // pool offsets are 31 bits
constexpr uint32_t kStringWordBit = 0x80000000u;
constexpr int kReadWordsMax = 256;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Blanks dropped (a LF kept between lines that hold something), "//" comments dropped with
// their line end, quoted runs kept whole. Returns the cleaned length; out holds size bytes.
size_t Clean(const uint8_t* in, size_t size, uint8_t* out) {
  size_t n = 0;
  bool since_lf = false;
  size_t i = 0;
  while (i < size) {
    const uint8_t c = in[i];
    if (IsBlank(c)) {
      if (c == '\n' && since_lf) {
        out[n++] = '\n';
        since_lf = false;
      }
      ++i;
    } else if (c == '/' && i + 1 < size && in[i + 1] == '/') {
      // Up to and including the line end: data before the comment joins the next line.
      while (i < size && in[i] != '\n' && in[i] != '\r') ++i;
      if (i < size && in[i] == '\r') ++i;
      if (i < size && in[i] == '\n') ++i;
    } else if (c == '"') {
      out[n++] = c;
      ++i;
      while (i < size && in[i] != '"') out[n++] = in[i++];
      if (i < size) out[n++] = in[i++];
      since_lf = true;
    } else {
      out[n++] = c;
      ++i;
      since_lf = true;
    }
  }
  return n;
}

// The end of the field starting at p: the next ',' or LF (or NUL, which ends a token too); a
// byte of 0x80 or more takes the next byte with it, as the token splitter does.
size_t FieldEnd(const uint8_t* s, size_t n, size_t p) {
  while (p < n) {
    const uint8_t c = s[p];
    if (c == ',' || c == '\n' || c == 0) return p;
    p += (c >= 0x80 && p + 1 < n) ? 2 : 1;
  }
  return n;
}

// The string a quoted field holds: after the quote up to the next quote or the field's end,
// at most kFieldLimit bytes, never half a character.
size_t StringLength(const uint8_t* s, size_t begin, size_t end) {
  size_t len = 0;
  while (begin + len < end && s[begin + len] != '"') {
    const size_t step = (s[begin + len] >= 0x80 && begin + len + 1 < end) ? 2 : 1;
    if (len + step > kFieldLimit) break;
    len += step;
  }
  return len;
}

int32_t NumberParse(const uint8_t* s, size_t begin, size_t end) {
  size_t p = begin;
  bool negative = false;
  if (p < end && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  uint32_t v = 0;
  while (p < end && s[p] >= '0' && s[p] <= '9') v = v * 10u + static_cast<uint32_t>(s[p++] - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

DataFileHandle* HandleFind(EngineContext* ctx, uint32_t id) {
  if (id == 0 || id >= 0x10000000u) return nullptr;
  DataFileHandle& h = ctx->dataFiles.Handles[id & 0xFF];
  if (!h.bOpen || h.dwGeneration != (id >> 8)) return nullptr;
  return &h;
}

void HandleFree(DataFileHandle* h) {
  VelMemoryFree(h->lpData);
  const uint32_t generation = h->dwGeneration;
  *h = {};
  h->dwGeneration = generation;
}

}  // namespace

bool AdvDataFileBuild(const uint8_t* bytes, size_t size, DataFileBlock* out) {
  *out = {};
  if (size >= kBlockMax) return false;
  uint8_t* clean = static_cast<uint8_t*>(VelMemoryAlloc(size + 1, 0));
  if (clean == nullptr) return false;
  const size_t n = Clean(bytes, size, clean);
  // Count the words and the pool first, so the block is allocated once and checked before.
  uint64_t words = 0, pool = 0;
  for (size_t p = 0; p < n;) {
    const size_t e = FieldEnd(clean, n, p);
    ++words;
    if (clean[p] == '"' && p < e) pool += 2 + StringLength(clean, p + 1, e);
    p = e + 1;
  }
  const uint64_t total = words * 4 + pool;
  if (total > kBlockMax) {
    VelMemoryFree(clean);
    return false;
  }
  uint8_t* block = nullptr;
  if (total > 0) {
    block = static_cast<uint8_t*>(VelMemoryAlloc(static_cast<size_t>(total), 0));
    if (block == nullptr) {
      VelMemoryFree(clean);
      return false;
    }
  }
  size_t word = 0, at = 0;
  const size_t pool_start = static_cast<size_t>(words * 4);
  for (size_t p = 0; p < n;) {
    const size_t e = FieldEnd(clean, n, p);
    uint32_t value;
    if (clean[p] == '"' && p < e) {
      const size_t len = StringLength(clean, p + 1, e);
      value = kStringWordBit | static_cast<uint32_t>(at);
      block[pool_start + at] = static_cast<uint8_t>(len);
      block[pool_start + at + 1] = static_cast<uint8_t>(len >> 8);
      std::memcpy(block + pool_start + at + 2, clean + p + 1, len);
      at += 2 + len;
    } else {
      value = static_cast<uint32_t>(NumberParse(clean, p, e));
    }
    std::memcpy(block + word * 4, &value, 4);  // little-endian host
    ++word;
    p = e + 1;
  }
  VelMemoryFree(clean);
  out->lpData = block;
  out->dwEnd = static_cast<uint32_t>(total);
  out->dwPoolOffset = static_cast<uint32_t>(pool_start);
  return true;
}

int AdvDataFileListInit(EngineContext* ctx) {
  (void)ctx;
  return 1;
}

void AdvDataFileListRelease(EngineContext* ctx) {
  for (DataFileHandle& h : ctx->dataFiles.Handles)
    if (h.bOpen) HandleFree(&h);
}

int AdvCmdOpenFile(EngineContext* ctx) {
  char name[kFileNameBytes + 1];
  string_args::Name(ctx, string_args::Pop(ctx), name);
  AdvResultSet(ctx, 0);
  DataFileHandle* slot = nullptr;
  int index = 0;
  for (int i = 0; i < kDataFileSlots && slot == nullptr; ++i) {
    if (!ctx->dataFiles.Handles[i].bOpen) {
      slot = &ctx->dataFiles.Handles[i];
      index = i;
    }
  }
  if (slot == nullptr) {
    VelDebugPrintf(0, 0, "open_file handle create error");
    return 1;
  }
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(ctx, name, ScriptPathUse::kOpen, &checked)) {
    VelDebugPrintf(0, 0, "open_file error : %s", name);
    return 1;
  }
  void* bytes = nullptr;
  uint32_t size = 0;
  if (!VelFileReadAll(checked.cp932.c_str(), &bytes, &size)) {
    VelDebugPrintf(0, 0, "open_file error : %s", name);
    return 1;
  }
  DataFileBlock block;
  const bool built = AdvDataFileBuild(static_cast<const uint8_t*>(bytes), size, &block);
  VelMemoryFree(bytes);
  if (!built) {
    VelDebugPrintf(0, 0, "open_file error : %s", name);
    return 1;
  }
  const uint32_t generation = slot->dwGeneration >= 0xFFFFFu ? 1u : slot->dwGeneration + 1u;
  *slot = {};
  slot->lpData = block.lpData;
  slot->dwEnd = block.dwEnd;
  slot->dwPoolOffset = block.dwPoolOffset;
  slot->dwGeneration = generation;
  slot->bOpen = 1;
  AdvResultSet(ctx, static_cast<int32_t>(generation << 8 | static_cast<uint32_t>(index)));
  return 1;
}

int AdvCmdReadFile(EngineContext* ctx) {
  const uint32_t id = string_args::Pop(ctx);
  const int32_t index = AdvStackPop(ctx);
  const int32_t count = AdvStackPop(ctx);
  AdvResultSet(ctx, 0);
  DataFileHandle* h = HandleFind(ctx, id);
  if (h == nullptr) {
    VelDebugPrintf(0, 0, "read_file not handle");
    return 1;
  }
  // In 64 bits: a read position moved before the block wraps to a huge one, never a small one.
  const uint64_t end = static_cast<uint64_t>(h->dwReadPos) + static_cast<uint64_t>(count < 0 ? 0 : count) * 4u;
  if (index < 0 || count < 0 || index + count > kReadWordsMax || end > h->dwPoolOffset) {
    VelDebugPrintf(10, 0, "read_file eof");
    return 1;
  }
  std::memcpy(&ctx->script.TempMemory[index], h->lpData + h->dwReadPos, static_cast<size_t>(count) * 4);
  h->dwReadPos += static_cast<uint32_t>(count) * 4u;
  AdvResultSet(ctx, 1);
  return 1;
}

int AdvCmdCloseFile(EngineContext* ctx) {
  const uint32_t id = string_args::Pop(ctx);
  if (id == 0) {
    VelDebugPrintf(0, 0, "close_file not handle");
    return 1;
  }
  if (DataFileHandle* h = HandleFind(ctx, id)) HandleFree(h);
  return 1;
}

int AdvCmdSetFilePointer(EngineContext* ctx) {
  const uint32_t id = string_args::Pop(ctx);
  const uint32_t offset = string_args::Pop(ctx);
  const int32_t origin = AdvStackPop(ctx);
  DataFileHandle* h = HandleFind(ctx, id);
  if (h == nullptr) {
    VelDebugPrintf(0, 0, "set_file_pointer not handle");
    return 1;
  }
  if (origin == 0) h->dwReadPos = offset * 4u;
  else if (origin == 1) h->dwReadPos += offset * 4u;
  else if (origin == 2) h->dwReadPos = h->dwEnd + offset * 4u;
  return 1;
}

int AdvCmdFileString(EngineContext* ctx) {
  const uint32_t id = string_args::Pop(ctx);
  const uint32_t word = string_args::Pop(ctx);
  const uint32_t dest = string_args::Pop(ctx);
  DataFileHandle* h = HandleFind(ctx, id);
  if (h == nullptr) {
    VelDebugPrintf(0, 0, "file_string not handle");
    return 1;
  }
  char* slot = AdvStringSlotForWrite(ctx, dest, "file_string");
  if (slot == nullptr) return 1;
  const uint64_t pool = h->dwEnd - h->dwPoolOffset;
  const uint64_t offset = word & ~kStringWordBit;
  if ((word & kStringWordBit) == 0 || offset + 2 > pool) {
    VelDebugPrintf(0, 0, "[%u]file_string : %08X is no string of the file", string_args::Pc(ctx), word);
    return 1;
  }
  const uint8_t* entry = h->lpData + h->dwPoolOffset + offset;
  const size_t len = static_cast<size_t>(entry[0] | entry[1] << 8);
  if (offset + 2 + len > pool) {
    VelDebugPrintf(0, 0, "[%u]file_string : %08X is no string of the file", string_args::Pc(ctx), word);
    return 1;
  }
  AdvStringSlotStore(slot, reinterpret_cast<const char*>(entry + 2), len);
  return 1;
}
