// Script.src and the data lists File.dat, Text.dat, Mem.dat, Point.dat.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct DataListState {};

// Loads the script and the four lists. 0 on failure with *error_text the log text
// ("script load error", "filelist load error", ...).
int AdvDataListsLoad(EngineContext* ctx, const char** error_text);

void AdvScriptImageFree(EngineContext* ctx);

// Frees the Point.dat, Mem.dat, File.dat and Text.dat buffers.
void AdvDataListsFree(EngineContext* ctx);

// Registers the data archives named by archive.dat (field: which column). 1 on success.
int AdvArchiveDataLoad(int field);
