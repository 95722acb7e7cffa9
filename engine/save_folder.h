// The save folder: where config.dat, system.dat, access.dat and the save slots live.
#pragma once

#include <cstdint>
#include <string>

#include "engine/startup/startup_globals.h"

struct SaveFolderSettings {
  char szProgramFolder[kAdvPathMax];
  char szMakerFolder[kAdvPathMax];
  char szMakerSubFolder[kAdvPathMax];
  char szProgramName[kAdvPathMax];
  char szProductName[kAdvPathMax];
  uint8_t bSkipInstallerIni;
};

// The folder facts the decision needs. The system's answers come from
// AdvSaveFolderSystemEnvironment; tests give their own. Paths are native (UTF-8, '/').
class SaveFolderEnvironment {
 public:
  virtual ~SaveFolderEnvironment() = default;
  virtual std::string ConfigHome() = 0;    // the user's configuration folder, "" when none
  virtual std::string SharedConfig() = 0;  // the shared one, "" when none
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // Section INSTALL, key SaveFold (default empty), CP932, at most 259 bytes.
  virtual std::string InstallerSaveFolder(const std::string& ini_path) = 0;
  virtual int DriveType(const std::string& path) = 0;  // platform::DriveType codes
  virtual bool IsProtected(const std::string& path) = 0;
  virtual std::string Documents() = 0;  // "" when none
};
SaveFolderEnvironment& AdvSaveFolderSystemEnvironment();

constexpr int kSaveFolderBeside = 0;
constexpr int kSaveFolderDocuments = 1;
constexpr int kSaveFolderInstaller = 2;

class CSaveFolder {
 public:
  CSaveFolder(const SaveFolderSettings& settings, SaveFolderEnvironment& env);
  virtual ~CSaveFolder();
  CSaveFolder(const CSaveFolder&) = delete;
  CSaveFolder& operator=(const CSaveFolder&) = delete;

  const char* Path() const { return m_szPath; }  // CP932, backslash form
  int DriveType() const { return m_nDriveType; }  // -1 when the path came from the ini
  int Mode() const { return m_nMode; }
  const SaveFolderSettings& Settings() const { return *m_lpSettings; }

 private:
  char m_szPath[2 * kAdvPathMax];
  int m_nDriveType;
  int m_nMode;
  SaveFolderSettings* m_lpSettings;
};

// Chooses the save folder into SaveFolderPath (empty when the choice does not fit it) and tells
// the user when it goes somewhere unusual.
void AdvSaveFolderChoose(const char* program_folder, uint8_t skip_installer_ini, SaveFolderEnvironment& env);
// Creates SaveFolderPath component by component. 1, or 0 after the error box.
int AdvFolderCreate();
