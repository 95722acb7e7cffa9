/*
 * Carries the window rectangle and display parameters between VelInitParams and a small fixed-size
 * file in the save folder. Loading parses the file into a ConfigRecord, fits its window to the
 * present display and only then copies it into the caller's parameters; if reading or parsing
 * fails, centred defaults are written instead. Saving goes the other way, from VEL's live
 * parameters through the same record and layout. SaveFolderPath must be set before either, and
 * ScreenWidth and ScreenHeight before loading.
 */
#include "engine/config_file.h"

#include <algorithm>

#include "engine/startup/startup_globals.h"
#include "engine/startup/startup_texts.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/native_path.h"

namespace {

bool ConfigPath(char* out, int cap) { return AdvStrFormat(out, cap, "%s\\config.dat", SaveFolderPath); }

ConfigRecord FromParams(const VelInitParams& p) {
  ConfigRecord r = {};
  r.nWindowX = p.nWindowX;
  r.nWindowY = p.nWindowY;
  r.nWindowWidth = p.nWindowWidth;
  r.nWindowHeight = p.nWindowHeight;
  r.dwRenderFlags = p.dwRenderFlags;
  for (int i = 0; i < 4; ++i) r.dwExtra[i] = p.dwExtra[i];
  return r;
}

// Overwrites only the fields the record holds; everything else in p stays as the caller set it.
void ToParams(const ConfigRecord& r, VelInitParams* p) {
  p->nWindowX = r.nWindowX;
  p->nWindowY = r.nWindowY;
  p->nWindowWidth = r.nWindowWidth;
  p->nWindowHeight = r.nWindowHeight;
  p->dwRenderFlags = r.dwRenderFlags;
  for (int i = 0; i < 4; ++i) p->dwExtra[i] = r.dwExtra[i];
}

// Keeps the full WriteResult instead of a bool, because AdvConfigSave treats a failed create and a
// failed write differently.
platform::WriteResult WriteRecord(const char* path, const ConfigRecord& r) {
  std::vector<uint8_t> bytes = AdvConfigSerialize(r);
  return platform::AtomicFileWriteResult(platform::NativePathFromCp932(path), bytes.data(), bytes.size());
}

}  // namespace

bool AdvConfigParse(const uint8_t* data, size_t size, ConfigRecord* out) {
  if (size != kConfigFileSize) return false;
  platform::ByteReader in(data, size);
  // Parsed into a local first, so *out is untouched when false is returned.
  ConfigRecord r = {};
  AdvConfigLayout(in, r);
  if (!in.Ok()) return false;
  *out = r;
  return true;
}

std::vector<uint8_t> AdvConfigSerialize(const ConfigRecord& r) {
  platform::ByteWriter out;
  // AdvConfigLayout takes a non-const reference because it also serves reading, hence the copy.
  ConfigRecord copy = r;
  AdvConfigLayout(out, copy);
  return out.Take();
}

void AdvConfigWindowFit(ConfigRecord* r, const VelRect& usable, int min_width, int min_height, int screen_width,
                        int screen_height) {
  // The minimum is tested before the cut to the usable area, so on a very small display the result
  // can still end up below it.
  if (r->nWindowWidth < min_width) r->nWindowWidth = screen_width;
  if (r->nWindowHeight < min_height) r->nWindowHeight = screen_height;
  int uw = usable.right - usable.left, uh = usable.bottom - usable.top;
  if (uw <= 0 || uh <= 0) return;  // no display facts: keep what was stored
  r->nWindowWidth = std::min(r->nWindowWidth, uw);
  r->nWindowHeight = std::min(r->nWindowHeight, uh);
  // The size was cut first, so the upper bound cannot fall below the lower one, which std::clamp
  // requires. With a usable range of 0 to 1920, a window 800 wide stored at x = 1500 moves to
  // 1120.
  r->nWindowX = std::clamp(r->nWindowX, usable.left, usable.right - r->nWindowWidth);
  r->nWindowY = std::clamp(r->nWindowY, usable.top, usable.bottom - r->nWindowHeight);
}

// p is changed before the write, so it holds the centred position even when 0 is returned.
int AdvConfigDefaultWrite(const char* path, VelInitParams* p) {
  VelPoint centre = {};
  VelWindowGetPosCenter(&centre, p->nWindowWidth, p->nWindowHeight);
  p->nWindowX = centre.x;
  p->nWindowY = centre.y;
  p->dwExtra[3] = 1;
  if (WriteRecord(path, FromParams(*p)) != platform::WriteResult::kOk) {
    VelDebugPrintf(16, 0, "config.dat: cannot write the defaults");
    return 0;
  }
  return 1;
}

// A return of 0 does not mean p is unusable: unless the path could not be built, it then holds the
// centred defaults.
int AdvConfigLoad(VelInitParams* p) {
  char path[kAdvPathMax + 16];
  if (!ConfigPath(path, sizeof path)) return 0;
  std::vector<uint8_t> bytes;
  ConfigRecord r = {};
  // Anything larger is not a config file; reading stops well before a huge file is loaded.
  if (platform::FileReadAll(platform::NativePathFromCp932(path), &bytes, 4096) &&
      AdvConfigParse(bytes.data(), bytes.size(), &r)) {
    VelRect usable = {};
    VelDisplayUsableRect(&usable);
    int min_w = 0, min_h = 0;
    VelWindowMinSize(&min_w, &min_h);
    AdvConfigWindowFit(&r, usable, min_w, min_h, ScreenWidth, ScreenHeight);
    ToParams(r, p);
    return 1;
  }
  AdvConfigDefaultWrite(path, p);
  return 0;
}

int AdvConfigSave() {
  char path[kAdvPathMax + 16];
  if (!ConfigPath(path, sizeof path)) return 0;
  VelInitParams p = {};
  VelGetSystemParameters(&p);
  ConfigRecord r = FromParams(p);
  // Set in the record alone; the local p and VEL's own parameters are not changed.
  r.dwRenderFlags |= 0x8;
  switch (WriteRecord(path, r)) {
    case platform::WriteResult::kOk: return 1;
    // A file that cannot even be created is passed over without a word (a read-only game
    // folder, say); only one that was begun and failed is reported.
    case platform::WriteResult::kCreateFailed: return 0;
    // Leaves the switch for the message box below; the other two results have already returned.
    case platform::WriteResult::kWriteFailed: break;
  }
  char text[kAdvPathMax * 2];
  // The player sees the path as the file manager shows it.
  AdvStrFormat(text, sizeof text, ADV_TEXT_CONFIG_SAVE_FAILED,
               platform::Utf8ToCp932(platform::NativePathFromCp932(path)).c_str());
  VelMessageBox(ADV_CAPTION_REPORT, text, VEL_BOX_OK, VEL_ICON_WARNING, 0);
  return 0;
}
