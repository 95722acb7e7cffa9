// Loose files: each folder's on-disk (UTF-8) names are read once into an index keyed by their
// case-folded CP932 form, so a CP932 name is matched against what is there instead of being
// converted back into a guessed file name. An index is rebuilt when its folder changes.
#pragma once

#include <string>
#include <vector>

namespace vel::file {

// The on-disk name in the native folder that the CP932 name `part` denotes; an exact match
// wins over one that differs only in case. false when there is none. Any thread.
bool FolderIndexFind(const std::string& folder, const std::string& part, std::string* native_name);

// Resolves CP932 parts (from NameSplit) under a native folder into the native path of an
// existing regular file. false when some part is missing or the last is not a file.
bool LooseResolve(const std::string& folder, const std::vector<std::string>& parts, std::string* native_path);

}  // namespace vel::file
