// The command catalogue: per-group counts against the slot table, unique codes and names, the
// lookups the assembler relies on, and the dispatch tables made from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/script/command_catalog.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"

namespace cc = command_catalog;

namespace {

// Checks the command rows against three other views of them: the slot counts, the lookups by code
// and name, and the handler tables. A code holds its group in the upper 16 bits and its slot in
// the lower 16, and the tests split and rebuild codes that way. EmptyIn counts the listed empty
// slots of one group, which the first test adds to the group's rows to reach its slot count. The
// last test walks the slots and compares its own totals with what the catalogue and the
// registration report.
size_t EmptyIn(uint32_t group) {
  size_t n = 0;
  for (uint32_t e : cc::kEmptySlots)
    if (e >> 16 == group) ++n;
  return n;
}

}  // namespace

TEST(CommandCatalog, EveryGroupFillsItsSlotsExceptTheEmptyOnes) {
  // Group 1 is checked apart from the loop: it has one slot more than rows, and the next test
  // finds no row at 0x010000, its slot 0.
  EXPECT_EQ(cc::GroupCommands(0x01).size(), 33u);
  EXPECT_EQ(cc::GroupSlotCount(0x01), 34);
  for (uint32_t g = 0x02; g <= cc::kLastGroup; ++g) {
    SCOPED_TRACE(g);
    // Together with the slot limit below and the unique codes in the next test, this leaves no
    // slot that is neither filled nor listed as empty.
    EXPECT_EQ(cc::GroupCommands(g).size() + EmptyIn(g), static_cast<size_t>(cc::GroupSlotCount(g)));
    for (const cc::CommandInfo& c : cc::GroupCommands(g)) EXPECT_LT(c.Slot(), static_cast<uint32_t>(cc::GroupSlotCount(g)));
  }
  // Group numbers outside the catalogue answer with no slots and no rows.
  EXPECT_EQ(cc::GroupSlotCount(0x00), 0);
  EXPECT_EQ(cc::GroupSlotCount(0x18), 0);
  EXPECT_TRUE(cc::GroupCommands(0x18).empty());
  // A few counts of the slot table, checked by hand.
  EXPECT_EQ(cc::GroupSlotCount(0x03), 82);
  EXPECT_EQ(cc::GroupSlotCount(0x12), 129);
  EXPECT_EQ(cc::GroupCommands(0x0a).size(), 38u);
}

TEST(CommandCatalog, CodesAndNamesAreUniqueAndLookupsAgree) {
  std::set<uint32_t> codes;
  std::set<std::string> names;
  size_t named = 0, unnamed = 0;
  for (uint32_t g = cc::kFirstGroup; g <= cc::kLastGroup; ++g) {
    for (const cc::CommandInfo& c : cc::GroupCommands(g)) {
      // insert reports false in second for a value already in the set, which is how a duplicate
      // shows.
      EXPECT_TRUE(codes.insert(c.dwCode).second) << std::hex << c.dwCode;
      // Compares addresses, so the lookup has to return this very row and not an equal one
      // elsewhere.
      EXPECT_EQ(cc::FindByCode(c.dwCode), &c);
      if (!c.szName) {
        ++unnamed;
        EXPECT_EQ(cc::NameOfCode(c.dwCode), nullptr);
        // An unnamed row is found by its code only; the name checks below would build a string
        // from a null pointer.
        continue;
      }
      // Flow rows stay out of this total, to match NamedCommandCount, but their names must still
      // differ from all the others.
      if (g != cc::kFlowGroup) ++named;
      EXPECT_TRUE(names.insert(c.szName).second) << c.szName;
      EXPECT_EQ(cc::FindByName(c.szName), &c) << c.szName;
      EXPECT_STREQ(cc::NameOfCode(c.dwCode), c.szName);
    }
  }
  EXPECT_EQ(named, cc::NamedCommandCount());
  // A lower bound lets named rows be added, while the number of unnamed ones is fixed.
  EXPECT_GE(named, 639u);
  EXPECT_EQ(unnamed, 3u);
  for (uint32_t e : cc::kEmptySlots) EXPECT_EQ(cc::FindByCode(e), nullptr) << std::hex << e;
  EXPECT_EQ(cc::FindByCode(0x010000), nullptr);
  EXPECT_EQ(cc::FindByCode(0x180000), nullptr);
  EXPECT_EQ(cc::FindByName("no_such_command"), nullptr);
}

