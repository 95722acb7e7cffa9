// Loading and freeing the script and the data lists. Empty until the loader is built: the
// engine's init and uninit call it in their order.
#include "engine/data/data_lists.h"

int AdvDataListsLoad(EngineContext* ctx, const char** error_text) {
  (void)ctx;
  *error_text = nullptr;
  return 1;
}

void AdvScriptImageFree(EngineContext* ctx) { (void)ctx; }

void AdvDataListsFree(EngineContext* ctx) { (void)ctx; }
