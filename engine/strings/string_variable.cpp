#include <cstring>

#include "engine/engine_context.h"
#include "engine/strings/string_variable_state.h"
#include <vel/vel.h>

const char* AdvStringVariableGet(EngineContext* ctx, uint32_t value) {
  static const char kEmpty[1] = {0};
  if (value == kStringRefEmpty || value == 0x0FFFFFFFu) return kEmpty;
  uint32_t slot = value & 0x0FFFFFFFu;
  if (!AdvStringRefIs(value) || slot >= static_cast<uint32_t>(kStringSlotCount)) {
    VelDebugPrintf(0, 0, "[%u]string variable out of range 0x%08X", ctx->script.runner.dwInstructionOffset, value);
    return kEmpty;
  }
  char* s = ctx->stringVariables.szSlots[slot];
  s[kStringSlotBytes - 1] = 0;  // restored slots may come without a terminator
  return s;
}

char* AdvStringSlotForWrite(EngineContext* ctx, uint32_t ref, const char* command) {
  // Only the sixteen real slots: writing through 0x1FFFFFFF would change the empty string
  // every "none" read shares, and a slot above 15 lies outside the table.
  uint32_t slot = ref & ~kStringRefBit;
  if ((ref & kStringRefBit) == 0 || slot >= static_cast<uint32_t>(kStringSlotCount)) {
    VelDebugPrintf(0, 0, "%s : string型以外の型を指定しました。", command);
    return nullptr;
  }
  char* s = ctx->stringVariables.szSlots[slot];
  s[kStringSlotBytes - 1] = 0;
  return s;
}

size_t AdvStringSlotStore(char* slot, const char* text, size_t n) {
  if (n > kStringSlotMaxLength) n = kStringSlotMaxLength;
  std::memmove(slot, text, n);  // the text may come from this slot
  slot[n] = 0;
  return n;
}

size_t AdvStringSlotAppend(char* slot, const char* text, size_t n) {
  size_t have = strnlen(slot, kStringSlotMaxLength);
  if (n > kStringSlotMaxLength - have) n = kStringSlotMaxLength - have;
  std::memmove(slot + have, text, n);
  slot[have + n] = 0;
  return n;
}

int32_t AdvStringCharCount(const char* s) {
  if (s[0] == 0) return 0;
  // Counts the way scripts have always seen it: byte 0 is never classified, so a string
  // that starts with a double-byte character counts its trail byte as the next lead.
  const auto* b = reinterpret_cast<const unsigned char*>(s);
  size_t p = 0;
  int32_t count = 0;
  for (;;) {
    unsigned char c = b[++p];
    if (c >= 0x80 || c == 0x0D) c = b[++p];
    ++count;
    if (c == 0) return count;
  }
}
