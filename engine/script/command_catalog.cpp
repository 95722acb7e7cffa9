/*
 * Turns the command rows of the group files into constant tables and answers lookups by code or
 * name from them. The rows are expanded through local FLOW, CMD and UNNAMED macros into one array
 * per group, and kGroups maps a group number to its array. Compile-time checks compare the arrays
 * with the slot counts and empty slots in the header, so a row that breaks the layout stops the
 * build. Lookups by code search the group's array directly, while lookups by name use a sorted
 * index built on first use. Returned pointers refer to the constant rows and stay valid for the
 * whole run.
 */
#include "engine/script/command_catalog.h"

#include <algorithm>
#include <array>
#include <vector>

namespace command_catalog {
namespace {

// A row names a handler unless its handler token is nullptr; the symbol itself is never touched,
// so this module links without the engine.
constexpr bool HandlerNamed(std::string_view token) { return token != "nullptr"; }

// The handler is turned into text without being expanded, so an unbuilt row must spell out nullptr
// itself; NULL, 0 or a macro standing for nullptr would count as built. The shape is pasted after
// k, so a row writes AB for kAB.
#define FLOW(code, name, shape, handler) CommandInfo{code, #name, HandlerNamed(#handler), FlowShape::k##shape},
#define CMD(code, name, handler) CommandInfo{code, #name, HandlerNamed(#handler), FlowShape::kNone},
// An unnamed slot has a handler all the same: it logs that the code has no definition.
#define UNNAMED(code) CommandInfo{code, nullptr, true, FlowShape::kNone},

// The group files have no include guard effect to rely on here: each is expanded in place with the
// macros above, so these arrays must stay between the definitions and the #undef lines.
constexpr CommandInfo kGroup01[] = {
#include "engine/script/commands/group_01.def"
};
constexpr CommandInfo kGroup02[] = {
#include "engine/script/commands/group_02.def"
};
constexpr CommandInfo kGroup03[] = {
#include "engine/script/commands/group_03.def"
};
constexpr CommandInfo kGroup04[] = {
#include "engine/script/commands/group_04.def"
};
constexpr CommandInfo kGroup05[] = {
#include "engine/script/commands/group_05.def"
};
constexpr CommandInfo kGroup06[] = {
#include "engine/script/commands/group_06.def"
};
constexpr CommandInfo kGroup07[] = {
#include "engine/script/commands/group_07.def"
};
constexpr CommandInfo kGroup08[] = {
#include "engine/script/commands/group_08.def"
};
constexpr CommandInfo kGroup09[] = {
#include "engine/script/commands/group_09.def"
};
constexpr CommandInfo kGroup0a[] = {
#include "engine/script/commands/group_0a.def"
};
constexpr CommandInfo kGroup0b[] = {
#include "engine/script/commands/group_0b.def"
};
constexpr CommandInfo kGroup0c[] = {
#include "engine/script/commands/group_0c.def"
};
constexpr CommandInfo kGroup0d[] = {
#include "engine/script/commands/group_0d.def"
};
constexpr CommandInfo kGroup0e[] = {
#include "engine/script/commands/group_0e.def"
};
constexpr CommandInfo kGroup0f[] = {
#include "engine/script/commands/group_0f.def"
};
constexpr CommandInfo kGroup10[] = {
#include "engine/script/commands/group_10.def"
};
constexpr CommandInfo kGroup11[] = {
#include "engine/script/commands/group_11.def"
};
constexpr CommandInfo kGroup12[] = {
#include "engine/script/commands/group_12.def"
};
constexpr CommandInfo kGroup13[] = {
#include "engine/script/commands/group_13.def"
};
constexpr CommandInfo kGroup14[] = {
#include "engine/script/commands/group_14.def"
};
constexpr CommandInfo kGroup15[] = {
#include "engine/script/commands/group_15.def"
};
constexpr CommandInfo kGroup16[] = {
#include "engine/script/commands/group_16.def"
};
constexpr CommandInfo kGroup17[] = {
#include "engine/script/commands/group_17.def"
};

#undef FLOW
#undef CMD
#undef UNNAMED

// The position is the group number, so the order matters and group 0 needs its empty span. Two
// arrays in each other's place would fail the group test in GroupTableValid.
constexpr std::array<std::span<const CommandInfo>, kLastGroup + 1> kGroups = {
    std::span<const CommandInfo>{}, kGroup01, kGroup02, kGroup03, kGroup04, kGroup05, kGroup06,
    kGroup07, kGroup08, kGroup09, kGroup0a, kGroup0b, kGroup0c, kGroup0d, kGroup0e, kGroup0f,
    kGroup10, kGroup11, kGroup12, kGroup13, kGroup14, kGroup15, kGroup16, kGroup17};

constexpr bool EmptySlotIs(uint32_t code) {
  // Slot 0 of the flow group, 0x010000, is empty too but is not listed in kEmptySlots, so it is
  // tested separately.
  if (code == (kFlowGroup << 16)) return true;
  for (uint32_t e : kEmptySlots)
    if (e == code) return true;
  return false;
}

// Every row belongs to its group, codes rise strictly (no duplicates), every row lies inside the
// group's slots and on no empty slot, and rows plus empty slots fill the group exactly.
constexpr bool GroupTableValid(uint32_t group) {
  std::span<const CommandInfo> rows = kGroups[group];
  uint32_t slots = kGroupSlotCounts[group];
  uint32_t empty = 0;
  for (uint32_t s = 0; s < slots; ++s)
    if (EmptySlotIs(group << 16 | s)) ++empty;
  // Group 0x03 has 82 slots, three of them empty, so it must have exactly 79 rows. A forgotten row
  // or an outdated slot count shows up here.
  if (rows.size() + empty != slots) return false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Group() != group || rows[i].Slot() >= slots || EmptySlotIs(rows[i].dwCode)) return false;
    // FindByCode does a binary search over these rows and depends on this order.
    if (i > 0 && rows[i].dwCode <= rows[i - 1].dwCode) return false;
    // Operand shapes belong to the flow group; a FLOW row with a shape in another group's file is
    // rejected.
    if (group != kFlowGroup && rows[i].eShape != FlowShape::kNone) return false;
  }
  return true;
}

