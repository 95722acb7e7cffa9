// Helpers shared by the sprite commands: argument checks, standing positions, the layer clear
// before a placement, and what a placement takes from a new sprite's description.
#pragma once

#include <cstdint>

#include <vel/vel.h>

#include "engine/data/data_lists.h"
#include "graphics/graphic_data.h"

struct EngineContext;
struct GraphObject;
struct LayerRecord;

constexpr uint32_t kSpriteNoFile = 0x0FFFFFFF;  // a file argument naming no picture
constexpr int kSpriteSlotCount = 8;             // ImageOp slots and face slots
constexpr int kSpriteFilterCount = 15;

// The VEL sprite option of each filter number (set_filter, and a restore's filters).
extern const int32_t SpriteOptionTable[kSpriteFilterCount];

// Logs "graph error : 範囲外の値を指定しています。no = %d" with the value (level 0).
void AdvSpriteRangeError(int32_t value);
// True for 0..127; otherwise the range line.
bool AdvSpriteLayerOk(int32_t layer);
// True for lo..hi; otherwise the range line with the value.
bool AdvSpriteRangeOk(int32_t value, int32_t lo, int32_t hi);

// A word of a sprite description read as a float.
float AdvSpriteInfoFloat(const VelSpriteInfo& info, int word);
// Float to int by truncation, clamped to the int range (NaN gives 0).
int32_t AdvSpriteTrunc(float f);

// Standing positions (fine or coarse grid by bFinePosGrid) for a picture w wide or h high.
int32_t AdvSpriteStandX(int32_t slot, int32_t w);
// Vertical modes 0..2; another mode gives 0 and a level-0 line.
int32_t AdvSpriteStandY(int32_t mode, int32_t h);

// Step 1 of a placement: an emptied object kept by sp_copy_image goes at once (the kept old
// picture stays for the transition); otherwise a picture on the layer is released at the run.
void AdvSpriteLayerClear(EngineContext* ctx, LayerRecord* rec);
// The file's name (marked as accessed) into a 33-byte buffer.
void AdvSpriteFileName(EngineContext* ctx, uint32_t file, char name[kFileNameBytes + 1]);
// Looks the name up in graphic.dat: found, name becomes the record's file and *priority gains
// its steps; not found, *rec is all zero.
void AdvSpriteGraphicLookUp(char name[kFileNameBytes + 1], GraphicRecord* rec, int32_t* priority);
// Base rotation (truncated and float), scale and colour from the new sprite's description, or
// scale and colour from the record when its flags give them.
void AdvSpriteBaseFromInfo(GraphObject* obj, const VelSpriteInfo& info, const GraphicRecord& rec);
// dwImageRef = file; a string reference also keeps the name in szName.
void AdvSpriteImageRefSet(GraphObject* obj, uint32_t file, const char* name);
