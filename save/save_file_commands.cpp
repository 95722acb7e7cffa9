// The slot commands: save and load, and the file commands that test, copy, swap, delete and
// lock the slots' files. The newest slot lives in the system settings beside the context.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/system/system_data.h"
#include "platform/file_io.h"
#include "platform/native_path.h"
#include <vel/vel.h>
#include "save/save_commands.h"
#include "save/save_context_state.h"
#include "save/save_file.h"

namespace {

// Commands that take arguments pop them first, turn slot numbers into paths with AdvSaveSlotPath
// and then work on the files. All of them return 1 even when they refuse or fail; what the script
// learns goes through AdvResultSet, where a command sets it. Slot files are written whole, renamed
// or removed, except for the lock word, which is changed in place. Saving, deleting, moving and
// copying also update the newest-slot setting.
constexpr int32_t kNoNewest = -1;

// The root task's block when ctx is its context (tools and tests may run one of their own).
RootTaskData* RootOf(EngineContext* ctx) {
  // Comparing addresses keeps a context run on its own away from the root task's settings:
  // NewestGet then answers -1 and NewestSet does nothing.
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  return root != nullptr && &root->ctx == ctx ? root : nullptr;
}

int32_t NewestGet(EngineContext* ctx) {
  RootTaskData* root = RootOf(ctx);
  return root ? root->settings.nNewestSaveSlot : kNoNewest;
}
void NewestSet(EngineContext* ctx, int32_t slot) {
  if (RootTaskData* root = RootOf(ctx)) root->settings.nNewestSaveSlot = slot;
}

std::string Native(const std::string& cp932) { return platform::NativePathFromCp932(cp932); }


// A save is a file that opens for reading and holds at least one byte.
bool IsSave(int32_t slot) {
  // With continue.dat not allowed, -1 gives an empty path and is no save here.
  const std::string path = AdvSaveSlotPath(slot, false);
  if (path.empty()) return false;
  const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool some = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  ::close(fd);
  return some;
}

// Slots of the commands that take -1 as continue.dat: "" (after a level-0 line) for others.
std::string SlotOrContinuePath(int32_t slot, const char* command) {
  std::string path = AdvSaveSlotPath(slot, true);
  if (path.empty()) VelDebugPrintf(0, 0, "error : %s file no [%d]", command, slot);
  return path;
}

// The three renames through save_tmp.dat, for file systems without an exchange. A save_tmp.dat
// already there may be a crashed swap's only copy of a game, so the swap is refused then.
bool SwapThroughTemporary(const std::string& a, const std::string& b) {
  const std::string tmp = Native(std::string(SaveFolderPath) + "\\save_tmp.dat");
  if (platform::PathIsPresent(tmp)) {
    VelDebugPrintf(0, 0, "move_file : save_tmp.dat exists (a game from an unfinished swap?); nothing moved");
    return false;
  }
  // The order is b to the temporary, a to b, the temporary to a: at each step the target name is
  // free, so no game is overwritten.
  if (platform::FileRename(b, tmp) != 0) return false;
  if (platform::FileRename(a, b) != 0) {
    platform::FileRename(tmp, b);
    return false;
  }
  // By now a's game is already in b, so a failure here leaves slot a without a file; while
  // save_tmp.dat remains, the test at the top refuses further swaps.
  if (platform::FileRename(tmp, a) != 0) {
    VelDebugPrintf(0, 0, "move_file : the game of %s is left in save_tmp.dat", a.c_str());
    return false;
  }
  return true;
}

}  // namespace

int AdvCmdSave(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  const int32_t set_newest = AdvStackPop(ctx);
  if (!ctx->saveContext.bSavePointHeld) return 1;
  if (slot < 0 || slot >= kSaveSlotCount) {
    VelDebugPrintf(0, 0, "error : save file no [%d]", slot);
    return 1;
  }
  const std::string path = AdvSaveSlotPath(slot, false);
  const int written = AdvSaveFileWrite(ctx, path.c_str());
  // The newest slot changes only when the file is in place, so a failed save leaves the setting on
  // the earlier game.
  if (written && set_newest) NewestSet(ctx, slot);
  VelDebugPrintf(10, 0, "save  %s", path.c_str());
  return 1;
}

