// Data files the script opened.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct DataFileListState {};

// Creates the data file list; 0 on failure.
int AdvDataFileListInit(EngineContext* ctx);

// Frees every entry with its buffer and releases the list.
void AdvDataFileListRelease(EngineContext* ctx);
