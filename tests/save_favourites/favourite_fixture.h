// Favourites tests: one command at a time through a one-instruction script, with a save folder
// and a program folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_variable_state.h"
#include "save/favourite_state.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace favourite_test {

// Points the engine's global save and program folders at temporary directories for the length of a
// test and puts the old paths back afterwards. Add and Open reach the engine through Call, which
// assembles this prelude plus one call instruction, pushes the arguments, runs the script and
// hands back r1. Text arguments are symbol ids that Id looks up before Call may assemble again, so
// the prelude has to stay the common start of every script.
inline const char* const kPrelude = u8R"(
.text t_fav "fav.csv"
.text t_other "other.csv"
.text t_up "..\\x.csv"
.text t_tmp "/tmp/x.csv"
.text t_drive "C:\\x.csv"
.text t_a "A"
.text t_b "B"
.text t_c "C"
.text t_v "V001"
.text t_hello "hello"
.text t_tagged "<rかんじ>漢字</r>と<c#FF0000>赤"
)";

constexpr int32_t kUntouched = 0x5A5A5A5A;

// A file that can't be opened gives an empty string, the same as an empty file. Binary mode keeps
// the CR LF pairs that the expected texts spell out.
inline std::string FavouriteFileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class FavouriteTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    std::memcpy(saved_save_, SaveFolderPath, sizeof saved_save_);
    std::memcpy(saved_program_, ProgramFolder, sizeof saved_program_);
    dir_ = sorvane_test::MakeTempDir("favourites");
    save_ = dir_ + "/save";
    program_ = dir_ + "/program";
    std::filesystem::create_directories(save_);
    std::filesystem::create_directories(program_);
    std::strncpy(SaveFolderPath, save_.c_str(), kAdvPathMax - 1);
    std::strncpy(ProgramFolder, program_.c_str(), kAdvPathMax - 1);
    h.Assemble(kPrelude);
  }
  void TearDown() override {
    std::memcpy(SaveFolderPath, saved_save_, sizeof saved_save_);
    std::memcpy(ProgramFolder, saved_program_, sizeof saved_program_);
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    VelFixture::TearDown();
  }

  EngineContext* ctx() { return h.ctx(); }
  int32_t& R(int n) { return ctx()->script.RegisterFile[n]; }
  uint32_t Id(const char* name) { return h.Symbol(name); }

  // Runs command with args (first argument first); r1, or kUntouched without a result.
  int32_t Call(const std::string& command, const std::vector<uint32_t>& args = {}) {
    // Repeated calls of one command reuse the assembled script; only a change of command assembles
    // again.
    if (command != last_) {
      h.Assemble(std::string(kPrelude) + "call " + command + " -> r1\nmov r9, 77\n");
      last_ = command;
    }
    ctx()->script.runner.dwPc = ctx()->script.runner.dwRestartOffset;
    // Pushed from last to first, so the first argument ends on top of the stack.
    for (auto it = args.rbegin(); it != args.rend(); ++it) AdvStackPush(ctx(), static_cast<int32_t>(*it));
    R(1) = kUntouched;
    // r9 becomes 77 only if the script gets past the call, so a command that stops the script is
    // caught even when r1 looks right.
    R(9) = 0;
    EXPECT_EQ(h.Run(), 1);
    EXPECT_EQ(R(9), 77) << command;
    EXPECT_EQ(ctx()->script.nIntStackCount, 0) << command << " popped the wrong number of words";
    return R(1);
  }
  int32_t Add(const char* name, const char* voice, const char* text, int32_t number = -1) {
    return Call("favadd", {static_cast<uint32_t>(number), Id(name), Id(voice), Id(text)});
  }
  // favinit "fav.csv" and a limit of 100.
  void Open(const char* file = "t_fav") {
    Call("favinit", {Id(file)});
    Call("favsetlimit", {100});
  }

  static std::string FileText(const std::string& path) { return FavouriteFileText(path); }
  static void FilePut(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // strnlen stops at cap, so a field filled to its last byte without a terminator is still read
  // within bounds.
  static std::string Field(const char* f, size_t cap) { return std::string(f, strnlen(f, cap)); }
  std::string SlotText(int i) {
    return Field(ctx()->stringVariables.szSlots[i], kStringSlotBytes);
  }

  sorvane_test::EngineHarness h;
  std::string dir_, save_, program_, last_;
  char saved_save_[kAdvPathMax];
  char saved_program_[kAdvPathMax];
};

}  // namespace favourite_test
