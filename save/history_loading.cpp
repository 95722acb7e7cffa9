/*
 * Holds the flag that AdvHistoryLoad raises just around its AdvSavePointRestore call.
 */
#include "save/history_loading.h"

uint32_t bHistoryLoading;
