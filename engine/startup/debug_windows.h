// Debug windows of a debug run, switched by the DebugWindow section of "<program name>.ini".
#pragma once

// Creates each debug window whose key is missing or nonzero in ini_path (native).
void AdvDebugWindowsCreate(const char* ini_path_cp932);
