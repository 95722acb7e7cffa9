// The per-frame tick of the .ani programs.
#pragma once

struct EngineContext;

// Runs the .ani programs and their sub-programs for this frame (SkipFlags read once).
void AdvAnimeFrame(EngineContext* ctx);
