// The date, user-memory, search-path and run-mode commands of group 0x09.
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "text/system_misc.h"
#include <vel/vel.h>

int AdvCmdGetDate(EngineContext* ctx) {
  int32_t vars[3];
  for (int32_t& v : vars) v = AdvStackPop(ctx);
  VelLocalTime t{};
  VelGetLocalTime(&t);
  const int32_t values[3] = {t.nYear, t.nMonth, t.nDay};
  for (int i = 0; i < 3; ++i) AdvTempMemoryWrite(ctx, vars[i], values[i], "get_date");
  return 1;
}

int AdvCmdClearUsermemory(EngineContext* ctx) {
  std::memset(ctx->script.UserMemory, 0, sizeof ctx->script.UserMemory);
  return 1;
}

// A set archive.dat lacks would clear every archive and leave the loose folder only, so the
// field is looked for before anything is cleared.
int AdvCmdSetSystemPath(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  if (!AdvArchiveFieldExists(n)) {
    VelDebugPrintf(0, 0, "[%u]set_system_path %d : archive.dat has no set %d; the search paths stay",
                   ctx->script.runner.dwInstructionOffset, n, n);
    return 0;
  }
  VelSystemPathClear();
  VelDebugPrintf(10, 0, "set_system_path %d", n);
  return AdvArchiveDataLoad(n);
}

int AdvCmdGetDateCode(EngineContext* ctx) {
  VelLocalTime t{};
  VelGetLocalTime(&t);
  AdvResultSet(ctx, (t.nYear * 100 + t.nMonth) * 100 + t.nDay);
  return 1;
}

int AdvCmdGetTimeCode(EngineContext* ctx) {
  VelLocalTime t{};
  VelGetLocalTime(&t);
  AdvResultSet(ctx, ((t.nHour * 100 + t.nMinute) * 100 + t.nSecond) * 1000 + t.nMilliseconds);
  return 1;
}

int AdvCmdGetExeRunMode(EngineContext* ctx) {
  AdvResultSet(ctx, RunMode);
  VelDebugPrintf(10, 0, "get_exe_run_mode %d", RunMode);
  return 1;
}
