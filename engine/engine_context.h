// The engine context every command handler receives. (Interim: the regions built so far.)
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/data/data_lists.h"
#include "engine/engine_words.h"
#include "engine/script/call_stack_state.h"
#include "engine/script/script_state.h"
#include "engine/strings/string_variable_state.h"
#include "engine/vel/vel.h"

struct EngineContext {
  VelHandle hRenderTarget;
  DataListState dataLists;
  ScriptState script;
  CallStackState callStack;
  VelHandle hEngineList;  // sub-list 1 display queue, 2 call stack, 3 thread resume
  EngineWords words;
  ScriptThread scriptThread;
  ScriptMessageBlock messageBlock;
  StringVariableBlock stringVariables;
};

static_assert(std::is_trivially_copyable_v<EngineContext>);
