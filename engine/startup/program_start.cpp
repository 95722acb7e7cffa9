#include "engine/startup/program_start.h"

#include "engine/config_file.h"
#include "engine/data/data_lists.h"
#include "engine/root_task.h"
#include "engine/startup/command_line.h"
#include "engine/startup/debug_windows.h"
#include "engine/startup/first_start.h"
#include "engine/startup/program_checks.h"
#include "engine/startup/stale_data.h"
#include "engine/startup/startup_globals.h"
#include "engine/startup/version_info.h"
#include <vel/vel.h>
#include "platform/cp932.h"
#include "platform/single_instance.h"

namespace {

// Holds the single-instance lock from its check to the exit.
struct InstanceGuard {
  int fd = -1;
  ~InstanceGuard() { platform::SingleInstanceRelease(&fd); }
};

void InitParamsFill(VelInitParams* p) {
  VelDefaultCreate(p);
  p->bFullScreen = AdvFullScreenStartFlag();
  p->nWindowWidth = p->nScreenWidth = ScreenWidth;
  p->nWindowHeight = p->nScreenHeight = ScreenHeight;
  p->nFrameRate = 60;
  AdvStrCopy(p->szTitle, sizeof p->szTitle, VersionInfoStrings.szProductName);
  AdvStrCopy(p->szClassName, sizeof p->szClassName, VersionInfoStrings.szProductName);
  p->nIconId = 101;
  p->dwReserved[0] = p->dwReserved[1] = 0x5FF;
  p->lpStartFunc = StartFunc;
}

}  // namespace

int AdvProgramMain(const std::string& program_path, int argc, char** argv) {
  if (!AdvProgramPathVerify(program_path)) return 1;
  // The runtime library was bound by the loader already (RUNPATH $ORIGIN/dll).
  if (!AdvVersionInfoRead(program_path)) return 1;

  InstanceGuard guard;
  if (!bSingleInstanceSkip) {
    std::string name = platform::Cp932ToUtf8(VersionInfoStrings.szProductName);
    platform::InstanceLock lock = platform::SingleInstanceAcquire(name, &guard.fd);
    if (lock == platform::InstanceLock::kHeldElsewhere) return 1;
    if (lock == platform::InstanceLock::kError) {
      VelDebugPrintf(16, 0, "single-instance lock unavailable (%s); starting anyway",
                     platform::SingleInstanceLockPath(name).c_str());
    }
  }

  VelInitParams params;
  InitParamsFill(&params);
  AdvConfigLoad(&params);
  CommandLineOptions options = {bMovieSkip, params.dwRenderFlags, params.dwExtra[2]};
  AdvCommandLineApply(AdvCommandLineJoin(argc, argv).c_str(), &options);
  bMovieSkip = options.bMovieSkip;
  params.dwRenderFlags = options.dwRenderFlags;
  params.dwExtra[2] = options.dwVsync;

  // VelInit says why on stderr, in one line.
  if (!VelInit(&params)) return 0;
  AdvArchiveDataLoad(0);
  if (!AdvStaleDataCheck()) {
    VelUninit();
    return 0;
  }
  if (VelDebugIs()) {
    char ini[kAdvPathMax * 2];
    if (AdvStrFormat(ini, sizeof ini, "%s\\%s.ini", ProgramFolder, VersionInfoStrings.szProgramName)) {
      AdvDebugWindowsCreate(ini);
    }
  }
  VelRun();
  // After a failed engine init the live parameters are no player's choice: keep the file.
  if (bEngineReady) AdvConfigSave();
  VelUninit();
  // A game that could not start (its load-error line is in the log) must not look like one
  // that was played and closed to whoever started it.
  return bEngineReady ? 0 : 1;
}