TEST(CommandCatalog, KnownRowsAndFlowShapes) {
  struct Row { const char* name; uint32_t code; };
  // Each code can be read by hand: 0x030004 is slot 4 of group 3.
  const Row rows[] = {{"mov", 0x010001},        {"call_command", 0x010017}, {"frame_leave", 0x010021},
                      {"text", 0x020002},       {"sp_set_pos", 0x030004},   {"get_bgm_status", 0x040010},
                      {"set_access_all", 0x0f0003}, {"action_ease_alpha", 0x11002c}, {"favgetmem", 0x120049},
                      {"get_message_param", 0x170002}};
  for (const Row& r : rows) {
    const cc::CommandInfo* c = cc::FindByName(r.name);
    ASSERT_NE(c, nullptr) << r.name;
    EXPECT_EQ(c->dwCode, r.code) << r.name;
  }
  EXPECT_EQ(cc::FindByName("mov")->eShape, cc::FlowShape::kAB);
  EXPECT_EQ(cc::FindByName("if_not_goto")->eShape, cc::FlowShape::kLabelCond);
  EXPECT_EQ(cc::FindByName("lnot")->eShape, cc::FlowShape::kReg);
  EXPECT_EQ(cc::FindByName("call_command")->eShape, cc::FlowShape::kCall);
  EXPECT_EQ(cc::FindByName("ret")->eShape, cc::FlowShape::kNone);
  EXPECT_EQ(cc::FindByName("push")->eShape, cc::FlowShape::kA);
}

// The dispatch arrays and the registration table are made from the rows: a slot has a handler
// exactly when its row names one, and what the catalogue lists as unbuilt is what dispatch
// cannot reach.
TEST(CommandCatalog, DispatchHasAHandlerExactlyWhereARowNamesOne) {
  size_t built = 0, rows = 0;
  for (uint32_t g = 0x02; g <= cc::kLastGroup; ++g) {
    SCOPED_TRACE(g);
    const CommandGroup& table = CommandGroupTable[g];
    // These two stop the test on failure, because the loop below indexes the array up to dwSlots.
    ASSERT_NE(table.lpHandlers, nullptr);
    ASSERT_EQ(table.dwSlots, static_cast<uint32_t>(cc::GroupSlotCount(g)));
    for (uint32_t slot = 0; slot < table.dwSlots; ++slot) {
      // Rebuilds the code from its parts: group 0x12 and slot 0x49 give 0x120049. An empty slot
      // yields no row and so must have no handler either.
      const cc::CommandInfo* row = cc::FindByCode(g << 16 | slot);
      const bool named = row != nullptr && row->BuiltIs();
      EXPECT_EQ(table.lpHandlers[slot] != nullptr, named) << std::hex << (g << 16 | slot);
      // Each bool adds 0 or 1: rows counts the slots that have a row, built those whose row names
      // a handler.
      rows += row != nullptr;
      built += named;
    }
  }
  // Called without a buffer, for the count alone.
  EXPECT_EQ(cc::UnbuiltCommands(nullptr, 0), rows - built);
  AdvCommandRegisterAll();
  // The loop above starts at group 2, so the flow group's rows are added here; all of them are
  // registered.
  EXPECT_EQ(AdvCommandTableSize(), cc::GroupCommands(cc::kFlowGroup).size() + built);
  EXPECT_NE(CommandGroupTable[0x0f].lpHandlers[0x0003], nullptr);  // set_access_all
  EXPECT_EQ(CommandGroupTable[0x12].lpHandlers[0x0000], nullptr);  // an empty slot
}
