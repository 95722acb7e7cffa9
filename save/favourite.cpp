// The favourites store: adding records, and the file written whole and read back.
#include "save/favourite_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/library/script_path.h"
#include "engine/startup/startup_globals.h"
#include "platform/file_io.h"
#include "save/favourite_csv.h"
#include "text/history_state.h"
#include "text/text_expand.h"
#include <vel/vel.h>

FavouriteStore Favourites;

namespace {

// Far above 1024 full records (about 570 bytes each).
constexpr size_t kFavouriteFileMax = 1u << 20;

void FieldCopy(char* field, size_t cap, const char* s, size_t len) {
  if (len > cap - 1) len = cap - 1;
  std::memcpy(field, s, len);
  field[len] = 0;
  SjisCutTail(field, len);
}

// The native path the favourites file is at: a relative name under the save folder (reading:
// there, else the program folder's); an absolute one only inside the game's folders. Empty after
// the refusal line when the name could reach elsewhere, and empty without a word when no folder
// is known yet (a bare engine).
std::vector<std::string> FileCandidates(bool reading) {
  const char* name = Favourites.szFavFile;
  if (SaveFolderPath[0] == 0 && ProgramFolder[0] == 0) return {};
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(nullptr, name, reading ? ScriptPathUse::kRead : ScriptPathUse::kWrite, &checked,
                            sizeof Favourites.szFavFile)) {
    VelDebugPrintf(0, 0, "favourites path refused: %s", name);
    return {};
  }
  return {checked.native};
}

// Temporaries of this file left by a writer killed before its rename.
void StaleTemporariesRemove(const std::string& native) {
  const size_t slash = native.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : native.substr(0, slash);
  const std::string prefix = native.substr(slash + 1) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

enum class ReadResult { kOk, kMissing, kTooLarge };

ReadResult FileRead(const std::string& path, std::vector<uint8_t>* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::kMissing;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kMissing;
  }
  if (static_cast<uint64_t>(st.st_size) > kFavouriteFileMax) {
    ::close(fd);
    return ReadResult::kTooLarge;
  }
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0) {
      ::close(fd);
      return ReadResult::kMissing;
    }
    if (n == 0) break;  // shrank while read: take what is there
    got += static_cast<size_t>(n);
  }
  bytes->resize(got);
  ::close(fd);
  return ReadResult::kOk;
}

}  // namespace

int32_t AdvFavouriteAdd(int32_t number, const char* name, const char* voice, const char* text) {
  FavouriteStore& s = Favourites;
  if (s.nFavCount < 0 || s.nFavCount >= kFavouriteRecordCount || s.nFavCount >= s.nFavLimit) return -1;
  int64_t n = number;
  if (number < 0) {
    if (s.nFavCount == 0) n = 0;
    for (int32_t i = 0; i < s.nFavCount; ++i)
      if (n <= s.Record[i].nFavNo) n = static_cast<int64_t>(s.Record[i].nFavNo) + 1;
    if (n < 0) n = 0;
    if (n > INT32_MAX) return -1;  // no number left above the highest
  }
  FavouriteRecord& r = s.Record[s.nFavCount];
  r = {};
  r.nFavNo = static_cast<int32_t>(n);
  FieldCopy(r.szFavName, sizeof r.szFavName, name, std::strlen(name));
  // Tags come out of the whole text before the cut, so a tagged line keeps what fits.
  std::string plain;
  for (const char* p = text; *p != 0;) {
    if (*p == '<') {
      const char* close = std::strchr(p, '>');
      if (close == nullptr) break;  // an open tag ends the text
      p = close + 1;
    } else {
      plain.push_back(*p++);
    }
  }
  FieldCopy(r.szFavText, sizeof r.szFavText, plain.data(), plain.size());
  FieldCopy(r.szFavVoice, sizeof r.szFavVoice, voice, std::strlen(voice));
  ++s.nFavCount;
  return r.nFavNo;
}

bool AdvFavouriteSave() {
  if (Favourites.szFavFile[0] == 0) return false;
  const std::vector<std::string> paths = FileCandidates(false);
  if (paths.empty()) return false;
  const std::string bytes = FavouriteCsvWrite(Favourites);
  if (!platform::AtomicFileWrite(paths[0], bytes.data(), bytes.size())) return false;
  StaleTemporariesRemove(paths[0]);
  return true;
}

int32_t AdvFavouriteLoad() {
  FavouriteStore& s = Favourites;
  if (s.szFavFile[0] == 0) return -1;
  std::vector<uint8_t> bytes;
  std::string found;
  for (const std::string& path : FileCandidates(true)) {
    const ReadResult r = FileRead(path, &bytes);
    if (r == ReadResult::kTooLarge) {
      VelDebugPrintf(0, 0, "favload [%s] : larger than %zu bytes, not read", s.szFavFile, kFavouriteFileMax);
      return -1;
    }
    if (r == ReadResult::kOk) {
      found = path;
      break;
    }
  }
  if (found.empty()) return -1;
  FavouriteCsvDamage damage{};
  s.nFavCount = FavouriteCsvRead(bytes.data(), bytes.size(), s.Record, &damage);
  if (damage.nDamaged > 0) {
    // The bytes the reader could not take are kept before any save can replace the file.
    const std::string bad = found + ".bad";
    const bool kept = platform::AtomicFileWrite(bad, bytes.data(), bytes.size());
    const std::string badName = std::string(s.szFavFile, strnlen(s.szFavFile, sizeof s.szFavFile)) + ".bad";
    VelDebugPrintf(0, 0, "favload [%s] : %d damaged line(s), kept as %s", s.szFavFile, damage.nDamaged,
                   kept ? badName.c_str() : "nothing (the copy could not be written)");
    for (int32_t i = 0; i < damage.nLineKept; ++i)
      VelDebugPrintf(0, 0, "favload [%s] : line %d damaged", s.szFavFile, damage.nLine[i]);
  }
  return s.nFavCount;
}

int AdvHistoryFavouriteAdd(EngineContext* ctx, int32_t index) {
  const HistoryLog& log = ctx->historyLog;
  if (index < 0 || index >= log.nHistCount || index >= kHistoryEntryCount) {
    VelDebugPrintf(0, 0, "his_favadd [%d] : no such history entry", index);
    return 0;
  }
  const HistoryEntry& e = log.Entry[index];
  char name[kHistoryNameBytes + 1], text[kHistoryTextBytes + 1], voice[kHistoryVoiceBytes + 1];
  std::memcpy(name, e.szHistName, kHistoryNameBytes);
  std::memcpy(text, e.szHistText, kHistoryTextBytes);
  std::memcpy(voice, e.szHistVoice, kHistoryVoiceBytes);
  name[kHistoryNameBytes] = text[kHistoryTextBytes] = voice[kHistoryVoiceBytes] = 0;
  if (Favourites.szFavFile[0] != 0) AdvFavouriteLoad();
  if (AdvFavouriteAdd(-1, name, voice, text) < 0) {
    VelSoundPlay(log.view.hFavRefuseSound, 0);
    VelDebugPrintf(0, 0, "his_favadd : 追加出来ませんでした。");
    VelMessageBox("エラー", "お気に入り音声の登録がいっぱいです。", VEL_BOX_OK, VEL_ICON_NONE, 0);
    return 0;
  }
  VelDebugPrintf(10, 0, "his_favadd [%d][%s][%s][%s]", -1, name, voice, text);
  if (Favourites.szFavFile[0] != 0) AdvFavouriteSave();
  return 1;
}
