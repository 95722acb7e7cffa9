// Save files: the held snapshot as it stands, byte for byte, in a slot's file. Writes replace
// the old file only once the new one is on disk; reads go to the spare buffer and become the
// snapshot only after the whole file passed the check, so no failure touches the held one.
#include "save/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/script_state.h"
#include "engine/startup/startup_globals.h"
#include "graphics/action.h"
#include "platform/file_io.h"
#include "platform/native_path.h"
#include <vel/vel.h>
#include "save/save_context_state.h"
#include "save/previous_snapshot.h"
#include "save/save_point.h"

namespace {

// Builds slot paths, moves the held snapshot to and from disk, and carries the load of a slot
// through to its end. Two buffers in SaveContext do the work: lpSnapshot holds the current state,
// lpSpare is scratch for reading a file or reframing a save. AdvSaveLoad fills the snapshot from a
// file or from the previous snapshot, has AdvSavePointLoad restore it, then hands over to
// AdvLoadTailRun. dwCursor is the length of the held snapshot; right after a file read it is 0 and
// dwLoadedSize gives the length instead.
constexpr size_t kSaveTextAt = 0x0008;
constexpr size_t kThumbWidthAt = 0x1014;
constexpr size_t kThumbHeightAt = 0x1018;
constexpr size_t kThumbBytesAt = 0x101C;
constexpr uint32_t kLoadInputBlockMs = 100;
constexpr int kSystemWordHistoryNo = 509;
constexpr int kLoadEndedActionContexts[] = {7, 8};

const char kSaveFailedText[] =
    "セーブに失敗しました。\n保存先の容量が不足していないか確認してください。";

uint32_t WordAt(const uint8_t* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}
void PutWordAt(uint8_t* p, size_t at, uint32_t v) { std::memcpy(p + at, &v, 4); }

std::string FolderOf(const std::string& native) {
  size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : native.substr(0, slash);
}

// Temporaries of this file left by a writer that was killed before its rename.
void StaleTemporariesRemove(const std::string& native) {
  const std::string folder = FolderOf(native);
  const size_t slash = native.rfind('/');
  // Matches names such as save007.dat.tmp-..., so only leftovers of this one slot are removed. It
  // must run after the write has finished, because a temporary of this file still in use would
  // match as well.
  const std::string prefix = (slash == std::string::npos ? native : native.substr(slash + 1)) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
      ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

void ReasonLog(const char* path, const SnapshotError& e) {
  VelDebugPrintf(0, 0, "load error [%s]", path);
  VelDebugPrintf(0, 0, "snapshot block %d (%s) at offset %zu: %s", e.nBlock, e.szBlock ? e.szBlock : "?", e.nOffset,
                 e.szWhat);
}

}  // namespace

std::string AdvSaveSlotPath(int32_t slot, bool allow_continue) {
  char path[2 * kAdvPathMax];
  // Slot 7 gives save007.dat. The range ends at 999, so kPreviousSnapshotSlot (1000) falls through
  // to the empty string that callers take as a refusal.
  if (slot >= 0 && slot < kSaveSlotCount)
    std::snprintf(path, sizeof path, "%s\\save%03d.dat", SaveFolderPath, slot);
  else if (slot == kContinueSlot && allow_continue)
    std::snprintf(path, sizeof path, "%s\\%s", SaveFolderPath, "continue.dat");
  else
    return std::string();
  return path;
}

int AdvSaveFileWrite(EngineContext* ctx, const char* path) {
  SaveContext& s = ctx->saveContext;
  // A cursor short of the header means there is no whole snapshot to write; that is also the state
  // AdvSaveFileRead leaves, with the cursor at 0.
  if (s.lpSnapshot == nullptr || s.dwCursor < kSnapshotHeaderBytes) {
    VelDebugPrintf(0, 0, "save error [%s]", path);
    return 0;
  }
  const uint32_t framed = WordAt(s.lpSnapshot, kThumbBytesAt);
  const uint8_t* data = s.lpSnapshot;
  size_t size = s.dwCursor;
  if (framed == s.dwThumbBytes) {
    // With equal sizes the blocks behind the pixels stay where they are, so thumbnail and text are
    // replaced inside the held snapshot itself and that buffer is what goes to the file.
    std::memcpy(s.lpSnapshot + kSnapshotHeaderBytes, s.lpThumbPixels, s.dwThumbBytes);
    std::memcpy(s.lpSnapshot + kSaveTextAt, s.szSaveText, kSaveTextBytes);
  } else {
    // The thumbnail size changed since the save point: the file is framed with this moment's
    // size, never this moment's pixels under the old frame.
    const size_t blocks = s.dwCursor - kSnapshotHeaderBytes - framed;
    // Example: 40000 framed bytes, 90000 now and 5000 bytes of blocks. The cursor is header +
    // 45000, so blocks is 5000 and the file becomes header + 95000.
    size = kSnapshotHeaderBytes + s.dwThumbBytes + blocks;
    if (s.lpSpare == nullptr || size > kSnapshotBufferBytes) {
      VelDebugPrintf(0, 0, "save error [%s]", path);
      VelDebugPrintf(0, 0, "save buffer over [thumbnail %u bytes]", s.dwThumbBytes);
      return 0;
    }
    // The new layout goes to the spare buffer, so the held snapshot keeps its old frame. The
    // header is copied first, because the text and the three thumbnail fields then overwrite parts
    // of it.
    uint8_t* out = s.lpSpare;
    std::memcpy(out, s.lpSnapshot, kSnapshotHeaderBytes);
    std::memcpy(out + kSaveTextAt, s.szSaveText, kSaveTextBytes);
    PutWordAt(out, kThumbWidthAt, static_cast<uint32_t>(s.nThumbWidth));
    PutWordAt(out, kThumbHeightAt, static_cast<uint32_t>(s.nThumbHeight));
    PutWordAt(out, kThumbBytesAt, s.dwThumbBytes);
    std::memcpy(out + kSnapshotHeaderBytes, s.lpThumbPixels, s.dwThumbBytes);
    std::memcpy(out + kSnapshotHeaderBytes + s.dwThumbBytes, s.lpSnapshot + kSnapshotHeaderBytes + framed, blocks);
    data = out;
  }
  const std::string native = platform::NativePathFromCp932(path);
  switch (platform::AtomicFileWriteResult(native, data, size)) {
    case platform::WriteResult::kOk:
      StaleTemporariesRemove(native);
      return 1;
    case platform::WriteResult::kCreateFailed:
      VelDebugPrintf(0, 0, "save error [%s]", path);
      return 0;
    case platform::WriteResult::kWriteFailed:
      break;
  }
  VelDebugPrintf(0, 0, "save error [%s] : not written whole; the old file is kept", path);
  VelMessageBox(VersionInfoStrings.szProductName, kSaveFailedText, VEL_BOX_OK, VEL_ICON_WARNING, 0);
  return 0;
}

int AdvSaveFileRead(EngineContext* ctx, const char* path) {
  SaveContext& s = ctx->saveContext;
  const std::string native = platform::NativePathFromCp932(path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || s.lpSpare == nullptr || s.lpSnapshot == nullptr) {
    if (fd >= 0) ::close(fd);
    VelDebugPrintf(0, 0, "load error [%s]", path);
    return 0;
  }
  SnapshotError why{0, "file", 0, {}};
  struct stat st;
  // The size comes from the open descriptor, so it belongs to the file that is read. A directory
  // can be opened read-only too and is turned away here.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    std::snprintf(why.szWhat, sizeof why.szWhat, "not a regular file");
  } else if (st.st_size < static_cast<off_t>(kSnapshotHeaderBytes) ||
             st.st_size > static_cast<off_t>(kSnapshotBufferBytes)) {
    // Refused unread: too short for the header, or more than the snapshot buffer holds.
    ok = false;
    std::snprintf(why.szWhat, sizeof why.szWhat, "%lld bytes; a save holds %u to %u",
                  static_cast<long long>(st.st_size), kSnapshotHeaderBytes, kSnapshotBufferBytes);
  }
  size_t got = 0;
  if (ok) {
    const size_t want = static_cast<size_t>(st.st_size);
    while (got < want) {
      ssize_t r = ::read(fd, s.lpSpare + got, want - got);
      if (r < 0 && errno == EINTR) continue;
      // 0 means the file ended before the size fstat gave; the loop stops and the comparison below
      // refuses the short read.
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    if (got != want) {
      ok = false;
      std::snprintf(why.szWhat, sizeof why.szWhat, "read %zu of %zu bytes", got, want);
    }
  }
  ::close(fd);
  if (ok && !AdvSnapshotCheck(ctx, s.lpSpare, got, &why)) ok = false;
  if (!ok) {
    ReasonLog(path, why);
    return 0;
  }
  // Only pointers change hands: the old snapshot becomes the spare and is overwritten by the next
  // read or reframed save. A pointer into lpSnapshot kept from before now points into the spare.
  uint8_t* held = s.lpSnapshot;
  s.lpSnapshot = s.lpSpare;
  s.lpSpare = held;
  s.dwLoadedSize = static_cast<uint32_t>(got);
  s.dwCursor = 0;
  return 1;
}

int AdvSaveLoad(EngineContext* ctx, int32_t slot) {
  SaveContext& s = ctx->saveContext;
  int read = 0;
  if (slot >= 0 && slot < kSaveSlotCount) {
    const std::string path = AdvSaveSlotPath(slot, false);
    VelDebugPrintf(10, 0, "load %s", path.c_str());
    read = AdvSaveFileRead(ctx, path.c_str());
  } else if (slot == kPreviousSnapshotSlot) {
    VelDebugPrintf(10, 0, "load prev");
    SnapshotError why{};
    if (s.dwPrevRawSize == 0) {
      VelDebugPrintf(0, 0, "load error");
    } else if (!(read = AdvSnapshotExpand(ctx, &why))) {
      VelDebugPrintf(0, 0, "load error");
      if (why.nBlock == kSnapshotErrorCode)
        VelDebugPrintf(0, 0, "previous snapshot : %s (at byte %zu)", why.szWhat, why.nOffset);
      else
        VelDebugPrintf(0, 0, "snapshot block %d (%s) at offset %zu: %s", why.nBlock, why.szBlock ? why.szBlock : "?",
                       why.nOffset, why.szWhat);
    }
  } else {
    VelDebugPrintf(0, 0, "error : load file no [%d]", slot);
  }
  if (!read) {
    // Back to the held save point; with none ever taken or read the script simply goes on.
    if (s.dwCursor == 0) return 0;
    // After a failed read the held snapshot is restored by its own length, where a good file would
    // have set its file size.
    s.dwLoadedSize = s.dwCursor;
  }
  if (!AdvSavePointLoad(ctx)) return 0;
  AdvLoadTailRun(ctx, static_cast<int32_t>(ctx->words.dwRestoredHistoryNo), true);
  // 0 also covers the case where the held save point was restored in place of the file.
  return read;
}

void AdvLoadTailRun(EngineContext* ctx, int32_t history_no, bool load_after) {
  SaveContext& s = ctx->saveContext;
  ScriptRunner& r = ctx->script.runner;
  ctx->script.SystemMemory[kSystemWordHistoryNo] = history_no;
  for (int i : kLoadEndedActionContexts) {
    ActionContext& c = ctx->actions.contexts[i];
    // A running action is ended through action_uninit before its context is cleared; wiping it
    // first would lose bRun and the state the uninit is handed.
    if (c.bRun) action_uninit(ctx, &c);
    std::memset(&c, 0, sizeof c);
  }
  AdvAdvanceLatchDisarm();
  AdvTextWaitFinishedClear();
  s.dwPrevRawSize = 0;
  // Taken before the load-after jump, so the held state resumes at the loaded position and not
  // inside that routine.
  if (!s.bSavePointLock) AdvSavePointTake(ctx, r.dwPc);
  s.bSavePointHeld = 1;  // the loaded state is the held one, taken again or as read
  ctx->buttonManager.dwInvalidStart = VeltimeGetTime();
  ctx->buttonManager.dwInvalidTime = kLoadInputBlockMs;
  if (!load_after || s.dwLoadAfterOffset == kLoadAfterNone) {
    r.bYield = 1;
  } else {
    // dwPc is pushed as the return position before it is overwritten, so the load-after routine
    // can come back to the loaded position. The stored offset counts from dwCodeBase.
    AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);
    r.dwPc = r.dwCodeBase + s.dwLoadAfterOffset;
  }
}
