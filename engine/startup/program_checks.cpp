#include "engine/startup/program_checks.h"

#include "engine/startup/startup_globals.h"
#include "engine/startup/startup_texts.h"
#include <vel/vel.h>
#include "platform/cp932.h"
#include "platform/native_path.h"

ProgramPathProblem AdvProgramPathCheck(const std::string& program_path, std::string* folder_cp932) {
  if (platform::Cp932PathFromNative(program_path).size() >= static_cast<size_t>(kAdvPathMax)) {
    return ProgramPathProblem::kTooLong;
  }
  size_t slash = program_path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : program_path.substr(0, slash);
  int replaced = 0;
  *folder_cp932 = platform::Utf8ToCp932(folder, &replaced);
  // The count, not a scan for '?': '?' is a legal character in a Linux folder name.
  return replaced > 0 ? ProgramPathProblem::kFolderNotCp932 : ProgramPathProblem::kNone;
}

bool AdvProgramPathVerify(const std::string& program_path) {
  std::string folder;
  switch (AdvProgramPathCheck(program_path, &folder)) {
    case ProgramPathProblem::kNone: return true;
    case ProgramPathProblem::kTooLong:
      VelMessageBox(ADV_CAPTION_FOLDER_NAME, ADV_TEXT_FOLDER_TOO_LONG, VEL_BOX_OK, VEL_ICON_ERROR, 0);
      return false;
    case ProgramPathProblem::kFolderNotCp932: {
      // The folder may exceed the box text's room; the text is formatted with a bound.
      char text[1024];
      if (!AdvStrFormat(text, sizeof text, ADV_TEXT_FOLDER_NOT_SJIS, folder.c_str())) {
        AdvStrFormat(text, sizeof text, ADV_TEXT_FOLDER_NOT_SJIS, "");
      }
      VelMessageBox(ADV_CAPTION_FOLDER_NAME, text, VEL_BOX_OK, VEL_ICON_ERROR, 0);
      return false;
    }
  }
  return false;
}
