// The string commands that only read: lengths, single bytes, digits and comparisons. Every
// read stays inside the buffer the argument was read into.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_commands.h"
#include "engine/strings/string_variable_state.h"
#include <vel/vel.h>

using string_args::Name;
using string_args::Pc;
using string_args::Pop;
using string_args::kTextRead;
using string_args::Text;

namespace {

constexpr size_t kCharRead = 2048;

int32_t SignedByte(char c) { return static_cast<int32_t>(static_cast<signed char>(c)); }

// Every byte folded, trail bytes of double-byte characters too: scripts compare that way.
void LowerBytes(char* s) {
  for (; *s != 0; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s + ('a' - 'A'));
}

}  // namespace

int AdvCmdStrlen(EngineContext* ctx) {
  string_args::TextBuffer<kTextRead> buf;
  const char* s = Text(ctx, Pop(ctx), buf);
  int32_t len = static_cast<int32_t>(std::strlen(s));
  AdvResultSet(ctx, len);
  VelDebugPrintf(10, 0, "[%d]strlen %s", len, s);
  return 1;
}

int AdvCmdStrlenf(EngineContext* ctx) {
  char name[kFileNameBytes + 1];
  Name(ctx, Pop(ctx), name);
  int32_t len = static_cast<int32_t>(std::strlen(name));
  AdvResultSet(ctx, len);
  VelDebugPrintf(10, 0, "[%d]strlenf %s", len, name);
  return 1;
}

int AdvCmdGetStrChar(EngineContext* ctx) {
  uint32_t value = Pop(ctx);
  uint32_t position = Pop(ctx);
  // Positions 0..2047 are accepted although the read holds 2044 text bytes: the ones past
  // them read the terminator and the zeroes after it instead of whatever lies beyond.
  char buf[4 + kCharRead] = {};
  AdvTextGet(ctx, buf, value, kCharRead + 1);
  const char* s = buf + 4;
  if (position >= kCharRead) {
    VelDebugPrintf(0, 0, "get_str_char : string position error");
    AdvResultSet(ctx, -1);
    return 0;
  }
  AdvResultSet(ctx, SignedByte(s[position]));
  return 1;
}

int AdvCmdGetChar(EngineContext* ctx) {
  uint32_t value = Pop(ctx);
  int32_t position = AdvStackPop(ctx);
  Pop(ctx);  // the mode word changes nothing
  uint32_t slot = value & ~kStringRefBit;
  if ((value & kStringRefBit) == 0 || (value != kStringRefEmpty && slot >= static_cast<uint32_t>(kStringSlotCount))) {
    VelDebugPrintf(0, 0, "get_char : string型以外の型を指定しました。");
    return 1;
  }
  const char* s = AdvStringVariableGet(ctx, value);
  int32_t len = static_cast<int32_t>(std::strlen(s));
  if (position < 0 || position > len) {
    VelDebugPrintf(0, 0, "get_char : 文字の位置指定がオーバーしています。[%d/%d]", position, len);
    return 1;
  }
  AdvResultSet(ctx, SignedByte(s[position]));
  return 1;
}

int AdvCmdStrgetcf(EngineContext* ctx) {
  uint32_t value = Pop(ctx);
  int32_t position = AdvStackPop(ctx);
  int32_t count = AdvStackPop(ctx);
  // The name sits at the start of a zeroed 4096-byte area; positions past it read 0.
  char area[kTextRead] = {};
  Name(ctx, value, area);
  const int32_t limit = static_cast<int32_t>(sizeof(area));
  if (position < 0 || count < 0 || position >= limit || count >= limit - position) {
    VelDebugPrintf(0, 0, "[%u]strgetcf : position %d, count %d out of range", Pc(ctx), position, count);
    AdvResultSet(ctx, 0);
    return 1;
  }
  int32_t result;
  if (count == 0) {
    result = SignedByte(area[position]);
  } else {
    area[position + count] = 0;
    uint32_t number = 0;
    for (int32_t k = position; k < position + count; ++k) {
      char c = area[k];
      if (c < '0' || c > '9') {
        AdvResultSet(ctx, 0);
        return 1;
      }
      number = number * 10u + static_cast<uint32_t>(c - '0');
    }
    result = static_cast<int32_t>(number);
  }
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d]strgetcf %s, %d, %d", result, area, position, count);
  return 1;
}

int AdvCmdStricmp(EngineContext* ctx) {
  uint32_t a_value = Pop(ctx);
  uint32_t b_value = Pop(ctx);
  string_args::TextBuffer<kTextRead> a_buf;
  string_args::TextBuffer<kTextRead> b_buf;
  char* a = a_buf + 4;
  char* b = b_buf + 4;
  Text(ctx, a_value, a_buf);
  Text(ctx, b_value, b_buf);
  LowerBytes(a);
  LowerBytes(b);
  AdvResultSet(ctx, std::strcmp(a, b) == 0 ? 0 : 1);
  return 1;
}

int AdvCmdStrstrf(EngineContext* ctx) {
  char a[kFileNameBytes + 1];
  char b[kFileNameBytes + 1];
  Name(ctx, Pop(ctx), a);
  Name(ctx, Pop(ctx), b);
  LowerBytes(a);
  LowerBytes(b);
  AdvResultSet(ctx, std::strstr(a, b) != nullptr ? 1 : 0);
  return 1;
}
