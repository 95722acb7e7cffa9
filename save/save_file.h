// Save files: the held snapshot written to a slot's file and read back, the load of a slot,
// and the slot names. Paths are CP932 in the engine's backslash form.
#pragma once

#include <cstdint>
#include <string>

struct EngineContext;

constexpr int32_t kSaveSlotCount = 1000;
constexpr int32_t kContinueSlot = -1;        // continue.dat, for the commands that accept it
constexpr int32_t kPreviousSnapshotSlot = 1000;

// "<folder>\save%03d.dat" for 0..999, "<folder>\continue.dat" for -1 when allow_continue;
// "" for any other slot.
std::string AdvSaveSlotPath(int32_t slot, bool allow_continue);

// Writes the held snapshot, with the thumbnail and save text of this moment, to path as a whole
// new file (the old one stays until the new one is on disk). 1 when the file is in place; 0
// after "save error [path]" (not created) or the full-disk box (not written).
int AdvSaveFileWrite(EngineContext* ctx, const char* path);

// Reads path whole into the spare buffer and checks it against the loaded script; only a good
// file becomes the snapshot buffer (dwLoadedSize = its size, dwCursor = 0). 1 when read; 0
// after "load error [path]" and the reason, with the snapshot buffer untouched.
int AdvSaveFileRead(EngineContext* ctx, const char* path);

// The load command: reads slot 0..999 (1000: the previous snapshot) and restores it; a file
// that fails restores the held save point instead. Then the loaded state is held again (unless
// locked), input is blocked for 100 ms and the load-after routine runs or the script yields.
// 1 when a file was loaded, 0 otherwise.
int AdvSaveLoad(EngineContext* ctx, int32_t slot);

// What every load does after its restore: SystemMemory[509] = history_no, action contexts 7 and
// 8 ended, the advance latch and text_w bytes cleared, the previous snapshot dropped, the loaded
// state held (taken again unless locked), input blocked for 100 ms, then the load-after routine
// (when load_after and one is set) or a yield.
void AdvLoadTailRun(EngineContext* ctx, int32_t history_no, bool load_after);
