// Empty until this module is built: the engine's init and uninit call it in their order.
#include "engine/library/data_file_state.h"

int AdvDataFileListInit(EngineContext* ctx) { (void)ctx; return 1; }

void AdvDataFileListRelease(EngineContext* ctx) { (void)ctx; }
