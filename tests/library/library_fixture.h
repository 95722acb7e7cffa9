// A game folder (program folder <dir>, save folder <dir>/save, data <dir>/data, TMPDIR <dir>/tmp)
// with an engine that runs one library command at a time: the arguments are pushed as raw
// words, the command runs through a one-instruction script ("call <name> -> r1", then a marker
// move that shows the program went on), and the test reads r1, the slots, the files and the log.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_variable_state.h"
#include "platform/cp932.h"
#include "tests/support/engine_harness.h"
#include "tests/support/game_folder.h"

namespace library_test {

constexpr int32_t kUntouched = 0x5A5A5A5A;

inline uint32_t Ref(int slot) { return kStringRefBit | static_cast<uint32_t>(slot); }

// Native (UTF-8) -> CP932, '/' kept / made '\\'.
inline std::string Cp932(const std::string& native) { return platform::Utf8ToCp932(native); }
inline std::string Cp932Backslash(const std::string& native) {
  std::string s = platform::Utf8ToCp932(native);
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class LibraryFolder : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    prog_ = dir_;
    save_ = dir_ + "/save";
    tmp_ = dir_ + "/tmp";
    std::filesystem::create_directories(tmp_);
    const char* old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (had_tmpdir_) old_tmpdir_ = old;
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    AdvStrCopy(ProgramFolder, kAdvPathMax, Cp932Backslash(prog_).c_str());
  }
  void TearDown() override {
    if (had_tmpdir_) ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else ::unsetenv("TMPDIR");
    AdvStartupGlobalsReset();
    GameFolderFixture::TearDown();
  }

  static void Touch(const std::string& path, const std::string& bytes = "x") { WriteBytes(path, bytes); }

  std::string prog_, save_, tmp_;

 private:
  bool had_tmpdir_ = false;
  std::string old_tmpdir_;
};

// The same folder with an engine to run commands in.
class LibraryCommands : public LibraryFolder {
 protected:
  void SetUp() override {
    LibraryFolder::SetUp();
    h.Assemble(prelude_);
  }

  EngineContext* ctx() { return h.ctx(); }
  int32_t& R(int n) { return ctx()->script.RegisterFile[n]; }
  uint32_t Id(const char* name) { return h.Symbol(name); }
  char* Slot(int i) { return ctx()->stringVariables.szSlots[i]; }
  std::string SlotText(int i) { return std::string(Slot(i), strnlen(Slot(i), kStringSlotBytes)); }
  // A slot holding bytes (CP932): the easiest way to give a command any text or name.
  uint32_t SetSlot(int i, const std::string& bytes) {
    std::memset(Slot(i), 0, kStringSlotBytes);
    std::memcpy(Slot(i), bytes.data(), bytes.size() < kStringSlotMaxLength ? bytes.size() : kStringSlotMaxLength);
    return Ref(i);
  }

  // Texts and file names the script may use (sasm source, UTF-8); set before SetUp.
  std::string prelude_ = ".file f_none \"nothing.dat\"\n";

  // Runs command with args (first argument first); returns r1 (kUntouched when no result).
  // *handled (optional) gets whether the handler returned nonzero (the interpreter logs its
  // internal-error line otherwise).
  int32_t Call(const std::string& command, const std::vector<uint32_t>& args) {
    if (command != last_command_) {
      h.Assemble(prelude_ + "call " + command + " -> r1\nmov r9, 77\n");
      last_command_ = command;
    }
    ctx()->script.runner.dwPc = ctx()->script.runner.dwRestartOffset;
    for (auto it = args.rbegin(); it != args.rend(); ++it) AdvStackPush(ctx(), static_cast<int32_t>(*it));
    R(1) = kUntouched;
    R(9) = 0;
    EXPECT_EQ(h.Run(), 1);
    EXPECT_EQ(R(9), 77) << command << ": the program did not go on";
    EXPECT_EQ(ctx()->script.nIntStackCount, 0) << command << " popped the wrong number of words";
    return R(1);
  }

  sorvane_test::EngineHarness h;
  std::string last_command_;
};

}  // namespace library_test
