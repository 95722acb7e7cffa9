// Start-up globals: set once while the program starts, read by many modules afterwards.
// Strings are CP932, NUL-terminated, in fixed 260-byte fields.
#pragma once

#include <cstdint>

constexpr int kAdvPathMax = 260;

// The names read from the version file, the save folder and the scene title.
struct VersionInfoBlock {
  char szMakerFolder[kAdvPathMax];
  char szMakerSubFolder[kAdvPathMax];
  char szProductName[kAdvPathMax];  // window title and class, lock name, Documents sub-folder
  char szProgramName[kAdvPathMax];  // OriginalFilename: names the ini files
  char szSaveFolderPath[kAdvPathMax];
  char szSceneTitle[kAdvPathMax];
};
extern VersionInfoBlock VersionInfoStrings;
// The save folder (CP932, the engine's backslash form, no trailing separator).
extern char (&SaveFolderPath)[kAdvPathMax];
// The folder holding the program (CP932, backslash form, no trailing separator).
extern char ProgramFolder[kAdvPathMax];

// Base screen size selected by the build flags.
extern int ScreenSizeClass;
extern int ScreenWidth;
extern int ScreenHeight;
// 0 normal, 1 " -DL", 3 "-DISWND".
extern int RunMode;
extern uint8_t bRubyEnable;
extern uint8_t bFinePosGrid;
extern uint8_t bFixedScreenMode;
extern uint8_t bSingleInstanceSkip;
extern uint8_t bSkipInstallerIni;
extern uint8_t bMovieSkip;
extern int b3DRender;
// Set once the engine init succeeded; without it nothing is saved at exit.
extern uint8_t bEngineReady;

// Copies src into dst[cap] and NUL-terminates; never splits a two-byte CP932 character.
// Returns false when src did not fit (dst then holds the part that fits).
bool AdvStrCopy(char* dst, int cap, const char* src);
// Appends src to the string in dst[cap]; false (dst unchanged) when the result would not fit.
bool AdvStrAppend(char* dst, int cap, const char* src);
// Formats into dst[cap]; false (dst emptied) when the result would not fit.
bool AdvStrFormat(char* dst, int cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Restores every start-up global to its state at program entry (tests).
void AdvStartupGlobalsReset();