int AdvCmdLoad(EngineContext* ctx) {
  AdvSaveLoad(ctx, AdvStackPop(ctx));
  return 1;
}

int AdvCmdIsSave(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  int result = 0;
  if (slot == -1) {
    // -1 asks whether any numbered slot holds a save; the scan opens files from slot 0 up and
    // stops at the first hit.
    for (int32_t i = 0; i < kSaveSlotCount && !result; ++i) result = IsSave(i);
  } else {
    result = IsSave(slot);
  }
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d] is_save %d", result, slot);
  return 1;
}

int AdvCmdGetNewSavefile(EngineContext* ctx) {
  const int32_t newest = NewestGet(ctx);
  AdvResultSet(ctx, newest);
  VelDebugPrintf(10, 0, "[%d] get_new_savefile", newest);
  return 1;
}

int AdvCmdSystemDataSave(EngineContext* ctx) {
  if (RootTaskData* root = RootOf(ctx)) {
    AdvSystemDataSave(root);
    AdvAccessDataSave(root);
  }
  return 1;
}

int AdvCmdDeleteFile(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  const std::string path = SlotOrContinuePath(slot, "delete_file");
  int result = 0;
  if (!path.empty()) {
    result = ::unlink(Native(path).c_str()) == 0 ? 1 : 0;
    // For continue.dat the slot is -1, the same as kNoNewest, so the test can match but the
    // setting stays -1.
    if (NewestGet(ctx) == slot) NewestSet(ctx, kNoNewest);
    VelDebugPrintf(10, 0, "delete_file %s", path.c_str());
  }
  AdvResultSet(ctx, result);
  return 1;
}

int AdvCmdMoveFile(EngineContext* ctx) {
  const int32_t a = AdvStackPop(ctx);
  const int32_t b = AdvStackPop(ctx);
  const std::string pa = AdvSaveSlotPath(a, false), pb = AdvSaveSlotPath(b, false);
  int result = 0;
  if (pa.empty() || pb.empty()) {
    VelDebugPrintf(0, 0, "error : move_file file no [%d, %d]", a, b);
  } else {
    const std::string na = Native(pa), nb = Native(pb);
    const bool ea = platform::PathIsPresent(na), eb = platform::PathIsPresent(nb);
    // The same slot twice must not reach the exchange or the renames; it counts as done when the
    // file exists.
    if (a == b) {
      result = ea ? 1 : 0;
    } else if (ea && eb) {
      const int err = platform::FileExchange(na, nb);
      // EINVAL and ENOSYS are taken as no support for an exchange, and only then are the three
      // renames tried; another error leaves the result 0.
      result = err == 0 || ((err == EINVAL || err == ENOSYS) && SwapThroughTemporary(na, nb));
    } else if (ea || eb) {
      result = platform::FileRename(ea ? na : nb, ea ? nb : na) == 0;
    }
    if (result) {
      platform::FolderSync(Native(SaveFolderPath));
      const int32_t newest = NewestGet(ctx);
      // The setting follows the game to its new slot: after swapping 3 and 7, a newest slot of 7
      // becomes 3 and one of 3 becomes 7.
      if (newest == b)
        NewestSet(ctx, a);
      else if (newest == a)
        NewestSet(ctx, b);
    }
    VelDebugPrintf(10, 0, "move_file %s, %s", pa.c_str(), pb.c_str());
  }
  AdvResultSet(ctx, result);
  return 1;
}

