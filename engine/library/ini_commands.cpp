// Ini files the script reads and writes. Reads look in the save folder, then beside the
// program, then wherever VEL finds the name (archives too); writes go to the save folder only.
#include <cstring>
#include <string>

#include "engine/engine_context.h"
#include "engine/library/file_commands.h"
#include "engine/library/script_path.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_variable_state.h"
#include "engine/util/sjis_string.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/ini.h"
#include <vel/vel.h>

namespace {

constexpr size_t kValueRead = 4096;
constexpr size_t kQuoteLimit = 4093;  // a value is quoted when its length + 2 is below this

// The CP932 name VelFileCreate is to open for an ini file name: the save folder's file, else
// the one beside the program (the folder VEL's files are found in), else the bare name for VEL's
// own search (data folder, archives). False when the gate refused the name.
bool IniPathResolve(EngineContext* ctx, const char* name, std::string* out) {
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(ctx, name, ScriptPathUse::kOpen, &checked)) return false;
  if (checked.native.empty() && ProgramFolder[0] != 0 && name[0] != '\\' && name[0] != '/') {
    ScriptPathChecked beside;
    if (AdvScriptPathResolve(ctx, name, ScriptPathUse::kRead, &beside) && platform::FileExists(beside.native)) {
      *out = beside.cp932;
      return true;
    }
  }
  *out = checked.cp932;
  return true;
}

// The value for key in section of the file, into out[cap] (written only when found). 1 when the
// file was read and the search reached a key or the end, 0 otherwise.
int IniValueRead(EngineContext* ctx, const char* section, const char* key, char* out, size_t cap, const char* file) {
  std::string path;
  if (!IniPathResolve(ctx, file, &path)) return 0;
  void* bytes = nullptr;
  uint32_t size = 0;
  if (!VelFileReadAll(path.c_str(), &bytes, &size)) return 0;
  const int r = platform::IniScriptScan(bytes, size, section, key, out, cap);
  VelMemoryFree(bytes);
  return r;
}

size_t TrailingBlanksDrop(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n' ||
                   s[n - 1] == '\v' || s[n - 1] == '\f'))
    s[--n] = 0;
  return n;
}

bool HasLineBreak(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

// Writes value (already quoted or not) to <save folder>\file. 1 on success.
int IniWrite(EngineContext* ctx, const char* command, const char* section, const char* key, const std::string& value,
             const char* file) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value.c_str())) {
    // A line end inside would split the file's lines and write other keys.
    VelDebugPrintf(0, 0, "[%u]%s : a line end in section, key or value [%s] [%s]", string_args::Pc(ctx), command,
                   section, key);
    return 0;
  }
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(ctx, file, ScriptPathUse::kWrite, &checked)) {
    VelDebugPrintf(0, 0, "%s error [%s]", command, file);
    return 0;
  }
  if (!platform::IniWriteString(checked.native, section, key, value.c_str())) {
    VelDebugPrintf(0, 0, "%s error [%s]", command, file);
    return 0;
  }
  return 1;
}

}  // namespace

int AdvCmdGetPrivateProfileString(EngineContext* ctx) {
  string_args::TextBuffer<kValueRead> section_buf, key_buf, default_buf;
  const char* section = string_args::Text(ctx, string_args::Pop(ctx), section_buf);
  const char* key = string_args::Text(ctx, string_args::Pop(ctx), key_buf);
  const char* def = string_args::Text(ctx, string_args::Pop(ctx), default_buf);
  const uint32_t dest = string_args::Pop(ctx);
  char file[kFileNameBytes + 1];
  string_args::Name(ctx, string_args::Pop(ctx), file);
  if ((dest & kStringRefBit) == 0) {
    VelDebugPrintf(0, 0, "get_private_profile_string はstring型を指定していません。");
    AdvResultSet(ctx, -1);
    return 1;
  }
  char* slot = AdvStringSlotForWrite(ctx, dest, "get_private_profile_string");
  if (slot == nullptr) {
    AdvResultSet(ctx, -1);
    return 1;
  }
  char value[kValueRead];
  std::strncpy(value, def, sizeof value - 1);
  value[sizeof value - 1] = 0;
  IniValueRead(ctx, section, key, value, sizeof value, file);
  size_t n = TrailingBlanksDrop(value);
  const char* text = value;
  if (n >= 2 && value[0] == '"' && value[n - 1] == '"') {
    ++text;
    n -= 2;
  }
  AdvResultSet(ctx, static_cast<int32_t>(AdvStringSlotStore(slot, text, n)));
  return 1;
}

int AdvCmdGetPrivateProfileInt(EngineContext* ctx) {
  string_args::TextBuffer<kValueRead> section_buf, key_buf;
  const char* section = string_args::Text(ctx, string_args::Pop(ctx), section_buf);
  const char* key = string_args::Text(ctx, string_args::Pop(ctx), key_buf);
  const int32_t def = AdvStackPop(ctx);
  char file[kFileNameBytes + 1];
  string_args::Name(ctx, string_args::Pop(ctx), file);
  char value[kValueRead];
  value[0] = 0;
  IniValueRead(ctx, section, key, value, sizeof value, file);
  int digits = 0;
  AdvResultSet(ctx, TrailingBlanksDrop(value) > 0 ? DecimalParse(value, &digits) : def);
  return 1;
}

int AdvCmdWritePrivateProfileString(EngineContext* ctx) {
  string_args::TextBuffer<kValueRead> section_buf, key_buf, value_buf;
  const char* section = string_args::Text(ctx, string_args::Pop(ctx), section_buf);
  const char* key = string_args::Text(ctx, string_args::Pop(ctx), key_buf);
  const char* value = string_args::Text(ctx, string_args::Pop(ctx), value_buf);
  char file[kFileNameBytes + 1];
  string_args::Name(ctx, string_args::Pop(ctx), file);
  const size_t len = std::strlen(value);
  const std::string written = len + 2 < kQuoteLimit ? "\"" + std::string(value) + "\"" : std::string(value);
  AdvResultSet(ctx, IniWrite(ctx, "write_private_profile_string", section, key, written, file));
  return 1;
}

int AdvCmdWritePrivateProfileInt(EngineContext* ctx) {
  string_args::TextBuffer<kValueRead> section_buf, key_buf;
  const char* section = string_args::Text(ctx, string_args::Pop(ctx), section_buf);
  const char* key = string_args::Text(ctx, string_args::Pop(ctx), key_buf);
  const int32_t value = AdvStackPop(ctx);
  char file[kFileNameBytes + 1];
  string_args::Name(ctx, string_args::Pop(ctx), file);
  // Unquoted: get_private_profile_int reads a quoted number as 0.
  AdvResultSet(ctx, IniWrite(ctx, "write_private_profile_int", section, key, std::to_string(value), file));
  return 1;
}
