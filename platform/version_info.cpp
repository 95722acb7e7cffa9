/*
 * Turns "Key=Value" text into a VersionFile and reports why when it cannot. VersionFileRead sorts
 * out the file cases, then hands the bytes to VersionFileParse, which works line by line. Both
 * reset *out first, so a failure leaves no values from an earlier read.
 */
#include "platform/version_info.h"

#include <sys/stat.h>

#include <vector>

#include "platform/file_io.h"

namespace platform {

namespace {
// A version file is a few lines; anything larger is not one.
constexpr size_t kMaxVersionFile = 64 * 1024;

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
}  // namespace

VersionFileStatus VersionFileParse(const std::string& text, VersionFile* out) {
  *out = VersionFile();
  size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  bool any = false;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // The last line may lack a newline; pos then becomes size + 1, which ends the loop.
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = TrimBlanks(line.substr(0, eq));
    // Only the first '=' splits the line: "Comments= /a=b" gives the value " /a=b".
    std::string value = line.substr(eq + 1);
    struct Slot { const char* name; bool* has; std::string* value; };
    Slot slots[] = {
        {"CompanyName", &out->bHasCompanyName, &out->company_name},
        {"ProductName", &out->bHasProductName, &out->product_name},
        {"OriginalFilename", &out->bHasOriginalFilename, &out->original_filename},
        {"Comments", &out->bHasComments, &out->comments},
    };
    for (Slot& s : slots) {
      // The has flag, not the text, marks a key as taken, so an empty first value also beats later
      // ones.
      if (key == s.name && !*s.has) {
        *s.has = true;
        *s.value = value;
      }
    }
    // Unknown keys count as entries too; a line such as " =x", with a blank key, does not.
    if (!key.empty()) any = true;
  }
  return any ? VersionFileStatus::kOk : VersionFileStatus::kNoEntries;
}

VersionFileStatus VersionFileRead(const std::string& path, VersionFile* out) {
  *out = VersionFile();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return VersionFileStatus::kMissing;
  // A folder passes stat, so it is turned away here before the read.
  if (!S_ISREG(st.st_mode)) return VersionFileStatus::kUnreadable;
  if (st.st_size == 0) return VersionFileStatus::kMissing;
  std::vector<uint8_t> bytes;
  if (!FileReadAll(path, &bytes, kMaxVersionFile)) return VersionFileStatus::kUnreadable;
  if (bytes.empty()) return VersionFileStatus::kMissing;
  return VersionFileParse(std::string(bytes.begin(), bytes.end()), out);
}

}  // namespace platform
