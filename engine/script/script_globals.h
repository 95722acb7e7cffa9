// The interpreter's globals: why it runs now, and the asynchronous text line hook.
#pragma once

#include <atomic>
#include <cstdint>

struct EngineContext;

// 0 main pass, 1 script thread, 2 after a button reaction, 3 after a hotkey, 4 work process.
enum : uint32_t {
  kPassMain = 0,
  kPassThread = 1,
  kPassButton = 2,
  kPassHotkey = 3,
  kPassWork = 4,
};
extern std::atomic<uint32_t> ScriptPassId;

// While set, the script step only calls it (an asynchronous text line is being prepared).
using AsyncLineCallbackFunc = void (*)(EngineContext* ctx);
extern std::atomic<AsyncLineCallbackFunc> AsyncLineCallback;
