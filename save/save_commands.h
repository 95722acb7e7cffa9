// Handlers of the save-point commands of group 0x0a. Arguments in pop order; see the
// catalogue rows.
#pragma once

struct EngineContext;

int AdvCmdSavePoint(EngineContext* ctx);
int AdvCmdSetLoadAfterProcess(EngineContext* ctx);
int AdvCmdSavePointClear(EngineContext* ctx);
int AdvCmdSavePointLock(EngineContext* ctx);

int AdvCmdSave(EngineContext* ctx);
int AdvCmdLoad(EngineContext* ctx);
int AdvCmdIsSave(EngineContext* ctx);
int AdvCmdGetNewSavefile(EngineContext* ctx);
int AdvCmdSystemDataSave(EngineContext* ctx);
int AdvCmdDeleteFile(EngineContext* ctx);
int AdvCmdMoveFile(EngineContext* ctx);
int AdvCmdCopyFile(EngineContext* ctx);
int AdvCmdSaveLock(EngineContext* ctx);
int AdvCmdIsSaveLock(EngineContext* ctx);
int AdvCmdIsPrevData(EngineContext* ctx);
