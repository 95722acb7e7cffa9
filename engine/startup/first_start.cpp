#include "engine/startup/first_start.h"

#include "engine/startup/startup_globals.h"
#include "engine/startup/startup_texts.h"
#include <vel/vel.h>
#include "platform/file_io.h"
#include "platform/native_path.h"

int AdvFirstStartChoose() {
  // The window choice is the default, as the unticked box of a first-start dialog would be.
  int answer = VelMessageBoxChoice(VersionInfoStrings.szProductName, ADV_TEXT_FIRST_START "\n" ADV_TEXT_FIRST_START_FULL,
                                   ADV_LABEL_FULL_SCREEN, ADV_LABEL_WINDOW, VEL_ICON_QUESTION, 1);
  return answer == 0 ? 1 : 0;
}

int AdvFullScreenStartFlag() {
  if (bFixedScreenMode) return 1;
  char path[kAdvPathMax + 16];
  if (AdvStrFormat(path, sizeof path, "%s\\system.dat", SaveFolderPath) &&
      platform::FileExists(platform::NativePathFromCp932(path))) {
    return 0;
  }
  return AdvFirstStartChoose();
}
