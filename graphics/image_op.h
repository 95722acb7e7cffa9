// Image operations recorded in a layer's eight slots and applied to its pixels: at once when
// the command runs, and again after a restore, since pixels are not saved.
#pragma once

#include <cstdint>

struct EngineContext;
struct ImageOp;

// Slot kinds (the low bits of ImageOp::dwKind; kImageOpChildLink sits above them).
enum : uint32_t {
  kImageOpMixFile = 1,        // sp_mix_file_to_sprite
  kImageOpCopyLayer = 2,      // sp_bitblt
  kImageOpCopyFile = 3,       // sp_bitblt_file
  kImageOpMask = 4,           // sp_set_mask
  kImageOpBoxBlur = 5,        // sp_boxblur
  kImageOpChannel = 6,        // sp_channel_copy
  kImageOpDeleteNoAlpha = 7,  // sp_delete_no_alpha
  kImageOpStretch = 8,        // stretch_layer
  kImageOpDeleteNoAlpha255 = 9,
  kImageOpGaussianBlur = 10,  // sp_gaussianblur
  kImageOpAlphaCopy = 11,     // sp_alpha_copy
};

// The words a command stores in its slot (ImageOp words 1..9).
struct ImageOpWords {
  uint32_t dwSource;
  int32_t nDx, nDy, nSx, nSy, nW, nH;
  uint32_t dwChannel, dwSourceChannel;
};

// Zeroes the slot's name; a string-reference source copies its first 31 bytes into it, so a
// restore uses the name as it was when the command ran.
void AdvImageOpName(EngineContext* ctx, ImageOp* slot, uint32_t source);
// Fills slot 0..7 of layer 0..127 (checked by the caller): sets the layer's image-op flag,
// replaces the kind (a child link stays), stores the words, the name (captured for the file
// kinds 1, 3, 4; zero otherwise) and the next recording stamp.
void AdvImageOpRecord(EngineContext* ctx, int layer, int slot, uint32_t kind, const ImageOpWords& words);
// Applies slot 0..7 of layer 0..127 by its kind. 1 done (or nothing to do: a forced skip, an
// empty layer or source, kinds 0 and 12 and above); 0 failed (a file that cannot be loaded, a
// layer number out of range, a blur layer without a picture).
int AdvImageOpApply(EngineContext* ctx, int layer, int slot);
// After a restore: applies every recorded slot of the restored layers (bit n of restored[n / 64]
// = layer n; nullptr = every layer with a picture) in the order they were recorded (stamp, then
// layer, then slot), and lets the stamp counter go on from the largest restored stamp.
void AdvImageOpReplayAll(EngineContext* ctx, const uint64_t* restored);

// The applies by kind (slot of layer `layer`; each returns as AdvImageOpApply).
int AdvImageOpMixFile(EngineContext* ctx, int layer, int slot);
int AdvImageOpCopyLayer(EngineContext* ctx, int layer, int slot);
int AdvImageOpCopyFile(EngineContext* ctx, int layer, int slot);
int AdvImageOpMask(EngineContext* ctx, int layer, int slot);
int AdvBoxBlurRun(EngineContext* ctx, int layer, int slot);
int AdvImageOpChannel(EngineContext* ctx, int layer, int slot);
int AdvImageOpDeleteNoAlpha(EngineContext* ctx, int layer, int slot);
int AdvGaussianBlurRun(EngineContext* ctx, int layer, int slot);
int AdvAlphaCopyRun(EngineContext* ctx, int layer, int slot);
