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

// History saves.
int AdvCmdHistorySave(EngineContext* ctx);
// Pops the history number and sets the result to -1 when loaded, 0 when not. The handler itself
// returns 1 either way, so a script learns of a failed load from the result alone.
int AdvCmdHistoryLoad(EngineContext* ctx);
// Sets 1 when the path is within the length limit and the file opens for reading, else 0. The
// contents are not checked, so a file reported here can still be refused by AdvCmdHistoryLoad.
int AdvCmdIsHistorySave(EngineContext* ctx);
// Pops the history number first, then the variable index. An index out of range is logged and
// gives 0; a file that cannot be opened or is too short returns without setting a result.
int AdvCmdHistsaveGetUsermemory(EngineContext* ctx);

// Save information: what the next save points carry, and what a slot's file shows.
int AdvCmdSaveSetTitle(EngineContext* ctx);
int AdvCmdSaveSetThumbnailSize(EngineContext* ctx);
int AdvCmdSaveSetFontSize(EngineContext* ctx);
int AdvCmdSaveThumbnailMosaicSet(EngineContext* ctx);
int AdvCmdSaveSetTextRect(EngineContext* ctx);
int AdvCmdSaveSetText(EngineContext* ctx);
int AdvCmdThumbnailRenew(EngineContext* ctx);
int AdvCmdSaveSetFontType(EngineContext* ctx);
int AdvCmdSaveSetFontEffect(EngineContext* ctx);
int AdvCmdSaveSetFontColor(EngineContext* ctx);
int AdvCmdLoadThumbnail(EngineContext* ctx);
int AdvCmdSaveGetTime(EngineContext* ctx);
int AdvCmdThumbnailSet(EngineContext* ctx);
int AdvCmdSaveGetTitle(EngineContext* ctx);
int AdvCmdSaveGetDate(EngineContext* ctx);
int AdvCmdSaveGetUsermemory(EngineContext* ctx);
int AdvCmdSaveGetTimeText(EngineContext* ctx);
int AdvCmdSaveGetDateText(EngineContext* ctx);
int AdvCmdGetSaveText(EngineContext* ctx);
