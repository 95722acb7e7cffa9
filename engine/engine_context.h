// The root task's data block and the engine context every command handler receives. Each
// region is its owner's struct; all are plain and trivially copyable, zero = initial state.
#pragma once

#include <cstdint>
#include <type_traits>

#include "audio/sound_state.h"
#include "engine/data/data_lists.h"
#include "engine/engine_words.h"
#include "engine/frame/wait_state.h"
#include "engine/library/data_file_state.h"
#include "engine/library/gesture_state.h"
#include "engine/script/call_stack_state.h"
#include "engine/script/script_state.h"
#include "engine/strings/string_variable_state.h"
#include "engine/system/system_data.h"
#include <vel/vel.h>
#include "graphics/action_state.h"
#include "graphics/face_state.h"
#include "graphics/layer_state.h"
#include "graphics/pixel_lock_state.h"
#include "graphics/screen_effect_state.h"
#include "save/save_context_state.h"
#include "text/button_state.h"
#include "text/history_state.h"
#include "text/message_window_state.h"
#include "text/name_box_state.h"
#include "text/select_state.h"
#include "text/tips_state.h"

constexpr int kAdvLayerCount = 128;
constexpr int kAdvFaceSlotCount = 8;

// What the debug views show: the variable memories and the X and T words.
struct DebugViewTable {
  void* lpUserMemory;
  void* lpTempMemory;
  void* lpSystemMemory;
  void* lpX;
  void* lpT;
};

struct EngineContext {
  VelHandle hRenderTarget;
  MessageWindow messageWindow;
  SaveContext saveContext;
  ButtonManager buttonManager;
  HistoryLog historyLog;
  WaitState waitState;
  SoundState soundState;
  SelectState selectState;
  LayerRecord layers[kAdvLayerCount];
  FaceSlot faceSlots[kAdvFaceSlotCount];
  DataListState dataLists;
  ScriptState script;  // operand stack, registers, memories, frame array, counts, runner
  DebugViewTable debugViews;
  CallStackState callStack;  // memory stack and its depth
  StringVariableBlock stringVariables;
  DataFileListState dataFiles;
  VelHandle hEngineList;  // sub-list 1 display queue, 2 call stack, 3 thread resume
  EngineWords words;
  ScreenEffectState screenEffect;
  ActionManager actions;
  ScriptThread scriptThread;
  PlayerName playerName;
  LayerRunState layerRun;
  ScriptMessageBlock messageBlock;
  TipsArea tips;
  GestureState gesture;
  PixelLockTable pixelLocks;
  ImageOpCounter imageOps;
};

struct RootTaskData {
  SystemSettings settings;
  uint32_t dwVoiceCheckEnable;
  EngineContext ctx;
  SystemFileRecords files;
};

static_assert(std::is_trivially_copyable_v<EngineContext>);
static_assert(std::is_trivially_copyable_v<RootTaskData>);
