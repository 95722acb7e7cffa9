// The first checks on the program's own path.
#pragma once

#include <string>

enum class ProgramPathProblem { kNone, kTooLong, kFolderNotCp932 };

// The CP932 form of the whole path must be shorter than 260 bytes, and the folder must convert
// to CP932 without loss. *folder_cp932 gets the folder's CP932 form ('?' for each character
// CP932 lacks) for the box.
ProgramPathProblem AdvProgramPathCheck(const std::string& program_path, std::string* folder_cp932);
// Runs the check and shows its box. true when start-up may go on.
bool AdvProgramPathVerify(const std::string& program_path);
