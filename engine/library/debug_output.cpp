// The script's own printf (see debug_output.h).
#include "engine/library/debug_output.h"

#include <cstdio>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/strings/script_format.h"
#include "engine/strings/string_args.h"
#include <vel/vel.h>

namespace {

constexpr size_t kOutputBytes = 2048;
constexpr size_t kTextRead = 519;
constexpr int kValueCount = 7;
constexpr size_t kDigitSpecMax = 15;  // "%" + digits + "d"

// The composed line: pieces are appended until one would pass 2047 bytes, then nothing more.
struct Output {
  char text[kOutputBytes] = {};
  size_t length = 0;
  bool full = false;

  void Append(const char* piece, size_t n) {
    if (full) return;
    if (length + n > kOutputBytes - 1) {
      VelDebugPrintf(0, 0, "Error AdvDebugOutputCore szOut over size");
      full = true;
      return;
    }
    std::memcpy(text + length, piece, n);
    length += n;
  }
  void Append(const char* piece) { Append(piece, std::strlen(piece)); }
};

// The values in pop order; a format asking for more than seven takes 0 (noted once per call).
struct Values {
  uint32_t word[kValueCount] = {};
  int next = 0;
  bool noted = false;

  uint32_t Take() {
    if (next < kValueCount) return word[next++];
    if (!noted) {
      VelDebugPrintf(16, 0, "debug output: the format asks for more than %d values; the rest print 0", kValueCount);
      noted = true;
    }
    return 0;
  }
};

}  // namespace

void AdvDebugOutputCore(EngineContext* ctx, int level) {
  const uint32_t format = string_args::Pop(ctx);
  Values values;
  for (uint32_t& w : values.word) w = string_args::Pop(ctx);
  if (VelDebugIs() == 0) return;

  string_args::TextBuffer<kTextRead> format_buf;
  const char* f = string_args::Text(ctx, format, format_buf);
  Output out;
  while (*f != 0 && !out.full) {
    const char* percent = std::strchr(f, '%');
    if (percent == nullptr) {
      out.Append(f);
      break;
    }
    out.Append(f, static_cast<size_t>(percent - f));
    const char kind = percent[1];
    f = percent + 2;
    char piece[32];
    switch (kind) {
      case 'd':
      case 'D':
        std::snprintf(piece, sizeof piece, "%d", static_cast<int32_t>(values.Take()));
        out.Append(piece);
        break;
      case 'x':
      case 'X':
        std::snprintf(piece, sizeof piece, "%08X", values.Take());
        out.Append(piece);
        break;
      case 'f':
      case 'F': {
        char name[kFileNameBytes + 1];
        out.Append(string_args::Name(ctx, values.Take(), name));
        break;
      }
      case 't':
      case 'T': {
        string_args::TextBuffer<kTextRead> text;
        out.Append(string_args::Text(ctx, values.Take(), text));
        break;
      }
      case 0:
        f = percent + 1;  // a '%' at the very end
        break;
      default: {
        // "%<digits>d": our formatter with the conversion as written (so %05d pads with zeros).
        size_t n = 1;
        while (percent[n] >= '0' && percent[n] <= '9') ++n;
        if (n > 1 && percent[n] == 'd' && n + 1 <= kDigitSpecMax) {
          AdvScriptFormatValue(piece, sizeof piece, percent, n + 1, static_cast<int32_t>(values.Take()));
          out.Append(piece);
          f = percent + n + 1;
        }
        break;  // any other byte: it and the '%' are dropped
      }
    }
  }
  VelDebugPrintf(level, 0, "%s", out.text);
}
