// Reading the string arguments of the string commands into local buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"

#include "engine/script/interpreter.h"

namespace string_args {

inline uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }

// Most text arguments are read with a 4096-byte buffer.
constexpr size_t kTextRead = 4096;

// The next argument as a raw script value.
inline uint32_t Pop(EngineContext* ctx) { return static_cast<uint32_t>(AdvStackPop(ctx)); }

// A text argument read as N bytes holds the 4-byte read mark and at most N - 4 text bytes;
// the buffer has one byte more, for the terminator.
template <size_t N>
using TextBuffer = char[N + 1];

// Reads a text argument into buf (read mark first); returns its text.
template <size_t M>
inline const char* Text(EngineContext* ctx, uint32_t value, char (&buf)[M]) {
  static_assert(M > 5, "a read holds the mark, text and a terminator");
  AdvTextGet(ctx, buf, value, M);
  return buf + 4;
}

// A file-name argument (32 bytes, no mark) into a 33-byte buffer, so it is always a C string.
inline const char* Name(EngineContext* ctx, uint32_t value, char buf[kFileNameBytes + 1]) {
  AdvFileNameGet(ctx, buf, value, 0);
  buf[kFileNameBytes] = 0;
  return buf;
}


}  // namespace string_args
