// Choices: what other modules call, and the message-window seams the choices and buttons use.
#pragma once

#include <cstdint>

struct EngineContext;
struct SelectState;
namespace platform {
class ByteWriter;
class ByteReader;
}  // namespace platform

// bShow = show; recolours the built choices (0: colour 0; else normal, or half alpha when
// disabled).
void SelectVisibleSet(SelectState* s, int show);
// Releases the choice sprites and zeroes the record.
void AdvSelectReset(EngineContext* ctx);
// The choice snapshot block: seven words.
void AdvSelectStateSave(EngineContext* ctx, platform::ByteWriter& w);
int AdvSelectStateLoad(EngineContext* ctx, platform::ByteReader& r);

// ---- the message window and the save points (text/select_window.cpp) ----
// Shows or hides the message window.
void AdvSelectWindowShow(EngineContext* ctx, int show);
// The window's button group (0..15), 0xFFFF for none.
int AdvButtonWindowGroup(EngineContext* ctx);
// Takes a save point at pc (nothing while save points are locked).
void AdvSelectSavePointTake(EngineContext* ctx, uint32_t offset);
// Rewinds to the held save point: 1, or 0 when none is held (nothing restored).
int AdvSelectSavePointRewind(EngineContext* ctx);
// The save mark the history-skip cancel line names.
uint32_t AdvSelectSaveMarkGet(EngineContext* ctx);
