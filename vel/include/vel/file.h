// VEL files and archives.
//
// Names are CP932; ASCII letters match either case and both '\\' and '/' separate folders.
// A relative name is looked for in the loose "data" folder first (whenever it was set), then in
// the .pac archives in the order they were set, then in the program folder itself. An absolute path
// ('\\' or '/' first, as the folders VelGetFilePath gives are) opens that file directly.
// Every open gets a descriptor of its own, so threads never share a file position.
// All of these work before VelInit and from any thread; one handle is used by one thread
// at a time (each thread opens its own).
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/api.h>

// What VelFileCreate fills for an opened file.
struct VelFileEntry {
  uint32_t dwOffset;    // where the bytes start in their .pac (0 loose, 0 inflated entries)
  uint32_t dwReserved;  // 0; kept for the record's layout
  uint32_t dwSize;      // size of the file in bytes
};
static_assert(sizeof(VelFileEntry) == 12);

// ---- search locations ----------------------------------------------------------------------
// Appends a location: "data" (any case) is the loose folder <program folder>/data; any other
// name mounts the archive <program folder>/<name>.pac (its index is read now). A location
// already set is not added twice. 1 when set; 0 for nullptr/"" or an archive that is missing
// (level-16 line) or refused as damaged (level-0 line). Any thread.
VEL_API int VelSystemPathSet(const char* name);
// Removes every location (archives are unmounted; open handles stay readable). Any thread.
VEL_API void VelSystemPathClear();
// The folder the locations are found in, which is the program folder: CP932 in backslash form,
// no trailing separator (so "%s\\data\\%s" names a loose data file). The same for every name,
// nullptr included. The text belongs to VEL and stays valid until this thread calls again.
// Any thread.
VEL_API const char* VelGetFilePath(const char* name);

// ---- open files ------------------------------------------------------------------------------
// Opens a loose file or an archive entry, positioned at its first byte; fills *out (may be
// nullptr). Deflated entries are inflated here. Returns a handle >= 0, or -1 when the name is
// nullptr/empty, not found, a folder, over 4 GB-1, or its archive entry is damaged (level-0
// line). The caller closes the handle with VelFileClose. Any thread.
VEL_API int VelFileCreate(const char* name, VelFileEntry* out);
// Reads up to n bytes at the current position into buf and advances. Returns the bytes read
// (0 at or past the end), -1 for a bad/closed handle, n < 0, or a read error. Any thread, one
// handle on one thread at a time.
VEL_API int VelFileRead(int handle, void* buf, int n);
// Sets the position, counted from the file's first byte (past the end is allowed; reads then
// give 0). 0, or -1 for a bad/closed handle. Any thread, one handle on one thread at a time.
VEL_API int VelFileSeek(int handle, uint32_t offset);
// The current position, or -1 for a bad/closed handle. Any thread, one handle on one thread at
// a time.
VEL_API int64_t VelFileTell(int handle);
// The file's size, or -1 for a bad/closed handle. Any thread.
VEL_API int64_t VelFileSize(int handle);
// Closes the handle. 0, or -1 for a bad or already closed handle (harmless). A read still
// running on another thread finishes on the open file. Any thread.
VEL_API int VelFileClose(int handle);
// Reads a whole file into a VelMemoryAlloc(size + 1, 0) buffer with a NUL after the data;
// the caller frees *out with VelMemoryFree. 1, or 0 (with *out = nullptr, *size = 0) when the
// file does not open, the buffer cannot be had or the read comes up short. size may be nullptr.
// Any thread.
VEL_API int VelFileReadAll(const char* name, void** out, uint32_t* size);
