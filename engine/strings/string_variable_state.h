// The 16 rotating string variables. Plain data: zero is the initial state. Saved raw with
// every save point, so the layout stays 16 x 2047 chars and a 32-bit index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/script_state.h"  // kStringRefBit, kStringRefEmpty, kValueNone

constexpr int kStringSlotCount = 16;
constexpr int kStringSlotBytes = 2047;
constexpr size_t kStringSlotMaxLength = kStringSlotBytes - 1;  // bytes before the NUL

struct StringVariableBlock {
  char szSlots[kStringSlotCount][kStringSlotBytes];
  uint32_t nStringIndex;  // the slot the next `string` hands out (read modulo 16)
};

struct EngineContext;

// The slot a string value names: 0x10000000 | slot (0-15). The shared empty string for
// 0x1FFFFFFF, 0x0FFFFFFF and anything out of range (logged). Never null.
const char* AdvStringVariableGet(EngineContext* ctx, uint32_t value);
// True for 0x10000000 | n values (including the shared empty string 0x1FFFFFFF).
inline bool AdvStringRefIs(uint32_t value) { return (value & 0xF0000000u) == 0x10000000u; }

// The slot a command may write: only 0x10000000 | 0..15. Anything else (no string
// reference, the shared empty string, a slot above 15) logs "<command> : string型以外の型を
// 指定しました。" at level 0 and gives null, so the command writes nothing. The slot's last
// byte is always NUL on return.
char* AdvStringSlotForWrite(EngineContext* ctx, uint32_t ref, const char* command);
// Replaces a writable slot's string with n bytes of text (cut to 2046 bytes), NUL-terminated.
// Returns the bytes stored.
size_t AdvStringSlotStore(char* slot, const char* text, size_t n);
// Appends n bytes of text to a writable slot's string, cut to what still fits before the NUL.
size_t AdvStringSlotAppend(char* slot, const char* text, size_t n);

// Characters of a Shift-JIS string as `strcut` counts them: the first byte is taken alone,
// from there on a byte of 0x80 or more or a CR is taken with the byte after it.
int32_t AdvStringCharCount(const char* s);
