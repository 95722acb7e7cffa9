/*
 * Turns the comments text into a BuildFlags value and copies such a value into the start-up
 * globals. Parsing changes no global, so a flag takes effect only through AdvBuildFlagsApply,
 * which also derives the screen width and height from the size class.
 */
#include "engine/startup/build_flags.h"

#include <cstring>

#include "engine/startup/startup_globals.h"
#include <vel/vel.h>

BuildFlags AdvBuildFlagsNone(int size_class) {
  BuildFlags f = {};
  f.nSizeClass = size_class;
  return f;
}

BuildFlags AdvBuildFlagsParse(const char* comments, int size_class) {
  BuildFlags f = AdvBuildFlagsNone(size_class);
  f.bRubyEnable = 1;
  f.bFinePosGrid = 1;
  auto has = [&](const char* flag) { return std::strstr(comments, flag) != nullptr; };
  // The leading blank keeps " VGA" from matching inside " SVGA". With several size words present,
  // the first test that hits wins, whatever their order in the text.
  if (has(" SVGA")) f.nSizeClass = 2;
  else if (has(" VGA")) f.nSizeClass = 1;
  else if (has(" W600P")) f.nSizeClass = 3;
  else if (has(" FHD")) f.nSizeClass = 5;
  if (has(" -RUBY")) f.bRubyEnable = 0;
  if (has(" -GRPOS")) f.bFinePosGrid = 0;
  if (has(" -DL")) {
    f.nRunMode = 1;
    f.bSkipInstallerIni = 1;
  }
  if (has("-BOOT2SKIP")) f.bSingleInstanceSkip = 1;
  // Tested after " -DL" so that its run mode wins: with both present nRunMode ends as 3, while
  // bSkipInstallerIni stays 1.
  if (has("-DISWND")) {
    f.bFixedScreenMode = 1;
    f.nRunMode = 3;
  }
  return f;
}

void AdvScreenSizeFromClass(int size_class, int* width, int* height) {
  switch (size_class) {
    case 1: *width = 640; *height = 480; break;
    case 2: *width = 800; *height = 600; break;
    case 3: *width = 960; *height = 600; break;
    case 5: *width = 1920; *height = 1080; break;
    default: *width = 1280; *height = 720; break;
  }
}

void AdvBuildFlagsApply(const BuildFlags& f) {
  ScreenSizeClass = f.nSizeClass;
  AdvScreenSizeFromClass(ScreenSizeClass, &ScreenWidth, &ScreenHeight);
  RunMode = f.nRunMode;
  bRubyEnable = f.bRubyEnable;
  bFinePosGrid = f.bFinePosGrid;
  bSkipInstallerIni = f.bSkipInstallerIni;
  bSingleInstanceSkip = f.bSingleInstanceSkip;
  bFixedScreenMode = f.bFixedScreenMode;
  if (f.bFixedScreenMode) VelDisableChangeWindowMode(1);
}
