// The string commands that hand out slots or write into them. Every write goes through
// AdvStringSlotForWrite and is cut to the slot's 2046 bytes.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/strings/script_format.h"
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

constexpr size_t kSubstrRead = 2048;

char* Slot(EngineContext* ctx, uint32_t slot) { return ctx->stringVariables.szSlots[slot]; }

// The composing buffer of wsprint: what does not fit is cut at its end.
struct Composer {
  char szOut[kTextRead];
  size_t n;
  void Append(const char* s, size_t len) {
    if (len > sizeof(szOut) - 1 - n) len = sizeof(szOut) - 1 - n;
    std::memcpy(szOut + n, s, len);
    n += len;
    szOut[n] = 0;
  }
  void Append(const char* s) { Append(s, std::strlen(s)); }
};

// A byte that ends a general conversion after its '%'.
bool ConversionEndIs(unsigned char c) { return c == 'd' || c == 'D' || c == 'x' || c == 'X' || c == 'c'; }

}  // namespace

int AdvCmdString(EngineContext* ctx) {
  Pop(ctx);  // one word the script passes and nothing reads
  StringVariableBlock& sv = ctx->stringVariables;
  uint32_t i = sv.nStringIndex % kStringSlotCount;  // a restored index may be out of range
  sv.nStringIndex = (i + 1) % kStringSlotCount;
  std::memset(Slot(ctx, i), 0, kStringSlotBytes);
  AdvResultSet(ctx, static_cast<int32_t>(kStringRefBit | i));
  VelDebugPrintf(10, 0, "string %d", static_cast<int>(i));
  return 1;
}

int AdvCmdStringAdvance(EngineContext* ctx) {
  int32_t n = AdvStackPop(ctx);
  AdvResultSet(ctx, 0);
  if (n == 0) {
    VelDebugPrintf(10, 0, "string %d", 0);
    return 1;
  }
  StringVariableBlock& sv = ctx->stringVariables;
  // (index + n) mod 16 counted forwards for n > 0, backwards for n < 0; 64-bit so no n wraps.
  int64_t index = static_cast<int64_t>(sv.nStringIndex % kStringSlotCount) + n;
  index %= kStringSlotCount;
  if (index < 0) index += kStringSlotCount;
  sv.nStringIndex = static_cast<uint32_t>(index);
  // Scripts rely on slot n (the argument, not the new index) being zeroed and named. For n
  // outside 1..15 there is no such slot: only the index moves.
  if (n >= 1 && n < kStringSlotCount) {
    std::memset(Slot(ctx, static_cast<uint32_t>(n)), 0, kStringSlotBytes);
    AdvResultSet(ctx, static_cast<int32_t>(kStringRefBit | static_cast<uint32_t>(n)));
    VelDebugPrintf(10, 0, "string %d", n);
  }
  return 1;
}

int AdvCmdIsString(EngineContext* ctx) {
  AdvResultSet(ctx, (Pop(ctx) & kStringRefBit) ? 1 : 0);
  return 1;
}

int AdvCmdWsprint(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  uint32_t format_value = Pop(ctx);
  uint32_t values[8];
  for (uint32_t& v : values) v = Pop(ctx);

  string_args::TextBuffer<kTextRead> format_buf;
  const char* f = Text(ctx, format_value, format_buf);
  Composer out;
  out.n = 0;
  out.szOut[0] = 0;
  int next = 0;
  bool short_of_values = false;
  // A format with more conversions than values gets 0 (none for texts and names) for the rest.
  auto take = [&](uint32_t none) -> uint32_t {
    if (next < 8) return values[next++];
    short_of_values = true;
    return none;
  };

  size_t i = 0;
  while (f[i] != 0) {
    const char* pct = std::strchr(f + i, '%');
    if (pct == nullptr) {
      out.Append(f + i);
      break;
    }
    out.Append(f + i, static_cast<size_t>(pct - (f + i)));
    i = static_cast<size_t>(pct - f);
    string_args::TextBuffer<kTextRead> chunk;
    switch (f[i + 1]) {
      case '%': out.Append("%"); i += 2; break;
      case '\'': out.Append("\""); i += 2; break;
      case 'n': out.Append("\r\n"); i += 2; break;
      case 's': case 'S': case 't': case 'T':
        out.Append(Text(ctx, take(kValueNone), chunk));
        i += 2;
        break;
      case 'f': case 'F': {
        char name[kFileNameBytes + 1];
        out.Append(Name(ctx, take(kValueNone), name));
        i += 2;
        break;
      }
      default: {
        // The conversion runs through the first d D x X c; a lead byte takes its trail byte
        // with it, so a trail byte that looks like 'c' or 'd' never ends the conversion.
        size_t j = i + 1;
        while (f[j] != 0) {
          auto b = static_cast<unsigned char>(f[j]);
          if (b >= 0x80) {
            j += f[j + 1] != 0 ? 2 : 1;
            continue;
          }
          ++j;
          if (ConversionEndIs(b)) break;
        }
        size_t len = AdvScriptFormatValue(chunk, sizeof(chunk), f + i, j - i,
                                          static_cast<int32_t>(take(0)));
        out.Append(chunk, len);
        i = j;
        break;
      }
    }
  }
  if (short_of_values)
    VelDebugPrintf(0, 0, "[%u]wsprint : the format takes more than 8 values", Pc(ctx));

  if (char* slot = AdvStringSlotForWrite(ctx, dest, "wsprint")) AdvStringSlotStore(slot, out.szOut, out.n);
  return 1;
}

