// File-family controls for tests and tools (engine code never includes this).
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/api.h>

// Points VEL at another program folder (native UTF-8 path); nullptr or "" goes back to the
// running program's folder. Clears the search locations, which hang off the old folder.
VEL_API void VelFileSetProgramFolder(const char* native_path);

// Reads `data` as a .pac held in memory: the index, then every entry in full (inflating at most
// 1 MB each). Returns the number of entries read intact, or -1 when the archive is refused.
// Logs nothing. For the fuzz entry point.
VEL_API int VelFilePacProbe(const void* data, size_t size);

// Calls fn with the CP932 name of every entry of the .pac held in `data`, in directory order.
// Returns the number of entries, or -1 when the archive is refused. For the fuzz entry point
// that mounts the archive and opens what it holds.
VEL_API int VelFilePacNames(const void* data, size_t size, void (*fn)(const char* name, void* ctx), void* ctx);
