// The dispatch tables of call_command and the registration table, both made from the command
// catalogue rows: a row's handler lands in its group's array at its slot.
#include <atomic>
#include <unordered_map>

#include "engine/engine_context.h"
#include "engine/script/command_catalog.h"
#include "engine/script/command_handlers.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>

namespace {

constexpr uint32_t kMaxSlots = 130;
static_assert([] {
  for (uint16_t n : command_catalog::kGroupSlotCounts)
    if (n > kMaxSlots) return false;
  return true;
}());

CommandHandler g_handlers[kCommandGroupCount][kMaxSlots];

// The rows of one group as {code, handler} pairs.
struct Row {
  uint32_t code;
  CommandHandler handler;
};

#define FLOW(code, name, shape, handler)
#define CMD(code, name, handler) Row{code, handler},
#define UNNAMED(code) Row{code, AdvCmdUnnamedSlot},
const Row kRows[] = {
#include "engine/script/commands/group_02.def"
#include "engine/script/commands/group_03.def"
#include "engine/script/commands/group_04.def"
#include "engine/script/commands/group_05.def"
#include "engine/script/commands/group_06.def"
#include "engine/script/commands/group_07.def"
#include "engine/script/commands/group_08.def"
#include "engine/script/commands/group_09.def"
#include "engine/script/commands/group_0a.def"
#include "engine/script/commands/group_0b.def"
#include "engine/script/commands/group_0c.def"
#include "engine/script/commands/group_0d.def"
#include "engine/script/commands/group_0e.def"
#include "engine/script/commands/group_0f.def"
#include "engine/script/commands/group_10.def"
#include "engine/script/commands/group_11.def"
#include "engine/script/commands/group_12.def"
#include "engine/script/commands/group_13.def"
#include "engine/script/commands/group_14.def"
#include "engine/script/commands/group_15.def"
#include "engine/script/commands/group_16.def"
#include "engine/script/commands/group_17.def"
};
#undef FLOW
#undef CMD
#undef UNNAMED

// Filled before main: dispatch never depends on the init order.
struct DispatchInit {
  DispatchInit() {
    for (const Row& row : kRows) {
      uint32_t g = row.code >> 16, slot = row.code & 0xFFFF;
      if (g < kCommandGroupCount && slot < command_catalog::kGroupSlotCounts[g]) g_handlers[g][slot] = row.handler;
    }
    for (uint32_t g = 2; g < static_cast<uint32_t>(kCommandGroupCount); ++g)
      CommandGroupTable[g] = CommandGroup{g_handlers[g], command_catalog::kGroupSlotCounts[g]};
  }
} g_dispatch_init;

std::unordered_map<uint32_t, CommandHandler>& Registry() {
  static std::unordered_map<uint32_t, CommandHandler> table;
  return table;
}

// The flow group runs inside the interpreter loop; its registration entries point here.
int FlowRunByInterpreter(EngineContext*) { return 1; }

// One bit per slot of every group: which unnamed codes were reported.
std::atomic<uint32_t> g_unnamed_logged[kCommandGroupCount][(kMaxSlots + 31) / 32];

}  // namespace

int AdvCmdUnnamedSlot(EngineContext* ctx) {
  const uint32_t code = ctx->script.runner.dwLastCode;
  const uint32_t group = code >> 16, slot = code & 0xFFFF;
  if (group >= static_cast<uint32_t>(kCommandGroupCount) || slot >= kMaxSlots) return 1;
  const uint32_t bit = 1u << (slot % 32);
  if ((g_unnamed_logged[group][slot / 32].fetch_or(bit, std::memory_order_relaxed) & bit) == 0)
    VelDebugPrintf(0, 0, "command 0x%06X has no definition; ignored", code);
  return 1;
}

// Defined here so that every program using the interpreter links the initialiser above.
CommandGroup CommandGroupTable[kCommandGroupCount];

void CommandTableAdd(uint32_t code, CommandHandler handler) {
  if (!Registry().emplace(code, handler).second) VelDebugPrintf(0, 0, "error command table add %08X", code);
}

void AdvCommandRegisterAll() {
  Registry().clear();
  for (const command_catalog::CommandInfo& c : command_catalog::GroupCommands(command_catalog::kFlowGroup))
    CommandTableAdd(c.dwCode, FlowRunByInterpreter);
  for (const Row& row : kRows)
    if (row.handler != nullptr) CommandTableAdd(row.code, row.handler);
}

// The number of registered commands (flow group included).
size_t AdvCommandTableSize() { return Registry().size(); }