namespace {

// strcpy and strcpyf: length -1 (or any negative length) copies the whole source.
void CopyPrefix(char* slot, const char* src, int32_t length) {
  size_t n = std::strlen(src);
  if (length >= 0 && static_cast<size_t>(length) < n) n = static_cast<size_t>(length);
  AdvStringSlotStore(slot, src, n);
}

}  // namespace

int AdvCmdStrcpy(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  uint32_t source = Pop(ctx);
  int32_t length = AdvStackPop(ctx);
  string_args::TextBuffer<kTextRead> buf;
  const char* src = Text(ctx, source, buf);
  if (char* slot = AdvStringSlotForWrite(ctx, dest, "strcpy")) CopyPrefix(slot, src, length);
  return 1;
}

int AdvCmdStrcpyf(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  uint32_t source = Pop(ctx);
  int32_t length = AdvStackPop(ctx);
  char name[kFileNameBytes + 1];
  Name(ctx, source, name);
  if (char* slot = AdvStringSlotForWrite(ctx, dest, "strcpyf")) CopyPrefix(slot, name, length);
  return 1;
}

int AdvCmdStrcat(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  uint32_t source = Pop(ctx);
  string_args::TextBuffer<kTextRead> buf;
  const char* src = Text(ctx, source, buf);
  if (char* slot = AdvStringSlotForWrite(ctx, dest, "strcat")) AdvStringSlotAppend(slot, src, std::strlen(src));
  return 1;
}

int AdvCmdStrcatf(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  uint32_t source = Pop(ctx);
  char name[kFileNameBytes + 1];
  Name(ctx, source, name);
  if (char* slot = AdvStringSlotForWrite(ctx, dest, "strcatf")) AdvStringSlotAppend(slot, name, std::strlen(name));
  return 1;
}

int AdvCmdSubstr(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  uint32_t source = Pop(ctx);
  int32_t start = AdvStackPop(ctx);
  int32_t count = AdvStackPop(ctx);
  string_args::TextBuffer<kSubstrRead> buf;
  const char* src = Text(ctx, source, buf);
  char* slot = AdvStringSlotForWrite(ctx, dest, "substr");
  if (slot == nullptr) return 1;
  if (start < 0 || count < -1) {
    VelDebugPrintf(0, 0, "[%u]substr : start %d, count %d out of range", Pc(ctx), start, count);
    return 1;
  }
  size_t len = std::strlen(src);
  size_t from = static_cast<size_t>(start) < len ? static_cast<size_t>(start) : len;  // past the end: empty
  size_t n = len - from;
  if (count >= 0 && static_cast<size_t>(count) < n) n = static_cast<size_t>(count);
  AdvStringSlotStore(slot, src + from, n);
  return 1;
}

int AdvCmdStrreplace(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  uint32_t pattern_value = Pop(ctx);
  uint32_t replacement_value = Pop(ctx);
  char pattern[kFileNameBytes + 1];
  char replacement[kFileNameBytes + 1];
  Name(ctx, pattern_value, pattern);
  Name(ctx, replacement_value, replacement);
  char* slot = AdvStringSlotForWrite(ctx, dest, "strreplace");
  if (slot == nullptr) return 1;
  char* at = std::strstr(slot, pattern);
  if (at == nullptr) return 1;  // no match: the slot stays as it is
  // Overwrites in place without shifting the rest, as scripts expect; it may run over the
  // old NUL but never over the slot's last byte.
  size_t pos = static_cast<size_t>(at - slot);
  size_t n = std::strlen(replacement);
  if (n > kStringSlotMaxLength - pos) n = kStringSlotMaxLength - pos;
  std::memcpy(at, replacement, n);
  return 1;
}

int AdvCmdStrslim(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  char* slot = AdvStringSlotForWrite(ctx, dest, "strslim");
  if (slot == nullptr) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  char old_text[kStringSlotBytes];
  std::memcpy(old_text, slot, sizeof(old_text));
  char slim[kStringSlotBytes];
  size_t n = 0;
  for (size_t i = 0; old_text[i] != 0;) {
    if (old_text[i] == '<') {
      const char* close = std::strchr(old_text + i, '>');
      if (close == nullptr) break;  // an open tag takes the rest with it
      i = static_cast<size_t>(close - old_text) + 1;
    } else {
      slim[n++] = old_text[i++];
    }
  }
  AdvStringSlotStore(slot, slim, n);
  AdvResultSet(ctx, 1);
  VelDebugPrintf(10, 0, "strslim [%s][%s]", old_text, slot);
  return 1;
}

int AdvCmdStrcut(EngineContext* ctx) {
  uint32_t dest = Pop(ctx);
  int32_t n = AdvStackPop(ctx);
  char* slot = AdvStringSlotForWrite(ctx, dest, "strcut");
  if (slot == nullptr) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  int32_t count = AdvStringCharCount(slot);
  if (n < 0) {
    VelDebugPrintf(0, 0, "[%u]strcut : %d out of range", Pc(ctx), n);
  } else if (count > n) {
    // The cut looks at byte 2n only: a lead byte there ends the string before it, anything
    // else is kept (so ASCII text keeps 2n + 1 bytes). A cut at or past the end changes nothing.
    size_t len = std::strlen(slot);
    size_t at = 2 * static_cast<size_t>(n);
    if (at < len) {
      size_t cut = static_cast<unsigned char>(slot[at]) >= 0x80 ? at : at + 1;
      if (cut < len) slot[cut] = 0;
    }
  }
  AdvResultSet(ctx, count);
  VelDebugPrintf(10, 0, "strcut [%s][%d]", slot, n);
  return 1;
}
