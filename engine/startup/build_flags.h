// Build flags kept in the version file's Comments entry, and the base screen sizes.
#pragma once

#include <cstdint>

struct BuildFlags {
  int nSizeClass;              // unchanged when no size flag is present
  int nRunMode;                // 0, 1 (" -DL"), 3 ("-DISWND")
  uint8_t bRubyEnable;         // cleared by " -RUBY"
  uint8_t bFinePosGrid;        // cleared by " -GRPOS"
  uint8_t bSkipInstallerIni;   // " -DL"
  uint8_t bSingleInstanceSkip; // "-BOOT2SKIP"
  uint8_t bFixedScreenMode;    // "-DISWND"
};

// Each flag is a substring anywhere in comments (CP932). size_class is the class before.
BuildFlags AdvBuildFlagsParse(const char* comments, int size_class);
// Flags when the Comments entry is missing: none set (ruby and the fine grid off too, as
// only a Comments entry turns them on), the size class as it was.
BuildFlags AdvBuildFlagsNone(int size_class);
// 1: 640x480, 2: 800x600, 3: 960x600, 5: 1920x1080, anything else 1280x720.
void AdvScreenSizeFromClass(int size_class, int* width, int* height);
// Stores the flags in the start-up globals (and forbids window-mode changes for "-DISWND").
void AdvBuildFlagsApply(const BuildFlags& flags);
