// Access marks of the game's files: which the player has entered, and which are still new.
// A file is a File.dat id, or a string naming one (else a name kept in the access name list).
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/engine_words.h"
#include "engine/library/file_commands.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_variable_state.h"
#include "engine/system/system_data.h"
#include <vel/vel.h>

namespace {

// A file argument: an id (>= 0) or, for a string naming no File.dat entry, the name.
struct AccessTarget {
  int32_t nId = -1;
  bool bNone = false;  // 0x0FFFFFFF
  bool bBadId = false;
  char szName[kFileNameBytes + 1] = {};
};

AccessTarget TargetGet(EngineContext* ctx, uint32_t value) {
  AccessTarget t;
  if (value == kValueNone) {
    t.bNone = true;
  } else if (AdvStringRefIs(value)) {
    AdvFileNameGet(ctx, t.szName, value, 0);
    t.szName[kFileNameBytes] = 0;
    t.nId = AdvFileListFind(ctx, t.szName);
  } else if (value < AdvFileListCount(ctx)) {
    t.nId = static_cast<int32_t>(value);
  } else {
    t.bBadId = true;
  }
  return t;
}

// False after a level-0 line for an id the access table has no entry for.
bool TargetUsable(EngineContext* ctx, const AccessTarget& t, uint32_t value, const char* command) {
  if (!t.bNone && !t.bBadId) return true;
  VelDebugPrintf(0, 0, "[%u]%s : file id 0x%08X is not in the file list", string_args::Pc(ctx), command, value);
  return false;
}

}  // namespace

int AdvCmdEntryAccess(EngineContext* ctx) {
  const uint32_t value = string_args::Pop(ctx);
  const AccessTarget t = TargetGet(ctx, value);
  if (!TargetUsable(ctx, t, value, "entry_access")) return 1;
  if (t.nId >= 0) AdvAccessSet(t.nId);
  else AdvAccessNameEntry(t.szName);
  return 1;
}

int AdvCmdUpdateAccess(EngineContext* ctx) {
  const uint32_t value = string_args::Pop(ctx);
  const AccessTarget t = TargetGet(ctx, value);
  if (!TargetUsable(ctx, t, value, "update_access")) return 1;
  if (t.nId >= 0) {
    AdvAccessNewClear(t.nId);
    VelDebugPrintf(10, 0, "update_access %d", t.nId);
  } else if (AdvAccessNameFind(t.szName) != nullptr) {
    AdvAccessNameNewClear(t.szName);
    VelDebugPrintf(10, 0, "update_access '%s'", t.szName);
  } else {
    VelDebugPrintf(10, 0, "update_access entry not file '%s'", t.szName);
  }
  return 1;
}

int AdvCmdClearAccess(EngineContext* ctx) {
  const uint32_t value = string_args::Pop(ctx);
  const AccessTarget t = TargetGet(ctx, value);
  if (!TargetUsable(ctx, t, value, "clear_access")) return 1;
  if (t.nId >= 0) AdvAccessClear(t.nId);
  else AdvAccessNameFlagClear(t.szName);
  return 1;
}

int AdvCmdCheckAccess(EngineContext* ctx) {
  int32_t state = 0;
  for (int i = 0; i < 8; ++i) {
    const uint32_t value = string_args::Pop(ctx);
    const AccessTarget t = TargetGet(ctx, value);
    if (t.bNone) continue;  // an unused argument
    if (!TargetUsable(ctx, t, value, "check_access")) continue;
    if (t.nId >= 0) state |= AdvAccessGet(t.nId);
    else if (const uint8_t* rec = AdvAccessNameFind(t.szName)) state |= rec[kAccessNameBytes];
  }
  AdvResultSet(ctx, state);
  return 1;
}
