/*
 * Holds the settings that the start-up code shares, and bounded string helpers for fixed char
 * buffers. The helpers return false when the text does not fit but differ in what they leave
 * behind: copying keeps a shortened text, appending leaves the destination as it was, and
 * formatting empties it.
 */
#include "engine/startup/startup_globals.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/cp932.h"

VersionInfoBlock VersionInfoStrings;
// A reference into VersionInfoStrings, not a buffer of its own: resetting that block empties this
// path too.
char (&SaveFolderPath)[kAdvPathMax] = VersionInfoStrings.szSaveFolderPath;
char ProgramFolder[kAdvPathMax];

int ScreenSizeClass;
int ScreenWidth = 1280;
int ScreenHeight = 720;
int RunMode;
uint8_t bRubyEnable = 1;
uint8_t bFinePosGrid = 1;
uint8_t bFixedScreenMode;
uint8_t bSingleInstanceSkip;
uint8_t bSkipInstallerIni;
uint8_t bMovieSkip;
int b3DRender;
uint8_t bEngineReady;

bool AdvStrCopy(char* dst, int cap, const char* src) {
  if (cap <= 0) return false;
  size_t len = std::strlen(src);
  size_t n = 0;
  while (n < len) {
    // A two-byte character is copied whole or not at all. With cap 4, two such characters shorten
    // to the first, because 2 + 2 exceeds the 3 usable bytes.
    size_t w = platform::Cp932IsLeadByte(static_cast<unsigned char>(src[n])) && n + 1 < len ? 2 : 1;
    if (n + w > static_cast<size_t>(cap - 1)) break;
    n += w;
  }
  std::memmove(dst, src, n);
  dst[n] = 0;
  return n == len;
}

bool AdvStrAppend(char* dst, int cap, const char* src) {
  size_t have = strnlen(dst, static_cast<size_t>(cap));
  size_t add = std::strlen(src);
  // have equals cap when dst holds no terminator. The >= keeps a byte for the terminator: with cap
  // 8 and have 5, two more bytes fit and three do not.
  if (have >= static_cast<size_t>(cap) || add >= static_cast<size_t>(cap) - have) return false;
  std::memcpy(dst + have, src, add + 1);
  return true;
}

bool AdvStrFormat(char* dst, int cap, const char* fmt, ...) {
  if (cap <= 0) return false;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(dst, static_cast<size_t>(cap), fmt, ap);
  va_end(ap);
  if (n < 0 || n >= cap) {
    dst[0] = 0;
    return false;
  }
  return true;
}

void AdvStartupGlobalsReset() {
  VersionInfoStrings = {};
  std::memset(ProgramFolder, 0, sizeof ProgramFolder);
  ScreenSizeClass = 0;
  ScreenWidth = 1280;
  ScreenHeight = 720;
  RunMode = 0;
  bRubyEnable = 1;
  bFinePosGrid = 1;
  bFixedScreenMode = 0;
  bSingleInstanceSkip = 0;
  bSkipInstallerIni = 0;
  bMovieSkip = 0;
  b3DRender = 0;
  bEngineReady = 0;
}
