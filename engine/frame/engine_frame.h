// One engine frame: the fixed order of everything that happens in a frame, and the script
// step that decides which interpreter passes run.
#pragma once

struct EngineContext;

// One engine frame (main thread, inside VEL's frame loop).
void AdvEngineFrame(EngineContext* ctx);
// The script step: effects, the thread pass, a button or hotkey reaction, else the main pass
// and the message window update.
void AdvScriptFrame(EngineContext* ctx);
// 60 fps, or unlimited while anything of the skip state is set.
void AdvFrameRateUpdate(EngineContext* ctx);

// Test seam: the script step's reaction polls (thread pass, button frame, hotkey frame).
// nullptr entries use the owners' functions; tests point them at fakes.
struct ScriptFramePolls {
  int (*lpfnThreadPass)(EngineContext* ctx);
  int (*lpfnButtonFrame)(EngineContext* ctx);
  int (*lpfnHotkeyFrame)(EngineContext* ctx);
};
extern ScriptFramePolls ScriptFramePollOverride;
