// The previous-snapshot compression and the history save (not built yet: no-ops).
#pragma once

struct EngineContext;

// Compresses the current snapshot into the previous-snapshot buffer.
void AdvSnapshotCompress(EngineContext* ctx);
// Writes the history save.
void AdvHistorySave(EngineContext* ctx);
