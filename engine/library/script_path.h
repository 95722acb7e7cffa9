// The gate every file path or name a script gives goes through. A script may reach three
// folders only: the program folder, the save folder and the game's own temporary folder.
// ".." components, drive prefixes, "\\server" names, absolute paths outside those folders and
// links leading out of them are refused; so is a path as long as the command's buffer or longer
// (a cut path could name another file).
#pragma once

#include <cstddef>
#include <string>

struct EngineContext;

enum class ScriptPathUse {
  kRead,   // relative: the save folder's file when there, else the program folder's
  kWrite,  // relative: under the save folder
  kOpen,   // a name VelFileCreate opens: relative, the save folder's file when there, else VEL's
           // own search (data folder, archives, program folder) on the name
};

struct ScriptPathChecked {
  // What to hand on as CP932: the absolute path in backslash form, or (kOpen left to VEL's
  // search) the relative name with its separators made '\\' and empty and "." parts dropped.
  std::string cp932;
  // The native path to open; empty when kOpen leaves the name to VEL's search.
  std::string native;
};

// Checks cp932 (NUL-terminated) for use; cap is the command's buffer size (the path must be
// shorter). True with *checked filled; false after "script path refused: %s" (level 0, with the
// pc when ctx is given), *checked then empty.
bool AdvScriptPathResolve(EngineContext* ctx, const char* cp932, ScriptPathUse use, ScriptPathChecked* checked,
                          size_t cap = 260);

// The game's temporary folder: <$TMPDIR or /tmp>/<product>-<uid> (native). Not created here.
std::string AdvScriptTempFolderPath();
// The same, created mode 0700 when missing. False after a level-0 line when it cannot be made,
// or when what is there is not a real folder owned by this user (a link, a file, another user's).
bool AdvScriptTempFolderEnsure(std::string* native);
