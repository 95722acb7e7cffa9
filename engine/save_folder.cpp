/*
 * Chooses the folder for save data, puts it in SaveFolderPath and creates it on disk. CSaveFolder
 * makes the choice once, in its constructor, from a copy of the settings and from answers given by
 * a SaveFolderEnvironment, so the rules can run without the real system. AdvSaveFolderChoose fills
 * the settings, copies the result to SaveFolderPath and may show a message. AdvFolderCreate reads
 * that global, so it has to run after the choice. Paths are kept in CP932 with backslashes and
 * converted to native form for each file system query.
 */
#include "engine/save_folder.h"

#include <cstring>

#include "engine/startup/startup_texts.h"
#include <vel/vel.h>
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/native_path.h"

namespace {

class SystemEnvironment final : public SaveFolderEnvironment {
 public:
  std::string ConfigHome() override { return platform::ConfigHomeFolder(); }
  std::string SharedConfig() override { return platform::SharedConfigFolder(); }
  bool FileExists(const std::string& path) override { return platform::FileExists(path); }
  bool FolderExists(const std::string& path) override { return platform::FolderExists(path); }
  std::string InstallerSaveFolder(const std::string& ini_path) override {
    char value[kAdvPathMax];
    platform::IniReadString(ini_path, "INSTALL", "SaveFold", "", value, sizeof value);
    return value;
  }
  int DriveType(const std::string& path) override { return platform::FolderDriveType(path); }
  bool IsProtected(const std::string& path) override { return platform::FolderIsProtected(path); }
  std::string Documents() override { return platform::DocumentsFolder(); }
};

// "name.ext" -> "name.ini"; a name without an extension gets one.
std::string IniNameFor(const std::string& program_name) {
  // A dot counts as an extension only when it comes after the last separator: "a.b\game" becomes
  // "a.b\game.ini", while "game.v1.exe" becomes "game.v1.ini".
  size_t dot = program_name.rfind('.');
  size_t sep = program_name.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return program_name + ".ini";
  return program_name.substr(0, dot) + ".ini";
}

}  // namespace

SaveFolderEnvironment& AdvSaveFolderSystemEnvironment() {
  // One shared instance, built on the first call; the returned reference stays valid until the
  // program ends.
  static SystemEnvironment env;
  return env;
}

// Starts from the folder beside the program and replaces it only when a later step succeeds. Each
// early return therefore leaves a complete result: path, drive type and mode agree with each
// other.
CSaveFolder::CSaveFolder(const SaveFolderSettings& settings, SaveFolderEnvironment& env)
    : m_szPath{}, m_nDriveType(-1), m_nMode(kSaveFolderBeside), m_lpSettings(new SaveFolderSettings(settings)) {
  const SaveFolderSettings& s = *m_lpSettings;
  AdvStrFormat(m_szPath, sizeof m_szPath, "%s\\save", s.szProgramFolder);

  if (!s.bSkipInstallerIni) {
    std::string config = env.ConfigHome();
    // The shared folder is a substitute for a missing user folder, not a second place to search:
    // when ConfigHome gives a path without the ini, SharedConfig is not tried.
    if (config.empty()) config = env.SharedConfig();
    if (!config.empty()) {
      std::string ini = config + "/" + platform::NativePathFromCp932(s.szMakerFolder) + "/" +
                        platform::NativePathFromCp932(IniNameFor(s.szProgramName));
      if (env.FileExists(ini)) {
        // Used as written, even when empty: the folder creation then reports it.
        AdvStrCopy(m_szPath, sizeof m_szPath, env.InstallerSaveFolder(ini).c_str());
        // Returning here leaves the drive type at -1, and with this mode AdvSaveFolderChoose shows
        // no message.
        m_nMode = kSaveFolderInstaller;
        return;
      }
    }
  }

  std::string program_folder = platform::NativePathFromCp932(s.szProgramFolder);
  m_nDriveType = env.DriveType(program_folder);
  if (m_nDriveType == platform::kDriveUnknown || m_nDriveType == platform::kDriveNoRoot) return;
  // Documents is wanted in two cases: the program runs from a disc, or its folder is protected.
  // Other drives keep the save folder beside the program.
  if (m_nDriveType != platform::kDriveCdRom && !env.IsProtected(program_folder)) return;

  std::string docs = env.Documents();
  if (docs.empty()) return;
  int replaced = 0;
  // The path is stored in CP932, so a Documents name with characters outside that code page would
  // come back as a different folder. One replaced character is enough to give up on it.
  std::string docs_cp932 = platform::Cp932PathFromNative(docs, &replaced);
  if (replaced > 0) {
    VelDebugPrintf(16, 0, "Documents folder not usable (not CP932): save folder kept beside the program");
    return;
  }
  char path[2 * kAdvPathMax];
  // An empty sub folder gets its own format, since the longer one would leave two backslashes in a
  // row.
  bool fits = s.szMakerSubFolder[0]
                  ? AdvStrFormat(path, sizeof path, "%s\\%s\\%s\\%s\\save", docs_cp932.c_str(), s.szMakerFolder,
                                 s.szMakerSubFolder, s.szProductName)
                  : AdvStrFormat(path, sizeof path, "%s\\%s\\%s\\save", docs_cp932.c_str(), s.szMakerFolder,
                                 s.szProductName);
  // The path must fit SaveFolderPath; a longer one is as good as no Documents folder.
  if (!fits || std::strlen(path) >= static_cast<size_t>(kAdvPathMax)) {
    VelDebugPrintf(16, 0, "Documents save folder too long: save folder kept beside the program");
    return;
  }
  // Both arrays hold 2 * kAdvPathMax bytes, so the whole-array copy fits; change their sizes
  // together.
  std::memcpy(m_szPath, path, sizeof path);
  m_nMode = kSaveFolderDocuments;
}

