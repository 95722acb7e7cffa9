/*
 * Fills the start-up globals from the program's path and the version file beside it.
 * AdvVersionInfoRead drives the step: it derives the program folder and a default save folder,
 * loads the file, has AdvVersionInfoTake check and convert the names, then applies the build flags
 * and settles the save folder. AdvVersionInfoTake reports a failure only as a number, which
 * AdvVersionInfoRead turns into a box. Names go straight into the shared VersionInfoStrings, so a
 * failed read can leave it partly filled.
 */
#include "engine/startup/version_info.h"

#include <cstring>

#include "engine/save_folder.h"
#include "engine/startup/startup_globals.h"
#include "engine/startup/startup_texts.h"
#include <vel/vel.h>
#include "platform/cp932.h"
#include "platform/native_path.h"

namespace {

void CopyNoTabs(char* dst, int cap, const char* begin, size_t len) {
  int n = 0;
  for (size_t i = 0; i < len && n < cap - 1; ++i) {
    unsigned char c = static_cast<unsigned char>(begin[i]);
    if (platform::Cp932IsLeadByte(c) && i + 1 < len) {
      // A pair that does not fit whole ends the copy: with cap 260 and n at 258 only one byte is
      // left before the NUL.
      if (n + 2 > cap - 1) break;
      dst[n++] = begin[i];
      dst[n++] = begin[++i];
      continue;
    }
    if (c != '\t') dst[n++] = static_cast<char>(c);
  }
  dst[n] = 0;
}

void StartupErrorBox(const char* text) {
  VelMessageBox(ADV_CAPTION_STARTUP_ERROR, text, VEL_BOX_OK, VEL_ICON_QUESTION, 0);
}

// The version file keeps UTF-8; the engine wants CP932.
std::string ToCp932(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

}  // namespace

void AdvCompanyNameSplit(const char* company, char* maker, char* sub, int cap) {
  size_t len = std::strlen(company);
  size_t cut = len;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(company[i]);
    if (platform::Cp932IsLeadByte(c) && i + 1 < len) {
      ++i;
      continue;
    }
    if (c == '/') {
      cut = i;
      break;
    }
  }
  // "Maker/Sub" gives cut 5, so "Maker" and "Sub"; a second '/' stays in the sub-folder name.
  CopyNoTabs(maker, cap, company, cut);
  if (cut < len) CopyNoTabs(sub, cap, company + cut + 1, len - cut - 1);
  else sub[0] = 0;
}

int AdvVersionInfoTake(const platform::VersionFile& file, BuildFlags* flags) {
  std::string company = ToCp932(file.company_name);
  // Tested after the conversion, so a name that is present but empty fails like a missing one.
  // *flags is written only once all three names have passed.
  if (!file.bHasCompanyName || company.empty()) return 4;
  AdvCompanyNameSplit(company.c_str(), VersionInfoStrings.szMakerFolder, VersionInfoStrings.szMakerSubFolder,
                      kAdvPathMax);
  std::string product = ToCp932(file.product_name);
  if (!file.bHasProductName || product.empty()) return 6;
  if (!AdvStrCopy(VersionInfoStrings.szProductName, kAdvPathMax, product.c_str())) {
    VelDebugPrintf(16, 0, "ProductName too long; cut to %d bytes", kAdvPathMax - 1);
  }
  std::string program = ToCp932(file.original_filename);
  if (!file.bHasOriginalFilename || program.empty()) return 7;
  if (!AdvStrCopy(VersionInfoStrings.szProgramName, kAdvPathMax, program.c_str())) {
    VelDebugPrintf(16, 0, "OriginalFilename too long; cut to %d bytes", kAdvPathMax - 1);
  }
  *flags = file.bHasComments ? AdvBuildFlagsParse(ToCp932(file.comments).c_str(), ScreenSizeClass)
                             : AdvBuildFlagsNone(ScreenSizeClass);
  return 0;
}

int AdvVersionInfoRead(const std::string& program_path) {
  VersionInfoStrings = {};
  size_t slash = program_path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : program_path.substr(0, slash);
  std::string folder_cp932 = platform::Cp932PathFromNative(folder);
  // The path check before this step keeps the whole program path under 260 bytes.
  AdvStrCopy(ProgramFolder, kAdvPathMax, folder_cp932.c_str());
  // "\save" adds 5 bytes, so the program folder may have at most 254; a longer one leaves the
  // default empty rather than cut to a wrong folder.
  if (!AdvStrFormat(SaveFolderPath, kAdvPathMax, "%s\\save", ProgramFolder)) SaveFolderPath[0] = 0;

  platform::VersionFile file;
  switch (platform::VersionFileRead(program_path + ".ver", &file)) {
    case platform::VersionFileStatus::kOk: break;
    case platform::VersionFileStatus::kMissing: StartupErrorBox(ADV_TEXT_VERSION_0001); return 0;
    case platform::VersionFileStatus::kUnreadable: StartupErrorBox(ADV_TEXT_VERSION_0002); return 0;
    case platform::VersionFileStatus::kNoEntries: StartupErrorBox(ADV_TEXT_VERSION_0003); return 0;
  }
  BuildFlags flags = {};
  switch (AdvVersionInfoTake(file, &flags)) {
    case 0: break;
    case 4: StartupErrorBox(ADV_TEXT_VERSION_0004); return 0;
    case 6: StartupErrorBox(ADV_TEXT_VERSION_0006); return 0;
    default: StartupErrorBox(ADV_TEXT_VERSION_0007); return 0;
  }
  // Must precede the folder choice, which is handed the global bSkipInstallerIni as it stands
  // after this call.
  AdvBuildFlagsApply(flags);
  AdvSaveFolderChoose(ProgramFolder, bSkipInstallerIni, AdvSaveFolderSystemEnvironment());
  return AdvFolderCreate();
}
