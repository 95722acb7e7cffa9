// Runs one string command at a time: the arguments are pushed as raw words, the command runs
// through a one-instruction script ("call <name> -> r1", then a marker move that shows the
// program went on), and the test reads r1, the slots and the log.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_variable_state.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace string_test {

// Texts and names every case can use (UTF-8 here, CP932 once assembled).
inline const char* const kPrelude = u8R"(
.text t_abcdef "abcdef"
.text t_abc "ABC"
.text t_abc_lower "abc"
.text t_abd "abd"
.text t_empty ""
.file f_se "se012"
.file f_long "abcdefghijklmnopqrstuvwxyz01234"
.file f_cd "CD"
)";

constexpr int32_t kUntouched = 0x5A5A5A5A;

inline uint32_t Ref(int slot) { return kStringRefBit | static_cast<uint32_t>(slot); }

class StringCommands : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    // The dispatch arrays are filled by a static initialiser in the command-table module;
    // a reference to that module makes the linker keep it in this test program.
    h.Assemble(kPrelude);
  }

  EngineContext* ctx() { return h.ctx(); }
  int32_t& R(int n) { return ctx()->script.RegisterFile[n]; }
  uint32_t Id(const char* name) { return h.Symbol(name); }

  char* Slot(int i) { return ctx()->stringVariables.szSlots[i]; }
  std::string SlotText(int i) { return std::string(Slot(i), strnlen(Slot(i), kStringSlotBytes)); }
  void SetSlot(int i, const std::string& bytes) {
    std::memset(Slot(i), 0, kStringSlotBytes);
    std::memcpy(Slot(i), bytes.data(), bytes.size() < kStringSlotMaxLength ? bytes.size() : kStringSlotMaxLength);
  }
  // Fills every slot with a marker of its own so a stray write shows.
  void MarkAllSlots() {
    for (int i = 0; i < kStringSlotCount; ++i) {
      std::memset(Slot(i), 'a' + i, kStringSlotBytes - 1);
      Slot(i)[kStringSlotBytes - 1] = 0;
    }
  }
  bool SlotMarked(int i) {
    for (int k = 0; k < kStringSlotBytes - 1; ++k)
      if (Slot(i)[k] != 'a' + i) return false;
    return Slot(i)[kStringSlotBytes - 1] == 0;
  }

  // Runs `command` with `args` (first argument first); returns r1 (kUntouched when the
  // command wrote no result).
  int32_t Call(const std::string& command, const std::vector<uint32_t>& args) {
    if (command != last_command_) {
      h.Assemble(std::string(kPrelude) + "call " + command + " -> r1\nmov r9, 77\n");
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

  // wsprint always takes ten words: destination, format, eight values (missing ones 0).
  void Wsprint(uint32_t dest, uint32_t format, std::vector<uint32_t> values = {}) {
    values.resize(8, 0);
    std::vector<uint32_t> args = {dest, format};
    args.insert(args.end(), values.begin(), values.end());
    Call("wsprint", args);
  }

  // Makes f_long a full 32-byte name with no NUL, as File.dat may hold (sasm writes 31 at
  // most). Lasts until the next command assembles its script.
  void MakeLongNameFull() {
    uint8_t* name = ctx()->dataLists.lpFileList + kListHeaderBytes + Id("f_long") * kFileNameBytes;
    name[31] = '5';
  }

  sorvane_test::EngineHarness h;
  std::string last_command_;
};

}  // namespace string_test
