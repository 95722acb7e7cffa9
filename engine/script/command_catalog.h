// The command catalogue: every script command of every group (code, name, handler), read from
// the X-macro rows in engine/script/commands/group_GG.def. Those rows are the single source for
// the dispatch tables, the trace names and the script assembler.
//
// The rows are
//   FLOW(code, name, shape, handler)  group 0x01 (the flow instructions)
//   CMD(code, name, handler)          groups 0x02-0x17
//   UNNAMED(code)                     an occupied slot that has no script name
// with handler nullptr while the command is not built. A dispatch table is made by defining the
// macros and including the group's file, e.g.
//   #define CMD(code, name, handler) [(code) & 0xFFFF] = handler,
// This lookup module does not reference the handlers (it only notes whether a row names one), so
// tools link it without the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct EngineContext;
// A script command handler: nonzero when it handled the command.
using CommandHandler = int (*)(EngineContext* ctx);

namespace command_catalog {

// Which operand words follow a flow instruction word.
enum class FlowShape : uint8_t {
  kNone,       // no operand
  kA,          // one decoded operand
  kAB,         // two decoded operands, the first also the destination
  kLabelCond,  // a raw label number, then a decoded condition
  kReg,        // one raw word; its low 16 bits name a register
  kCall,       // a raw command code and a raw result-register index
};

struct CommandInfo {
  uint32_t dwCode;
  const char* szName;  // nullptr for an occupied slot without a script name
  bool bBuilt;         // the row names a handler (an unnamed slot has one: it logs and ignores)
  FlowShape eShape;    // flow group only (kNone elsewhere)

  constexpr uint32_t Group() const { return dwCode >> 16; }
  constexpr uint32_t Slot() const { return dwCode & 0xFFFF; }
  constexpr bool BuiltIs() const { return bBuilt; }
};

inline constexpr uint32_t kFlowGroup = 0x01;
inline constexpr uint32_t kFirstGroup = 0x01;
inline constexpr uint32_t kLastGroup = 0x17;
inline constexpr uint32_t kCallCommandCode = 0x010017;

// Slots of each group's handler array (index = group; groups 0x00 and above 0x17 have none).
// The flow group's array has slots 0x00-0x21 with slot 0 empty.
inline constexpr uint16_t kGroupSlotCounts[kLastGroup + 1] = {
    0, 34, 64, 82, 20, 15, 11, 13, 45, 65, 41, 14, 3, 31, 26, 14, 6, 45, 129, 4, 12, 5, 3, 3};

// Slots no command occupies (outside slot 0 of the flow group).
inline constexpr uint32_t kEmptySlots[] = {0x030000, 0x030001, 0x03000a, 0x080002, 0x0a0012,
                                           0x0a0013, 0x0a0014, 0x110016, 0x120000};

// Number of slots of a group's handler array (0 for a group without one).
int GroupSlotCount(uint32_t group);
// The rows of a group in code order (empty for a group without commands).
std::span<const CommandInfo> GroupCommands(uint32_t group);
// A command or flow instruction by its script name; nullptr when there is none.
const CommandInfo* FindByName(std::string_view name);
// The row of a code; nullptr for an empty slot or a code outside every group.
const CommandInfo* FindByCode(uint32_t code);
// The script name of a code; nullptr when the slot is empty or has no name.
const char* NameOfCode(uint32_t code);
// Named commands of groups 0x02-0x17 (the flow instructions not counted).
size_t NamedCommandCount();
// Rows of groups 0x02-0x17 that name no handler yet, in code order (for "what is missing").
size_t UnbuiltCommands(const CommandInfo** out, size_t capacity);

}  // namespace command_catalog
