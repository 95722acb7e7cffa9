// Starting another program: with an argument vector, never through a shell, in a given folder,
// not waited for. Finished children are reaped at each start and at exit.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (looked for on PATH) with argv in folder cwd. 0, or the errno (ENOENT: no such
// program). With a hook set, the hook is called instead and its result returned.
int SpawnDetached(const std::vector<std::string>& argv, const std::string& cwd);

// Tests: every start goes to hook (nullptr: starts for real again). Not thread-safe.
using SpawnHook = int (*)(const std::vector<std::string>& argv, const std::string& cwd, void* user);
void SpawnHookSet(SpawnHook hook, void* user);
bool SpawnHookIsSet();

// True when name is an executable file in a folder of PATH.
bool SpawnProgramFound(const char* name);

}  // namespace platform
