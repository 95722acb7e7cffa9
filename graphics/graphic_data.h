// graphic.dat: the named sprite records (global, outside the context).
#pragma once

struct EngineContext;

// Loads graphic.dat when present (its absence is no error).
void AdvGraphicDataLoad(EngineContext* ctx);

void AdvGraphicDataFree(EngineContext* ctx);