int AdvCmdCopyFile(EngineContext* ctx) {
  const int32_t dst = AdvStackPop(ctx);
  const int32_t src = AdvStackPop(ctx);
  const std::string pd = AdvSaveSlotPath(dst, false), ps = AdvSaveSlotPath(src, false);
  int result = 0;
  if (pd.empty() || ps.empty()) {
    VelDebugPrintf(0, 0, "error : copy_file file no [%d, %d]", dst, src);
  } else if (dst == src) {
    result = platform::PathIsPresent(Native(ps)) ? 1 : 0;
  } else {
    const std::string nd = Native(pd), ns = Native(ps);
    std::vector<uint8_t> bytes;
    struct stat st;
    // The size taken before the read must match the bytes read, so a file that changed length in
    // between is not copied. The target is written only after the whole source is in memory.
    if (::stat(ns.c_str(), &st) == 0 && platform::FileReadAll(ns, &bytes, kSnapshotBufferBytes) &&
        bytes.size() == static_cast<size_t>(st.st_size) && platform::AtomicFileWrite(nd, bytes.data(), bytes.size())) {
      // The save's date travels with it.
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ::utimensat(AT_FDCWD, nd.c_str(), times, 0);
      result = 1;
      if (NewestGet(ctx) == src) NewestSet(ctx, dst);
    }
    VelDebugPrintf(10, 0, "copy_file %s, %s", pd.c_str(), ps.c_str());
  }
  AdvResultSet(ctx, result);
  return 1;
}

int AdvCmdSaveLock(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  const int32_t value = AdvStackPop(ctx);
  const std::string path = SlotOrContinuePath(slot, "save_lock");
  if (path.empty()) return 1;
  const std::string native = Native(path);
  if (!platform::PathIsPresent(native)) {
    VelDebugPrintf(10, 0, "No SaveData. Therefore disregards");
    VelDebugPrintf(10, 0, "save_lock not open SaveFileNo(%d)", slot);
    return 1;
  }
  const int fd = ::open(native.c_str(), O_WRONLY | O_CLOEXEC);
  struct stat st;
  // The times are taken before the write, since pwrite would change the modification time that
  // futimens puts back below.
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    VelDebugPrintf(10, 0, "save_lock not open SaveFileNo(%d)", slot);
    return 1;
  }
  // The lock word is the file's first four bytes, stored in the machine's byte order and read back
  // the same way by is_save_lock. copy_file carries it along, as it copies every byte.
  const uint32_t word = static_cast<uint32_t>(value);
  if (::pwrite(fd, &word, sizeof word, 0) != static_cast<ssize_t>(sizeof word))
    VelDebugPrintf(0, 0, "save_lock : the lock word of %s was not written", path.c_str());
  // The lock is no new save: the file keeps its date.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(fd, times);
  ::fsync(fd);
  ::close(fd);
  VelDebugPrintf(10, 0, "save_lock %d, %d", slot, value);
  return 1;
}

int AdvCmdIsSaveLock(EngineContext* ctx) {
  const int32_t slot = AdvStackPop(ctx);
  const std::string path = SlotOrContinuePath(slot, "is_save_lock");
  int32_t word = 0;
  if (!path.empty()) {
    const std::string native = Native(path);
    if (!platform::PathIsPresent(native)) {
      VelDebugPrintf(10, 0, "No SaveData. Therefore disregards");
    } else {
      const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        // A file with fewer than four bytes may have filled part of the word, so it is reset and
        // reported as 0.
        if (::pread(fd, &word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) word = 0;
        ::close(fd);
      }
    }
  }
  AdvResultSet(ctx, word);
  VelDebugPrintf(10, 0, "[%d] is_save_lock", word);
  return 1;
}

int AdvCmdIsPrevData(EngineContext* ctx) {
  // AdvLoadTailRun sets this size to 0, so the answer is 0 after a load until a previous snapshot
  // is kept again.
  const int result = ctx->saveContext.dwPrevRawSize != 0 ? 1 : 0;
  AdvResultSet(ctx, result);
  VelDebugPrintf(10, 0, "[%d] is_prev_data", result);
  return 1;
}
