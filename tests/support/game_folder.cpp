/*
 * Gives each test its own temporary game folder, points VEL and the engine's save path at it in
 * SetUp, and clears the VEL paths in TearDown. Assemble then fills its data folder.
 */
#include "tests/support/game_folder.h"

#include <filesystem>

#include "engine/startup/startup_globals.h"
#include <vel/vel.h>
#include "vel/file/file_control.h"

namespace sorvane_test {

const char* const kMinimalGame = ".stamp 0x5EED\n.text t \"x\"\n.file f \"f.png\"\nnop\n";

void GameFolderFixture::SetUp() {
  VelFixture::SetUp();
  dir_ = MakeTempDir("game");
  std::filesystem::create_directories(dir_ + "/data");
  std::filesystem::create_directories(dir_ + "/save");
  VelFileSetProgramFolder(dir_.c_str());
  VelSystemPathSet("data");
  std::string save = dir_ + "/save";
  // The save path is handed over with backslashes: "/a/save" becomes "\a\save".
  for (char& c : save)
    if (c == '/') c = '\\';
  AdvStrCopy(SaveFolderPath, kAdvPathMax, save.c_str());
}

void GameFolderFixture::TearDown() {
  VelSystemPathClear();
  VelFileSetProgramFolder(nullptr);
  VelFixture::TearDown();
}

sasm::Images GameFolderFixture::Assemble(const std::string& src) {
  sasm::Images im;
  std::string err;
  // EXPECT does not stop here, so after an assembly error the write is still tried.
  EXPECT_TRUE(sasm::AssembleImages(src, &im, &err)) << err;
  std::string e2;
  EXPECT_TRUE(sasm::WriteImages(im, dir_ + "/data", &e2)) << e2;
  return im;
}

}  // namespace sorvane_test
