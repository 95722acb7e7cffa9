// Empty until this module is built: the root task calls it in its order.
#include "engine/system/system_data.h"

int AdvSystemDataLoad(RootTaskData* d) { (void)d; return 1; }
int AdvSystemDataSave(RootTaskData* d) { (void)d; return 1; }
void AdvAccessDataLoad(RootTaskData* d) { (void)d; }
int AdvAccessDataSave(RootTaskData* d) { (void)d; return 1; }
void AdvSystemDataFree(RootTaskData* d) { (void)d; }
