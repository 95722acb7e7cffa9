// Every row of every command group has a handler; the check names any row that has none.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/script/command_catalog.h"
#include "engine/script/interpreter.h"

namespace {

namespace cc = command_catalog;

TEST(CommandCatalogue, EveryRowHasAHandler) {
  std::vector<std::string> missing;
  for (uint32_t g = 0x02; g <= cc::kLastGroup; ++g) {
    const CommandGroup& table = CommandGroupTable[g];
    for (const cc::CommandInfo& row : cc::GroupCommands(g)) {
      if (table.lpHandlers != nullptr && row.Slot() < table.dwSlots && table.lpHandlers[row.Slot()] != nullptr) continue;
      char line[96];
      std::snprintf(line, sizeof line, "0x%06X %s", row.dwCode, row.szName ? row.szName : "(unnamed)");
      missing.push_back(line);
    }
  }
  std::string list;
  for (const std::string& m : missing) list += "  " + m + "\n";
  EXPECT_TRUE(missing.empty()) << missing.size() << " rows without a handler:\n" << list;
  // The unnamed slots are handled whatever else is missing.
  for (uint32_t code : {0x12000au, 0x12000fu, 0x120011u})
    EXPECT_NE(CommandGroupTable[code >> 16].lpHandlers[code & 0xFFFF], nullptr) << std::hex << code;
}

}  // namespace
