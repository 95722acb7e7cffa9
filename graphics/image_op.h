// Image operations recorded in a layer's slots. Only the recording side is built: applying a
// slot changes no pixels yet.
#pragma once

#include <cstdint>

struct EngineContext;
struct ImageOp;

// Zeroes the slot's name; a string-reference source copies its first 31 bytes into it, so a
// restore uses the name as it was when the command ran.
void AdvImageOpName(EngineContext* ctx, ImageOp* slot, uint32_t source);
// Applies slot 0..7 of the layer. 1 (the pixel work is not built: logged once at level 16).
int AdvImageOpApply(EngineContext* ctx, int layer, int slot);
