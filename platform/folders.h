// Folder facts and folder operations: the user's Documents and configuration folders, what kind
// of volume a folder sits on, whether we may write it, creating and listing folders.
// Paths are native (UTF-8, '/') unless a name says CP932.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The XDG documents folder (XDG_DOCUMENTS_DIR, user-dirs.dirs, else $HOME/Documents); empty
// when there is no home folder.
std::string DocumentsFolder();
// The user's configuration folder ($XDG_CONFIG_HOME, else $HOME/.config); empty when neither
// exists. The shared one is /etc/xdg.
std::string ConfigHomeFolder();
inline std::string SharedConfigFolder() { return "/etc/xdg"; }

// Volume kinds, numbered as the engine's save-folder rules count them.
enum DriveType : int {
  kDriveUnknown = 0,   // the volume cannot be queried
  kDriveNoRoot = 1,    // the path does not exist
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,    // network file systems
  kDriveCdRom = 5,     // optical media, and any read-only mount
};
int FolderDriveType(const std::string& path);

// A folder ordinary users must not write to: below a system prefix (/usr, /opt, ...) or one we
// cannot write.
bool FolderIsProtected(const std::string& path);
// Only the system-prefix half of the rule (pure; for tests).
bool PathHasSystemPrefix(const std::string& path);

// Creates an absolute folder path component by component (existing components are fine).
bool FolderCreateAll(const std::string& path);

// Reads up to n bytes from the start of a regular file; *got the count. false when it cannot
// be opened (missing, a folder, no rights).
bool FileReadPrefix(const std::string& path, void* buf, size_t n, size_t* got);

// Names of the regular files directly in folder (no folders, no "." / ".."). false when the
// folder cannot be listed.
bool FolderListFiles(const std::string& folder, std::vector<std::string>* names);
bool FileRemove(const std::string& path);

}  // namespace platform
