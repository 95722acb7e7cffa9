// system.dat and access.dat: the settings block, the read marks and the access records kept in
// the root task's data.
// Plain data: zero is the initial state.
#pragma once

struct RootTaskData;

// The settings block stored in system.dat.
struct SystemSettings {};
// The access name list, the access table and the read-flag bitmap with their sizes.
struct SystemFileRecords {};

// Reads system.dat into d and applies its switches, or creates and writes the defaults.
// 0 only when even the defaults cannot be made (the game then ends).
int AdvSystemDataLoad(RootTaskData* d);
int AdvSystemDataSave(RootTaskData* d);
// Creates the access name list and fills it from access.dat.
void AdvAccessDataLoad(RootTaskData* d);
int AdvAccessDataSave(RootTaskData* d);
// Frees the read-flag bitmap, the access table and the access name list.
void AdvSystemDataFree(RootTaskData* d);
