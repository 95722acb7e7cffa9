// Group 0x12 library commands on files: data files, ini files, files and folders, access
// marks, and the posting-service commands this engine does not support.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

// Data files (data_file.cpp).
int AdvCmdOpenFile(EngineContext* ctx);
int AdvCmdReadFile(EngineContext* ctx);
int AdvCmdCloseFile(EngineContext* ctx);
int AdvCmdSetFilePointer(EngineContext* ctx);
int AdvCmdFileString(EngineContext* ctx);

// Ini files (ini_commands.cpp).
int AdvCmdGetPrivateProfileString(EngineContext* ctx);
int AdvCmdGetPrivateProfileInt(EngineContext* ctx);
int AdvCmdWritePrivateProfileString(EngineContext* ctx);
int AdvCmdWritePrivateProfileInt(EngineContext* ctx);

// Files and folders (file_commands.cpp).
int AdvCmdAppExec(EngineContext* ctx);
int AdvCmdFileExist(EngineContext* ctx);
int AdvCmdRemoveFile(EngineContext* ctx);
int AdvCmdRenameFile(EngineContext* ctx);
int AdvCmdTextFileSave(EngineContext* ctx);
int AdvCmdTruncateFile(EngineContext* ctx);
int AdvCmdAppendSetFile(EngineContext* ctx);
int AdvCmdAppendFile(EngineContext* ctx);
int AdvCmdDirExist(EngineContext* ctx);
int AdvCmdGetTempFolder(EngineContext* ctx);
int AdvCmdGetSaveFolder(EngineContext* ctx);
int AdvCmdGetExeFolder(EngineContext* ctx);
// The append file's path (CP932, empty until set); the engine resets it for tests.
extern char szAppendPath[260];

// Access marks (access_commands.cpp).
int AdvCmdEntryAccess(EngineContext* ctx);
int AdvCmdUpdateAccess(EngineContext* ctx);
int AdvCmdClearAccess(EngineContext* ctx);
int AdvCmdCheckAccess(EngineContext* ctx);

// The posting service (posting_commands.cpp): each logs "<name> : NOT SUPPORT" and fails.
int AdvCmdIsTweet(EngineContext* ctx);
int AdvCmdTwitter(EngineContext* ctx);
int AdvCmdResultTweet(EngineContext* ctx);
int AdvCmdGetTweetKey(EngineContext* ctx);
int AdvCmdSetTweetKey(EngineContext* ctx);
int AdvCmdTweetAuthorize(EngineContext* ctx);
