/*
 * Compares the stamp word in system.dat with the one in Script.src and, when they disagree, clears
 * the engine's own files out of the save folder before start-up goes on. The check reads the
 * stamps, asks the player unless the fixed screen mode is set, then calls the deletion, which
 * picks files from the folder listing by name. Without a system.dat there is nothing to compare
 * and the folder is left alone.
 */
#include "engine/startup/stale_data.h"

#include "engine/data/data_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/startup/startup_globals.h"
#include "engine/startup/startup_texts.h"
#include <vel/vel.h>
#include "platform/byte_io.h"
#include "platform/folders.h"
#include "platform/native_path.h"

namespace {

// Reads the file from its start up to the end of the word, so offset may be at most 12 with this
// 16-byte buffer. *present lets the caller tell a short file from a missing one when the result is
// false.
bool ReadWordAt(const char* path_cp932, size_t offset, uint32_t* out, bool* present) {
  uint8_t buf[16] = {};
  size_t got = 0;
  *present = platform::FileReadPrefix(platform::NativePathFromCp932(path_cp932), buf, offset + 4, &got);
  if (!*present || got < offset + 4) return false;
  platform::ByteReader in(buf, got);
  in.Seek(offset);
  *out = in.U32();
  return in.Ok();
}

bool AllDigits(const char* s, size_t n, bool hex) {
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    bool ok = (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
    if (!ok) return false;
  }
  return true;
}

// "<prefix><digits><suffix>" with at least min_digits (exactly when exact) digits.
bool Numbered(const char* name, const char* prefix, const char* suffix, size_t min_digits, bool exact, bool hex) {
  size_t n = std::strlen(name), p = std::strlen(prefix), s = std::strlen(suffix);
  // The length test must come first: it keeps name + n - s inside the string and stops prefix and
  // suffix from overlapping. "save012.dat" gives n = 11, p = 4, s = 4, which leaves 3 digits.
  if (n < p + s + min_digits || std::strncmp(name, prefix, p) != 0 || std::strcmp(name + n - s, suffix) != 0) {
    return false;
  }
  size_t digits = n - p - s;
  if (exact && digits != min_digits) return false;
  return AllDigits(name + p, digits, hex);
}

}  // namespace

StampRead AdvSystemStampRead(uint32_t* out) {
  char path[kAdvPathMax + 16];
  if (!AdvStrFormat(path, sizeof path, "%s\\system.dat", SaveFolderPath)) return StampRead::kMissing;
  bool present = false;
  if (ReadWordAt(path, 2, out, &present)) return StampRead::kOk;
  return present ? StampRead::kTooShort : StampRead::kMissing;
}

int AdvScriptStampRead(uint32_t* out) {
  // Through the search locations: the script may be loose or in an archive.
  return AdvDataFileWordRead("Script.src", 4, out) ? 1 : 0;
}

bool AdvSaveFileIsEngineOwn(const char* name) {
  static const char* const kFixed[] = {"config.dat", "system.dat",   "access.dat",  "continue.dat",
                                       "save_tmp.dat", "continue.jpg", "save_tmp.jpg"};
  for (const char* f : kFixed) {
    if (std::strcmp(name, f) == 0) return true;
  }
  // Three digits are a minimum for saves, so "save1000.dat" matches too; hist needs exactly eight,
  // with hex letters in lower case.
  return Numbered(name, "save", ".dat", 3, false, false) || Numbered(name, "save", ".jpg", 3, false, false) ||
         Numbered(name, "hist", ".dat", 8, true, true);
}

int AdvSaveFilesDelete() {
  std::string folder = platform::NativePathFromCp932(SaveFolderPath);
  std::vector<std::string> names;
  // With an empty folder the paths built below would start at the root "/".
  if (folder.empty() || !platform::FolderListFiles(folder, &names)) return 0;
  int ok = 1;
  for (const std::string& name : names) {
    // On-disk names are UTF-8; the engine's own names are ASCII, so they compare as they are.
    if (!AdvSaveFileIsEngineOwn(name.c_str())) continue;
    // A failed removal does not end the loop: the remaining files are still tried, and the result
    // becomes 0.
    if (!platform::FileRemove(folder + "/" + name)) ok = 0;
  }
  return ok;
}

int AdvStaleDataCheck() {
  uint32_t stored = 0;
  StampRead r = AdvSystemStampRead(&stored);
  if (r == StampRead::kMissing) return 1;
  // A system.dat too short to hold a stamp was not made for this script either.
  bool stale = r == StampRead::kTooShort;
  if (!stale) {
    uint32_t current = 0;
    // A script stamp that cannot be read counts as stale as well.
    stale = !AdvScriptStampRead(&current) || current != stored;
  }
  if (!stale) return 1;
  if (!bFixedScreenMode) {
    int answer = VelMessageBox(ADV_CAPTION_STALE, ADV_TEXT_STALE, VEL_BOX_YESNO, VEL_ICON_QUESTION, VEL_BOX_YES);
    if (answer != VEL_BOX_YES) return 0;
  }
  if (!AdvSaveFilesDelete()) {
    VelMessageBox(ADV_CAPTION_UNEXPECTED, ADV_TEXT_DELETE_FAILED, VEL_BOX_OK, VEL_ICON_QUESTION, 0);
    return 0;
  }
  return 1;
}
