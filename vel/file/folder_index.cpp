#include "vel/file/folder_index.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/cp932.h"
#include "vel/file/file_name.h"

namespace vel::file {
namespace {

struct Name {
  std::string cp932;
  std::string native;
};

struct FolderIndex {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec built_at{};
  std::unordered_map<std::string, std::vector<Name>> names;  // NameFold(cp932) -> names
};

// Folders a game reads from are few; past this the cache starts over.
constexpr size_t kMaxFolders = 1024;

std::mutex& CacheMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::unordered_map<std::string, FolderIndex>& Cache() {
  // Never destroyed: the work thread may still look up files while the program exits.
  static auto* cache = new std::unordered_map<std::string, FolderIndex>;
  return *cache;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void Build(const std::string& folder, const struct stat& st, FolderIndex* idx) {
  idx->names.clear();
  idx->dev = st.st_dev;
  idx->ino = st.st_ino;
  idx->mtime = st.st_mtim;
  clock_gettime(CLOCK_REALTIME, &idx->built_at);
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    std::string_view native(e->d_name);
    if (native == "." || native == "..") continue;
    int replaced = 0;
    std::string cp932 = platform::Utf8ToCp932(native, &replaced);
    // A name CP932 cannot spell, or one holding a backslash, can never be asked for.
    if (replaced > 0 || NameHasSeparator(cp932)) continue;
    std::string key = NameFold(cp932);
    idx->names[key].push_back(Name{std::move(cp932), std::string(native)});
  }
  closedir(d);
  // readdir order is arbitrary: among case variants the first by native name wins.
  for (auto& kv : idx->names)
    std::sort(kv.second.begin(), kv.second.end(), [](const Name& a, const Name& b) { return a.native < b.native; });
}

bool Lookup(const FolderIndex& idx, const std::string& part, std::string* native_name) {
  auto it = idx.names.find(NameFold(part));
  if (it == idx.names.end()) return false;
  for (const Name& n : it->second)
    if (n.cp932 == part) {
      *native_name = n.native;
      return true;
    }
  *native_name = it->second.front().native;
  return true;
}

}  // namespace

bool FolderIndexFind(const std::string& folder, const std::string& part, std::string* native_name) {
  struct stat st;
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto& cache = Cache();
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    cache.erase(folder);
    return false;
  }
  auto it = cache.find(folder);
  if (it == cache.end()) {
    if (cache.size() >= kMaxFolders) cache.clear();
    it = cache.emplace(folder, FolderIndex{}).first;
    Build(folder, st, &it->second);
  } else if (!SameTime(it->second.mtime, st.st_mtim) || it->second.ino != st.st_ino || it->second.dev != st.st_dev) {
    Build(folder, st, &it->second);
  }
  if (Lookup(it->second, part, native_name)) return true;
  // A change within the file system's timestamp granularity of the indexing leaves the mtime
  // as it was: while the folder changed that recently, a miss looks again.
  if (st.st_mtim.tv_sec + 2 >= it->second.built_at.tv_sec) {
    Build(folder, st, &it->second);
    return Lookup(it->second, part, native_name);
  }
  return false;
}

bool LooseResolve(const std::string& folder, const std::vector<std::string>& parts, std::string* native_path) {
  if (parts.empty()) return false;
  std::string cur = folder;
  for (const std::string& part : parts) {
    std::string name;
    if (!FolderIndexFind(cur, part, &name)) return false;
    if (cur.empty() || cur.back() != '/') cur.push_back('/');
    cur += name;
  }
  struct stat st;
  if (::stat(cur.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *native_path = std::move(cur);
  return true;
}

}  // namespace vel::file
