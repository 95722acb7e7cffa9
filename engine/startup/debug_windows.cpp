/*
 * Walks a fixed table of debug windows and creates those that the ini file's DebugWindow section
 * does not switch off.
 */
#include "engine/startup/debug_windows.h"

#include <cstdlib>

#include <vel/vel.h>
#include "platform/ini.h"
#include "platform/native_path.h"

void AdvDebugWindowsCreate(const char* ini_path_cp932) {
  struct Window { const char* key; int id; const char* title; int kind; };
  static const Window kWindows[] = {
      {"History", 10, "履歴", 1},           {"UserMemory", 11, "ユーザーメモリ", 3},
      {"SystemMemory", 12, "システムメモリ", 3}, {"TempMemory", 13, "テンポラリメモリ", 3},
      {"SE", 14, "ＳＥチャンネル", 3},       {"BGM", 15, "ＢＧＭチャンネル", 3},
      {"Output", 16, "output", 1},
  };
  std::string ini = platform::NativePathFromCp932(ini_path_cp932);
  for (const Window& w : kWindows) {
    char value[32];
    // The default "1" opens the window when its key is missing. atoi yields 0 for text without a
    // leading number, so "no" keeps it shut just as "0" does.
    platform::IniReadString(ini, "DebugWindow", w.key, "1", value, sizeof value);
    if (std::atoi(value) != 0) VelDebugWindowCreate(w.id, w.title, w.kind);
  }
}