// The settings copy belongs to this object. Copying is deleted in the class, so it is freed once.
CSaveFolder::~CSaveFolder() { delete m_lpSettings; }

void AdvSaveFolderChoose(const char* program_folder, uint8_t skip_installer_ini, SaveFolderEnvironment& env) {
  SaveFolderSettings settings = {};
  AdvStrCopy(settings.szProgramFolder, kAdvPathMax, program_folder);
  AdvStrCopy(settings.szMakerFolder, kAdvPathMax, VersionInfoStrings.szMakerFolder);
  AdvStrCopy(settings.szMakerSubFolder, kAdvPathMax, VersionInfoStrings.szMakerSubFolder);
  AdvStrCopy(settings.szProgramName, kAdvPathMax, VersionInfoStrings.szProgramName);
  AdvStrCopy(settings.szProductName, kAdvPathMax, VersionInfoStrings.szProductName);
  settings.bSkipInstallerIni = skip_installer_ini;
  CSaveFolder folder(settings, env);
  // A path that does not fit is replaced by an empty one rather than used cut short, which would
  // name another folder. AdvFolderCreate then ends in its error box.
  if (!AdvStrCopy(SaveFolderPath, kAdvPathMax, folder.Path())) {
    VelDebugPrintf(0, 0, "save folder path too long: %s", folder.Path());
    SaveFolderPath[0] = 0;
  }
  int drive = folder.DriveType();
  if (drive == platform::kDriveUnknown || drive == platform::kDriveNoRoot) return;
  // On a disc the user is told whichever folder was chosen; on other drives only when the choice
  // moved to Documents.
  if (drive != platform::kDriveCdRom && folder.Mode() != kSaveFolderDocuments) return;
  // An existing folder means no message, so the notice stops once the folder has been created.
  if (env.FolderExists(platform::NativePathFromCp932(folder.Path()))) return;
  char text[3 * kAdvPathMax];
  AdvStrFormat(text, sizeof text, ADV_TEXT_SAVE_FOLDER_AT, platform::Utf8ToCp932(platform::NativePathFromCp932(folder.Path())).c_str());
  VelMessageBox(drive == platform::kDriveCdRom ? ADV_CAPTION_FROM_DISC : ADV_CAPTION_FROM_SYSTEM, text, VEL_BOX_OK,
                VEL_ICON_INFORMATION, 0);
}

int AdvFolderCreate() {
  std::string native = platform::NativePathFromCp932(SaveFolderPath);
  // An existing folder is accepted at once; the absolute path test below applies only to folders
  // that must be created.
  if (!native.empty() && platform::FolderExists(native)) return 1;
  size_t len = strnlen(SaveFolderPath, kAdvPathMax);
  // Only absolute paths: a relative one would land wherever the program was started from.
  if (len > 0 && len < static_cast<size_t>(kAdvPathMax) && native[0] == '/' && platform::FolderCreateAll(native)) {
    return 1;
  }
  char text[3 * kAdvPathMax];
  AdvStrFormat(text, sizeof text, ADV_TEXT_SAVE_FOLDER_FAILED, platform::Utf8ToCp932(native).c_str());
  VelMessageBox(ADV_CAPTION_STARTUP_ERROR, text, VEL_BOX_OK, VEL_ICON_WARNING, 0);
  return 0;
}
