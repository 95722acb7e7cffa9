// The version file: names and build flags, then the save folder.
#pragma once

#include <string>

#include "engine/startup/build_flags.h"
#include "platform/version_info.h"

// Splits a CompanyName (CP932) at its first '/' (a two-byte character's trail byte is no
// separator) into maker folder and sub-folder (empty without '/'); tabs are dropped from both.
void AdvCompanyNameSplit(const char* company, char* maker, char* sub, int cap);

// Takes the names of a parsed version file into VersionInfoStrings and the build flags into
// *flags. 0, or the number of the start-up error (4 company, 6 product, 7 program name).
int AdvVersionInfoTake(const platform::VersionFile& file, BuildFlags* flags);

// The whole step for the program at program_path (native): ProgramFolder, the default save
// folder, "<program>.ver", the build flags, the save folder choice and its creation.
// 1, or 0 after the box that tells why.
int AdvVersionInfoRead(const std::string& program_path);
