// Handlers of the call-stack, script-thread, message, memory-stack and work-process commands
// (groups 0x09, 0x12, 0x15 and 0x17). Arguments in pop order; see the catalogue rows.
#pragma once

struct EngineContext;

// Group 0x09: memory stack and call stack.
int AdvCmdPushMemoryStack(EngineContext* ctx);
int AdvCmdPopMemoryStack(EngineContext* ctx);
int AdvCmdLpush(EngineContext* ctx);
int AdvCmdLpop(EngineContext* ctx);
int AdvCmdLsize(EngineContext* ctx);

// Group 0x12: last process, work process, thread entry.
int AdvCmdSetLastProcess(EngineContext* ctx);
int AdvCmdWorkProcessBegin(EngineContext* ctx);
int AdvCmdWorkProcessEnd(EngineContext* ctx);
int AdvCmdSetThreadEntry(EngineContext* ctx);

// Group 0x15: the script thread.
int AdvCmdCreateThread(EngineContext* ctx);
int AdvCmdExitThread(EngineContext* ctx);
int AdvCmdEnableThread(EngineContext* ctx);
int AdvCmdGetThread(EngineContext* ctx);
int AdvCmdGetScriptThreadId(EngineContext* ctx);

// Group 0x17: script messages.
int AdvCmdCreateMessage(EngineContext* ctx);
int AdvCmdGetMessage(EngineContext* ctx);
int AdvCmdGetMessageParam(EngineContext* ctx);
