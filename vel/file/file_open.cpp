// Open files: a handle per open, each with its own descriptor (threads read at once, so no
// file position is ever shared), read with pread. Deflated entries are read from memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include <vel/core.h>
#include <vel/file.h>
#include "vel/core/handle_table.h"
#include "vel/file/file_control.h"
#include "vel/file/file_state.h"

namespace vel::file {
namespace {

// Inflating goes to memory; a bigger entry should be stored (zip -0) instead.
constexpr size_t kInflateLimit = size_t{1} << 30;

// Owns its descriptor, so dropping the unique_ptr on a failed open also closes the file. Reads go
// to base + pos in fd, or to pos in mem when fd is -1; size bounds both.
struct OpenFile {
  int fd = -1;            // -1: the bytes are in mem
  uint64_t base = 0;      // where the file's first byte lies in fd
  uint32_t size = 0;
  uint64_t pos = 0;       // may lie past the end after a seek
  std::vector<uint8_t> mem;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

HandleTable<OpenFile>& Files() {
  // Never destroyed: the work thread may still hold files while the program exits.
  static auto* table = new HandleTable<OpenFile>;
  return *table;
}

// The check uses fstat on the open descriptor, so type and size belong to the very file that will
// be read, even if the path is replaced meanwhile. A folder can be opened read-only too, hence the
// regular-file test.
int OpenFd(const std::string& path, struct stat* st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<OpenFile> OpenLoose(const std::string& path, const char* label, VelFileEntry* entry) {
  struct stat st;
  int fd = OpenFd(path, &st);
  if (fd < 0) return nullptr;
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu) {
    VelDebugPrintf(0, 0, "file %s is larger than 4 GB", label);
    return nullptr;
  }
  f->size = static_cast<uint32_t>(st.st_size);
  *entry = VelFileEntry{0, 0, f->size};
  return f;
}

// Each step runs only while ok holds, and the first failure leaves its reason in error for the
// single log line below. The archive is opened anew for every entry, which gives each handle its
// own descriptor.
std::unique_ptr<OpenFile> OpenEntry(const MountedPac& pac, const PacEntry& e, VelFileEntry* entry) {
  std::string error;
  auto f = std::make_unique<OpenFile>();
  struct stat st;
  uint64_t at = 0;
  bool ok = PacEntryReadable(e, &error);
  if (ok) {
    f->fd = OpenFd(pac.native_path, &st);
    ok = f->fd >= 0;
    if (!ok) error = "the archive cannot be opened";
  }
  if (ok) {
    // Uses the size the archive has now, so PacLocate checks the entry against the file as it
    // stands and not as it was at mounting.
    PacSource src = PacFileSource(f->fd, static_cast<uint64_t>(st.st_size));
    // The data starts after the local header's own name and extra field, whose lengths are known
    // only by reading it: a header at 1000 with an 8-byte name and no extra field puts the data at
    // 1038.
    ok = PacLocate(src, e, &at, &error);
    if (ok && e.method == 8) {
      ok = PacInflate(src, e, at, kInflateLimit, &f->mem, &error);
      ::close(f->fd);
      // Sends VelFileRead to mem, and keeps the destructor from closing a number that another open
      // may have been given since.
      f->fd = -1;
    }
  }
  if (!ok) {
    VelDebugPrintf(0, 0, "archive %s: %s: %s", pac.label.c_str(), e.name.c_str(), error.c_str());
    return nullptr;
  }
  // The cast loses nothing: PacEntryReadable refused sizes above 0xFFFFFFFF.
  f->size = static_cast<uint32_t>(e.size);
  if (f->fd >= 0) {
    f->base = at;
    // The record's offset word cannot say more than 4 GB.
    *entry = VelFileEntry{at <= 0xFFFFFFFFu ? static_cast<uint32_t>(at) : 0xFFFFFFFFu, 0, f->size};
  } else {
    *entry = VelFileEntry{0, 0, f->size};
  }
  return f;
}

}  // namespace
}  // namespace vel::file

using namespace vel::file;

// The entry is filled locally and copied out last, so a failed call leaves the caller's record
// zeroed.
VEL_API int VelFileCreate(const char* name, VelFileEntry* out) {
  VelFileEntry entry{0, 0, 0};
  if (out) *out = entry;
  if (name == nullptr || *name == 0) return -1;
  Found found;
  if (!FileFind(name, &found)) return -1;
  std::unique_ptr<OpenFile> f = found.pac ? OpenEntry(*found.pac, found.pac->index.entries[found.entry], &entry)
                                          : OpenLoose(found.native_path, name, &entry);
  if (f == nullptr) return -1;
  uint32_t h = Files().Add(std::move(f));
  // Callers take negative values as failure, so a handle must fit a positive int.
  if (h > static_cast<uint32_t>(INT_MAX)) {  // two billion opens; never reached in play
    Files().Remove(h);
    return -1;
  }
  if (out) *out = entry;
  return static_cast<int>(h);
}

VEL_API int VelFileRead(int handle, void* buf, int n) {
  VEL_RESOLVE(f, Files(), static_cast<uint32_t>(handle), -1);
  if (n < 0 || (buf == nullptr && n > 0)) return -1;
  if (f->pos >= f->size || n == 0) return 0;
  size_t want = static_cast<size_t>(n);
  // pos is below size here, so the subtraction cannot wrap: size 100, pos 90 and n 20 give 10
  // bytes.
  if (want > f->size - f->pos) want = static_cast<size_t>(f->size - f->pos);
  if (f->fd < 0) {
    std::memcpy(buf, f->mem.data() + f->pos, want);
    f->pos += want;
    return static_cast<int>(want);
  }
  uint8_t* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(f->fd, p + got, want - got, static_cast<off_t>(f->base + f->pos + got));
    if (r < 0 && errno == EINTR) continue;
    // An error after some bytes still returns those bytes; pos then stops at the failing offset,
    // where the next call starts.
    if (r < 0 && got == 0) return -1;
    if (r <= 0) break;  // the file shrank under us: give what there was
    got += static_cast<size_t>(r);
  }
  f->pos += got;
  return static_cast<int>(got);
}

