// demo_assets OUT_DIR [--graphic LIST] [--voices DIR]: writes the demo game's generated data
// into OUT_DIR: its pictures, its sounds, and graphic.dat built from LIST (tools/gdat's list
// syntax). With --voices the voice files go into DIR instead, which the build packs into
// voice.pac, so the game finds them in an archive.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/demo_assets/demo_anime.h"
#include "tools/demo_assets/demo_bgv.h"
#include "tools/demo_assets/demo_backlog.h"
#include "tools/demo_assets/demo_btnprop.h"
#include "tools/demo_assets/demo_favs.h"
#include "tools/demo_assets/demo_buttons.h"
#include "tools/demo_assets/demo_fx.h"
#include "tools/demo_assets/demo_histsave.h"
#include "tools/demo_assets/demo_icons.h"
#include "tools/demo_assets/demo_imageop.h"
#include "tools/demo_assets/demo_libfiles.h"
#include "tools/demo_assets/demo_movie.h"
#include "tools/demo_assets/demo_pictures.h"
#include "tools/demo_assets/demo_sounds.h"
#include "tools/demo_assets/demo_tips.h"
#include "tools/gdat/gdat.h"

namespace {

// Parses and builds in memory and opens the output last, so a bad list does not disturb an
// existing file.
bool WriteGraphicDat(const std::string& list_path, const std::string& out, std::string* error) {
  std::ifstream in(list_path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + list_path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<GraphicRecord> records;
  std::vector<uint8_t> file;
  // Build runs only on records that parsed. Both report through the same string, so either message
  // gets the list's path put in front.
  if (!gdat::ParseList(text.str(), &records, error) || !gdat::Build(records, true, &file, error)) {
    *error = list_path + ": " + *error;
    return false;
  }
  std::ofstream o(out, std::ios::binary);
  o.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!o.flush()) {
    *error = "cannot write " + out;
    return false;
  }
  return true;
}

// Moves the voice lines (VO_*) out of the data folder into their own, emptied first so the
// archive holds only what this run wrote.
bool MoveVoices(const std::string& data, const std::string& voices, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Deletes the whole tree at this path, so it must not be the data folder or one above it, or the
  // files just written go too. A folder that does not exist yet is no error.
  fs::remove_all(voices, ec);
  fs::create_directories(voices, ec);
  for (const fs::directory_entry& e : fs::directory_iterator(data, ec)) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (name.rfind("VO_", 0) != 0) continue;
    // On POSIX systems a rename cannot cross file systems, so both folders need to be on the same
    // one; otherwise the run stops with the message below.
    fs::rename(e.path(), fs::path(voices) / name, ec);
    if (ec) {
      *error = "cannot move " + name + " into " + voices;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  const char* graphic = nullptr;
  const char* voices = nullptr;
  for (int i = 1; i < argc; ++i) {
    // An option given last, with no value after it, fails these tests and falls to the final
    // branch, as do an unknown option and a second folder. That branch clears dir and ends the
    // loop, so the usage text is shown.
    if (std::strcmp(argv[i], "--graphic") == 0 && i + 1 < argc) graphic = argv[++i];
    else if (std::strcmp(argv[i], "--voices") == 0 && i + 1 < argc) voices = argv[++i];
    else if (!dir && argv[i][0] != '-') dir = argv[i];
    else dir = nullptr, i = argc;
  }
  if (!dir) {
    std::fprintf(stderr, "usage: demo_assets OUT_DIR [--graphic LIST] [--voices DIR]\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string error;
  // This writer returns only a bool, so the message is made here instead of coming from error.
  if (!DemoSoundsWrite(dir)) {
    std::fprintf(stderr, "demo_assets: cannot write the sounds into %s\n", dir);
    return 1;
  }
  // The chain stops at the first failure, so error holds that step's message, and files written
  // before it stay in the folder. graphic.dat is built last, and only when a list was given.
  if (!demo_assets::WritePictures(dir, &error) || !demo_assets::WriteIconSheets(dir, &error) ||
      !demo_assets::WriteAnimePrograms(dir, &error) ||
      !demo_assets::WriteButtons(dir, &error) || !demo_assets::WriteBgvMurmur(dir, &error) ||
      !demo_assets::WriteBacklogPictures(dir, &error) || !demo_assets::WriteVignette(dir, &error) ||
      !demo_assets::WriteFxSheets(dir, &error) ||
      !demo_assets::WriteTipsCsv(dir, &error) || !demo_assets::WriteBtnpropPictures(dir, &error) ||
      !demo_assets::WriteHistsavePictures(dir, &error) ||
      !demo_assets::WriteFavouritePictures(dir, &error) ||
      !demo_assets::WriteMovies(dir, &error) || !demo_assets::WriteGalleryFiles(dir, &error) ||
      (graphic && !WriteGraphicDat(graphic, std::string(dir) + "/graphic.dat", &error))) {
    std::fprintf(stderr, "demo_assets: %s\n", error.c_str());
    return 1;
  }
  // Has to follow the writers: it moves the VO_ files present at this moment, and one written
  // later would stay behind in the data folder.
  if (voices && !MoveVoices(dir, voices, &error)) {
    std::fprintf(stderr, "demo_assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
