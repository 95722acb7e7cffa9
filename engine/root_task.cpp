#include "engine/root_task.h"

#include "engine/engine_context.h"
#include "engine/engine_lifecycle.h"
#include "engine/startup/startup_globals.h"

int StartFunc() {
  void* block = nullptr;
  VelHandle task = VelTaskCreate(AdvRootTaskInit, AdvRootTaskUninit, sizeof(RootTaskData), &block, 1, 0, "StartFunc");
  if (block == nullptr) return 0;
  VelTaskSetTaskData(task);
  return 1;
}

void AdvRootTaskInit(void* block) {
  auto* d = static_cast<RootTaskData*>(block);
  bEngineReady = 0;
  AdvSystemFilesBind(&d->files);
  if (!AdvSystemDataLoad(d)) {
    VelEnd();
    return;
  }
  AdvAccessDataLoad(d);
  if (AdvEngineInit(&d->ctx) != 0) return;
  bEngineReady = 1;
  VelTaskChangeNext(AdvRootTaskFrame);
}

void AdvRootTaskFrame(void* block) {
  // A failed init never sets this function; the check keeps a late VelTaskChangeNext honest.
  if (!bEngineReady) return;
  AdvEngineFrame(&static_cast<RootTaskData*>(block)->ctx);
}

void AdvRootTaskUninit(void* block) {
  auto* d = static_cast<RootTaskData*>(block);
  if (bEngineReady) AdvLastProcessRun(&d->ctx);
  AdvEngineUninit(&d->ctx);
  // After a failed init the state is partial: writing it would replace good files.
  if (bEngineReady) {
    AdvSystemDataSave(d);
    AdvAccessDataSave(d);
  }
  AdvSystemDataFree(d);
  AdvSystemFilesBind(nullptr);
}
