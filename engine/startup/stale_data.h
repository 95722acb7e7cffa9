// Data made stale by a new script: system.dat keeps the stamp of the Script.src it was made
// for; when that differs from the current one, the player's system and save data go.
#pragma once

#include <cstdint>

enum class StampRead { kMissing, kOk, kTooShort };

// The stamp system.dat keeps (the word after its 2-byte version word). kMissing when there is
// no system.dat file (a folder of that name does not count).
StampRead AdvSystemStampRead(uint32_t* out);
// The build stamp of Script.src (the word at byte 4). 0 when it cannot be opened or is short.
// Reads <program folder>/data/Script.src directly until VEL's file layer opens it.
int AdvScriptStampRead(uint32_t* out);

// True for the files the engine itself writes into a save folder: config.dat, system.dat,
// access.dat, continue.dat, save_tmp.dat, save%03d.dat, hist%08x.dat and the .jpg images of the
// save slots (save%03d.jpg, continue.jpg, save_tmp.jpg). Exact, case-sensitive names.
bool AdvSaveFileIsEngineOwn(const char* name);
// Deletes the engine's own files from the save folder (nothing else: the installer ini may point
// the save folder anywhere). 1, or 0 when the folder cannot be listed or a file stays.
int AdvSaveFilesDelete();

// Compares the stamps and, when the data is stale, asks (or with "-DISWND" does not ask) and
// deletes. 1: go on; 0: start-up ends (declined, or the deletion failed after its box).
int AdvStaleDataCheck();