VEL_API int VelFileSeek(int handle, uint32_t offset) {
  VEL_RESOLVE(f, Files(), static_cast<uint32_t>(handle), -1);
  // Not clamped: a seek past the end succeeds, VelFileTell reports it, and reads there return 0.
  f->pos = offset;
  return 0;
}

VEL_API int64_t VelFileTell(int handle) {
  VEL_RESOLVE(f, Files(), static_cast<uint32_t>(handle), -1);
  return static_cast<int64_t>(f->pos);
}

VEL_API int64_t VelFileSize(int handle) {
  VEL_RESOLVE(f, Files(), static_cast<uint32_t>(handle), -1);
  return f->size;
}

VEL_API int VelFileClose(int handle) {
  auto f = Files().Remove(static_cast<uint32_t>(handle));
  if (f == nullptr) {
    static std::atomic<bool> logged_once{false};
    vel::NoteBadHandle(__func__, static_cast<uint32_t>(handle), &logged_once);
    return -1;
  }
  return 0;
}

VEL_API int VelFileReadAll(const char* name, void** out, uint32_t* size) {
  if (out) *out = nullptr;
  if (size) *size = 0;
  if (out == nullptr) return 0;
  VelFileEntry entry;
  int h = VelFileCreate(name, &entry);
  if (h < 0) return 0;
  // The extra byte holds a terminating zero that size does not count, so text can be used as a C
  // string and an empty file still asks for one byte.
  uint8_t* buf = static_cast<uint8_t*>(VelMemoryAlloc(size_t{entry.dwSize} + 1, 0));
  bool ok = buf != nullptr;
  size_t got = 0;
  while (ok && got < entry.dwSize) {
    size_t chunk = entry.dwSize - got;
    // VelFileRead counts in int, while a file may approach 4 GB: 2.5 GB takes chunks of 1, 1 and
    // 0.5 GB.
    if (chunk > (size_t{1} << 30)) chunk = size_t{1} << 30;
    int r = VelFileRead(h, buf + got, static_cast<int>(chunk));
    // A 0 before the full size means the file got shorter; the whole read then fails instead of
    // handing out a partly filled buffer.
    if (r <= 0) ok = false;
    else got += static_cast<size_t>(r);
  }
  VelFileClose(h);
  if (!ok) {
    VelMemoryFree(buf);
    return 0;
  }
  buf[entry.dwSize] = 0;
  *out = buf;
  if (size) *size = entry.dwSize;
  return 1;
}

VEL_API int VelFilePacProbe(const void* data, size_t size) {
  PacSource src = PacMemorySource(data, size);
  PacIndex index;
  if (!PacParse(src, &index, nullptr)) return -1;
  int intact = 0;
  std::vector<uint8_t> bytes;
  for (const PacEntry& e : index.entries) {
    uint64_t at = 0;
    if (!PacEntryReadable(e, nullptr) || !PacLocate(src, e, &at, nullptr)) continue;
    if (e.method == 8) {
      if (!PacInflate(src, e, at, size_t{1} << 20, &bytes, nullptr)) continue;
    } else {
      // For a stored entry PacEntryReadable demands equal sizes and PacLocate fits the packed size
      // into the data, so this allocation and the unchecked src.read below stay within the
      // archive's size. Without those two calls first, neither would be bounded.
      bytes.resize(static_cast<size_t>(e.size));
      // An empty entry reads nothing (and an empty vector may have no buffer to read into).
      if (!bytes.empty() && !src.read(src.ctx, at, bytes.data(), bytes.size())) continue;
    }
    ++intact;
  }
  return intact;
}

// The index is local, so a name pointer is good only during its callback. Folder entries are
// neither passed nor counted, as PacParse leaves them out.
VEL_API int VelFilePacNames(const void* data, size_t size, void (*fn)(const char* name, void* ctx), void* ctx) {
  PacIndex index;
  if (!PacParse(PacMemorySource(data, size), &index, nullptr)) return -1;
  if (fn)
    for (const PacEntry& e : index.entries) fn(e.name.c_str(), ctx);
  return static_cast<int>(index.entries.size());
}