constexpr bool AllGroupsValid() {
  for (uint32_t g = kFirstGroup; g <= kLastGroup; ++g)
    if (!GroupTableValid(g)) return false;
  return true;
}
// The list is split in two so that the message tells which half of the groups to look at.
static_assert(GroupTableValid(0x01) && GroupTableValid(0x02) && GroupTableValid(0x03) &&
              GroupTableValid(0x04) && GroupTableValid(0x05) && GroupTableValid(0x06) &&
              GroupTableValid(0x07) && GroupTableValid(0x08) && GroupTableValid(0x09) &&
              GroupTableValid(0x0a) && GroupTableValid(0x0b) && GroupTableValid(0x0c),
              "command rows disagree with the group slot table (0x01-0x0c)");
static_assert(GroupTableValid(0x0d) && GroupTableValid(0x0e) && GroupTableValid(0x0f) &&
              GroupTableValid(0x10) && GroupTableValid(0x11) && GroupTableValid(0x12) &&
              GroupTableValid(0x13) && GroupTableValid(0x14) && GroupTableValid(0x15) &&
              GroupTableValid(0x16) && GroupTableValid(0x17),
              "command rows disagree with the group slot table (0x0d-0x17)");
// Walks the range from kFirstGroup to kLastGroup, so a group added by raising kLastGroup is
// checked even if the two lists above were not extended.
static_assert(AllGroupsValid());
static_assert(std::size(kGroup01) == 33, "the flow group has 33 instructions");

// Starts at 0x02 to leave out the flow instructions, and skips unnamed slots because their szName
// is null.
constexpr size_t CountNamed() {
  size_t n = 0;
  for (uint32_t g = 0x02; g <= kLastGroup; ++g)
    for (const CommandInfo& c : kGroups[g])
      if (c.szName) ++n;
  return n;
}
// Worked out by the compiler, so NamedCommandCount walks no table at run time.
constexpr size_t kNamedCount = CountNamed();

// Holds pointers into the constant group arrays, so it copies no rows and the pointers cannot
// dangle. Unnamed rows are left out, since comparing them would make a string_view from a null
// pointer.
struct NameIndex {
  std::vector<const CommandInfo*> vRows;  // sorted by name
  NameIndex() {
    for (uint32_t g = kFirstGroup; g <= kLastGroup; ++g)
      for (const CommandInfo& c : kGroups[g])
        if (c.szName) vRows.push_back(&c);
    // Rows are gathered in code order and the sort is stable, so if two groups use the same name,
    // FindByName gives the one with the lower code.
    std::stable_sort(vRows.begin(), vRows.end(), [](const CommandInfo* a, const CommandInfo* b) {
      return std::string_view(a->szName) < std::string_view(b->szName);
    });
  }
};

const NameIndex& Names() {
  static const NameIndex index;  // built once, thread-safe
  return index;
}

}  // namespace

// The range test comes before the indexing, so a group above kLastGroup gives 0 instead of reading
// past the table. Group 0 gives 0 from the table itself.
int GroupSlotCount(uint32_t group) { return group <= kLastGroup ? kGroupSlotCounts[group] : 0; }

std::span<const CommandInfo> GroupCommands(uint32_t group) {
  return group <= kLastGroup ? kGroups[group] : std::span<const CommandInfo>{};
}

const CommandInfo* FindByName(std::string_view name) {
  const auto& rows = Names().vRows;
  auto it = std::lower_bound(rows.begin(), rows.end(), name,
                             [](const CommandInfo* c, std::string_view n) { return std::string_view(c->szName) < n; });
  // lower_bound stops at the first name that is not smaller, which may be a different one or the
  // end, so both are checked. The match is exact, including upper and lower case.
  return it != rows.end() && std::string_view((*it)->szName) == name ? *it : nullptr;
}

const CommandInfo* FindByCode(uint32_t code) {
  // The upper 16 bits select the group. An unknown group gives an empty span, and the search then
  // ends in nullptr.
  std::span<const CommandInfo> rows = GroupCommands(code >> 16);
  auto it = std::lower_bound(rows.begin(), rows.end(), code,
                             [](const CommandInfo& c, uint32_t v) { return c.dwCode < v; });
  // For the empty slot 0x030001 the search stops at 0x030002, the next row, and this comparison
  // turns it into nullptr.
  return it != rows.end() && it->dwCode == code ? &*it : nullptr;
}

const char* NameOfCode(uint32_t code) {
  const CommandInfo* c = FindByCode(code);
  return c ? c->szName : nullptr;
}

size_t NamedCommandCount() { return kNamedCount; }

// Returns the full number even when it exceeds capacity: with 5 such rows and room for 3, three
// are written and 5 is returned. Passing null for out just counts, so a caller can size its array
// first.
size_t UnbuiltCommands(const CommandInfo** out, size_t capacity) {
  size_t n = 0;
  for (uint32_t g = 0x02; g <= kLastGroup; ++g)
    for (const CommandInfo& c : kGroups[g])
      if (!c.bBuilt) {
        if (out && n < capacity) out[n] = &c;
        ++n;
      }
  return n;
}

}  // namespace command_catalog
