// Accessors of the loaded lists. Every id, index and label is checked against its list.
#include "engine/data/data_lists.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/strings/string_variable_state.h"
#include "engine/system/system_data.h"
#include <vel/vel.h>

namespace {

uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }

// Text.dat records start at byte 16 and need their 4-byte read mark.
bool TextIdValid(const DataListState& d, uint32_t value) {
  return d.lpTextList != nullptr && value >= kListHeaderBytes && value < d.dwTextListSize &&
         d.dwTextListSize - value >= 4;
}

bool NameStartsHttp(const char* s) { return std::strncmp(s, "http", 4) == 0; }

}  // namespace

void AdvTextGet(EngineContext* ctx, void* dst, uint32_t value, size_t size) {
  if (dst == nullptr || size == 0) return;
  auto* out = static_cast<uint8_t*>(dst);
  std::memset(out, 0, size);
  if (value == kValueNone) return;
  if (AdvStringRefIs(value)) {
    if (size <= 4) return;
    const char* s = AdvStringVariableGet(ctx, value);
    size_t n = std::strlen(s);
    if (n > size - 5) n = size - 5;  // cut to the buffer, keep the NUL
    std::memcpy(out + 4, s, n);
    return;
  }
  const DataListState& d = ctx->dataLists;
  if (!TextIdValid(d, value)) {
    VelDebugPrintf(0, 0, "[%u]text id out of range 0x%08X", Pc(ctx), value);
    return;
  }
  size_t n = d.dwTextListSize - value;
  if (n > size) n = size;
  std::memcpy(out, d.lpTextList + value, n);
  if (size > 4) out[size - 1] = 0;
}

const char* AdvTextPtr(EngineContext* ctx, uint32_t value) {
  if (value == kValueNone) return "";
  if (AdvStringRefIs(value)) return AdvStringVariableGet(ctx, value);
  const DataListState& d = ctx->dataLists;
  if (!TextIdValid(d, value)) {
    VelDebugPrintf(0, 0, "[%u]text id out of range 0x%08X", Pc(ctx), value);
    return "";
  }
  // The loader keeps a NUL after the last byte, so the last record is terminated too.
  return reinterpret_cast<const char*>(d.lpTextList + value + 4);
}

int32_t AdvTextReadMarkGet(EngineContext* ctx, uint32_t value) {
  const DataListState& d = ctx->dataLists;
  if (AdvStringRefIs(value) || value == kValueNone || !TextIdValid(d, value)) return -1;
  int32_t mark;
  std::memcpy(&mark, d.lpTextList + value, 4);
  return mark;
}

uint32_t AdvFileListCount(EngineContext* ctx) {
  const DataListState& d = ctx->dataLists;
  if (d.lpFileList == nullptr || d.dwFileListSize < kListHeaderBytes) return 0;
  return static_cast<uint32_t>((d.dwFileListSize - kListHeaderBytes) / kFileNameBytes);
}

void AdvFileNameGet(EngineContext* ctx, char dst[kFileNameBytes], uint32_t value, int mark) {
  std::memset(dst, 0, kFileNameBytes);
  if (value == kValueNone) return;
  if (AdvStringRefIs(value)) {
    const char* s = AdvStringVariableGet(ctx, value);
    size_t n = std::strlen(s);
    if (n > kFileNameBytes - 1) n = kFileNameBytes - 1;
    std::memcpy(dst, s, n);
    if (NameStartsHttp(dst)) return;  // addresses stay as written and are never marked
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(dst[i]);
      if (c >= 0x80) {
        ++i;  // the pair's second byte is never a letter to change
        continue;
      }
      if (c >= 'a' && c <= 'z') dst[i] = static_cast<char>(c - 32);
    }
    if (mark) {
      int32_t id = AdvFileListFind(ctx, dst);
      if (id >= 0) {
        AdvAccessSet(id);
      } else {
        char name[kFileNameBytes + 1] = {};
        std::memcpy(name, dst, kFileNameBytes);
        AdvAccessNameEntry(name);
      }
    }
    return;
  }
  if (value >= AdvFileListCount(ctx)) {
    VelDebugPrintf(0, 0, "[%u]file id out of range 0x%08X", Pc(ctx), value);
    return;
  }
  if (mark) AdvAccessSet(static_cast<int32_t>(value));
  std::memcpy(dst, ctx->dataLists.lpFileList + kListHeaderBytes + static_cast<size_t>(value) * kFileNameBytes,
              kFileNameBytes);
}

int32_t AdvFileListFind(EngineContext* ctx, const char name[kFileNameBytes]) {
  const uint8_t* names = ctx->dataLists.lpFileList + kListHeaderBytes;
  int32_t lo = 0, hi = static_cast<int32_t>(AdvFileListCount(ctx)) - 1;
  const auto* key = reinterpret_cast<const uint8_t*>(name);
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    const uint8_t* probe = names + static_cast<size_t>(mid) * kFileNameBytes;
    int c = probe[0] != key[0] ? (probe[0] < key[0] ? -1 : 1) : std::memcmp(probe, key, kFileNameBytes);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

uint32_t AdvLabelOffsetGet(EngineContext* ctx, int32_t label) {
  if (label == 0) return 0;
  const DataListState& d = ctx->dataLists;
  uint32_t labels = d.lpPointList && d.dwPointListSize >= kListHeaderBytes
                        ? static_cast<uint32_t>((d.dwPointListSize - kListHeaderBytes) / 4)
                        : 0;
  if (label < 0 || static_cast<uint32_t>(label) > labels) {
    VelDebugPrintf(0, 0, "[%u]label %d out of range", Pc(ctx), label);
    return 0;
  }
  uint32_t offset;
  std::memcpy(&offset, d.lpPointList + d.dwPointListSize - 4u * static_cast<uint32_t>(label), 4);
  return offset;
}

uint32_t AdvMemTableWords(EngineContext* ctx) {
  const DataListState& d = ctx->dataLists;
  if (d.lpMemTable == nullptr || d.dwMemTableSize < kListHeaderBytes) return 0;
  return static_cast<uint32_t>((d.dwMemTableSize - kListHeaderBytes) / 4);
}
