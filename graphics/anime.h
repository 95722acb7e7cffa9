// The .ani program slots (global, outside the context).
#pragma once

struct EngineContext;

void AdvAnimeReleaseAll();
