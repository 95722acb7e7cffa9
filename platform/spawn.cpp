/*
 * Starts programs without waiting for them and remembers their process ids, so that ended ones can
 * be collected later. SpawnDetached gives the start to the hook if one is set; otherwise it reaps,
 * spawns and records the new pid. g_children_mutex guards the list and the exit flag, while the
 * hook pair has no lock.
 */
#include "platform/spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace platform {

namespace {

SpawnHook g_hook = nullptr;
void* g_hook_user = nullptr;

std::mutex g_children_mutex;
std::vector<pid_t> g_children;
bool g_atexit_set = false;

// Collects the children that have ended, so none lingers as a zombie.
void ChildrenReap() {
  std::lock_guard<std::mutex> lock(g_children_mutex);
  for (size_t i = 0; i < g_children.size();) {
    int status = 0;
    // WNOHANG returns 0 for a child still running, so this does not block. ECHILD means the pid
    // can no longer be waited for, so it is dropped too. The last entry fills the gap and i stays
    // put, so that entry is checked next.
    const pid_t r = ::waitpid(g_children[i], &status, WNOHANG);
    if (r == g_children[i] || (r < 0 && errno == ECHILD)) {
      g_children[i] = g_children.back();
      g_children.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace

void SpawnHookSet(SpawnHook hook, void* user) {
  g_hook = hook;
  g_hook_user = user;
}

bool SpawnHookIsSet() { return g_hook != nullptr; }

bool SpawnProgramFound(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || *path == 0) path = "/usr/local/bin:/usr/bin:/bin";
  std::string all = path;
  size_t i = 0;
  // With <=, a trailing ':' still yields a last empty entry, which like any empty entry stands for
  // the current folder.
  while (i <= all.size()) {
    size_t j = all.find(':', i);
    if (j == std::string::npos) j = all.size();
    std::string dir = all.substr(i, j - i);
    if (dir.empty()) dir = ".";
    const std::string file = dir + "/" + name;
    struct stat st;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return true;
    i = j + 1;
  }
  return false;
}

int SpawnDetached(const std::vector<std::string>& argv, const std::string& cwd) {
  if (g_hook != nullptr) return g_hook(argv, cwd, g_hook_user);
  if (argv.empty()) return EINVAL;
  ChildrenReap();
  {
    std::lock_guard<std::mutex> lock(g_children_mutex);
    if (!g_atexit_set) {
      g_atexit_set = true;
      // Registered once, after g_children exists, so the handler runs before the list is
      // destroyed.
      std::atexit(ChildrenReap);
    }
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int r = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return r;
  std::lock_guard<std::mutex> lock(g_children_mutex);
  g_children.push_back(pid);
  return 0;
}

}  // namespace platform
