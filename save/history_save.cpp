// History saves and their loads. The counter lives in system.dat, so names keep growing across
// runs; init raises it past what a crash left on disk, and a write never replaces a file.
#include "save/history_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "platform/native_path.h"
#include <vel/vel.h>
#include "save/history_loading.h"
#include "save/save_commands.h"
#include "save/save_context_state.h"
#include "save/save_file.h"
#include "save/save_info_file.h"
#include "save/save_point.h"

namespace {

// A number whose file is already there (made by something else) is never written over; this
// many are stepped past before the save is given up.
constexpr int kHistoryStepMax = 64;

uint32_t& Word(EngineContext* ctx, int i) { return reinterpret_cast<uint32_t&>(ctx->script.SystemMemory[i]); }

// "hist%08x.dat": the number, or false for any other name.
bool HistoryNumberParse(const char* name, uint32_t* n) {
  if (std::strlen(name) != 16 || std::strncmp(name, "hist", 4) != 0 || std::strcmp(name + 12, ".dat") != 0) return false;
  uint32_t v = 0;
  for (int i = 4; i < 12; ++i) {
    const char c = name[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *n = v;
  return true;
}

// "hist….dat.tmp-<pid>" left by a write whose process is gone (killed before its rename); a
// live writer's temporary is its own business.
bool StaleTemporaryIs(const char* name) {
  const char* tag = std::strstr(name, ".dat.tmp-");
  if (tag == nullptr) return false;
  char* end = nullptr;
  const long pid = std::strtol(tag + 9, &end, 10);
  if (end == tag + 9 || *end != 0 || pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool Opens(const std::string& path) {
  const int fd = ::open(platform::NativePathFromCp932(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A skip armed for a load that did not happen would run on towards a line of a state never
// loaded; it ends here instead.
void ArmedSkipClear(EngineContext* ctx) {
  if (!ctx->words.dwHistorySkip) return;
  ctx->words.dwHistorySkip = 0;
  VelDebugPrintf(16, 0, "history_load : not loaded, the history skip is cancelled");
}

}  // namespace

std::string AdvHistorySavePath(uint32_t n) {
  char path[2 * kAdvPathMax + 32];
  std::snprintf(path, sizeof path, "%s\\hist%08x.dat", SaveFolderPath, n);
  return path;
}

void AdvHistorySave(EngineContext* ctx) {
  if (!ctx->words.bFaceBtnEnable) return;
  const SaveContext& s = ctx->saveContext;
  if (!s.bSavePointHeld || s.dwCursor == 0) {
    VelDebugPrintf(16, 0, "history_save : no save point held, nothing written");
    return;
  }
  uint32_t& counter = Word(ctx, kSystemWordHistoryCounter);
  std::string path;
  for (int step = 0; step < kHistoryStepMax; ++step) {
    counter += 1;
    path = AdvHistorySavePath(counter);
    if (!platform::PathIsPresent(platform::NativePathFromCp932(path))) break;
    VelDebugPrintf(16, 0, "history_save : %s exists, stepped past", path.c_str());
    path.clear();
  }
  Word(ctx, kSystemWordHistoryNumber) = counter;
  ctx->words.dwSaveMark = counter;
  if (path.empty()) {
    VelDebugPrintf(0, 0, "history_save : no free number up to %08x, nothing written", counter);
    return;
  }
  if (path.size() >= kHistoryPathLimit) {
    VelDebugPrintf(0, 0, "history_save [%s] - path not enough length", path.c_str());
    return;
  }
  AdvSaveFileWrite(ctx, path.c_str());
  VelDebugPrintf(10, 0, "history_save %s", path.c_str());
}

void AdvHistoryCounterRaise(EngineContext* ctx) {
  if (SaveFolderPath[0] == 0) return;
  const std::string folder = platform::NativePathFromCp932(SaveFolderPath);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  uint32_t& counter = Word(ctx, kSystemWordHistoryCounter);
  const uint32_t was = counter;
  while (dirent* e = ::readdir(dir)) {
    uint32_t n = 0;
    if (HistoryNumberParse(e->d_name, &n)) {
      if (n > counter) counter = n;
    } else if (std::strncmp(e->d_name, "hist", 4) == 0 && StaleTemporaryIs(e->d_name)) {
      ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
  }
  ::closedir(dir);
  if (counter != was) VelDebugPrintf(16, 0, "history counter raised from %u to %u (hist files in the save folder)", was, counter);
}

int AdvHistoryLoad(EngineContext* ctx, int32_t n) {
  const uint32_t skip = ctx->words.dwHistorySkip;
  const uint32_t target = ctx->words.dwHistorySkipTarget;
  const std::string path = AdvHistorySavePath(static_cast<uint32_t>(n));
  if (path.size() >= kHistoryPathLimit || !Opens(path)) {
    VelDebugPrintf(0, 0, "history_load [%s] - path not enough length or not found", path.c_str());
    ArmedSkipClear(ctx);
    return 0;
  }
  VelDebugPrintf(10, 0, "history_load [%s]", path.c_str());
  // Read and checked before anything is reset: a refused file changes nothing.
  if (!AdvSaveFileRead(ctx, path.c_str())) {
    ArmedSkipClear(ctx);
    return 0;
  }
  AdvScriptReset(ctx);
  bHistoryLoading = 1;
  AdvSavePointRestore(ctx);
  bHistoryLoading = 0;
  AdvLoadTailRun(ctx, static_cast<int32_t>(ctx->words.dwRestoredHistoryCounter + 1), false);
  ctx->words.dwHistorySkip = skip;
  ctx->words.dwHistorySkipTarget = target;
  VelDebugPrintf(10, 0, "history_load ok [%s]", path.c_str());
  return 1;
}

int AdvCmdHistorySave(EngineContext* ctx) {
  AdvHistorySave(ctx);
  return 1;
}

int AdvCmdHistoryLoad(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  const int loaded = AdvHistoryLoad(ctx, n);
  AdvResultSet(ctx, loaded ? -1 : 0);
  return 1;
}

int AdvCmdIsHistorySave(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  const std::string path = AdvHistorySavePath(static_cast<uint32_t>(n));
  AdvResultSet(ctx, path.size() < kHistoryPathLimit && Opens(path) ? 1 : 0);
  return 1;
}

int AdvCmdHistsaveGetUsermemory(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  const int32_t index = AdvStackPop(ctx);
  SaveInfoFile file;
  if (!SaveInfoOpenPath(AdvHistorySavePath(static_cast<uint32_t>(n)), n, true, &file)) return 1;
  uint64_t at = 0;
  int32_t word = 0;
  if (index < 0 || index >= kUserMemoryWords) {
    VelDebugPrintf(0, 0, "[%u]histsave_get_usermemory : index %d outside 0..%d", ctx->script.runner.dwInstructionOffset,
                   index, kUserMemoryWords - 1);
  } else if (!SaveInfoUserWordAt(file.header, index, &at) || !file.Read(at, &word, sizeof word)) {
    VelDebugPrintf(0, 0, "save info : %s damaged (%s)", file.path.c_str(), "user variables past the end");
    return 1;
  }
  AdvResultSet(ctx, word);
  VelDebugPrintf(10, 0, "[%d] histsave_get_usermemory", word);
  return 1;
}
