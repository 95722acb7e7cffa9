// The root task: its data block holds the whole engine state.
#pragma once

// The start function VelRun calls first: creates the root task. 1, or 0 without a block.
int StartFunc();
void AdvRootTaskInit(void* block);
void AdvRootTaskFrame(void* block);
void AdvRootTaskUninit(void* block);
