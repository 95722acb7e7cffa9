// A temporary game folder for tests: <dir>/data holds lists assembled by sasm, <dir>/save is
// the save folder, and VEL looks for data files there.
#pragma once

#include <string>

#include "tests/support/vel_fixture.h"
#include "tools/sasm/sasm.h"

namespace sorvane_test {

class GameFolderFixture : public VelFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Assembles src (UTF-8) and writes the five files into <dir>/data.
  sasm::Images Assemble(const std::string& src);
  std::string dir_;
};

// The smallest game: one nop, with a stamp.
extern const char* const kMinimalGame;

}  // namespace sorvane_test
