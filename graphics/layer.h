// Layer release, transitions, faces and priorities. Main thread only.
#pragma once

#include <cstdint>

#include <vel/core.h>

#include "graphics/layer_state.h"

struct EngineContext;

constexpr int kLayerCount = 128;
constexpr int kLayerFollowCount = 64;  // only layers 0..63 move their children
constexpr int32_t kLayerPriorityTop = 4999;
constexpr int32_t kPriorityStep = 134;

// Releases everything now: fx slot, object and sprite, a kept old sprite, the transition
// handle (and the old sprite VEL owns), the text list; zeroes and rebinds the record.
void AdvLayerRelease(EngineContext* ctx, LayerRecord* rec);
// As AdvLayerRelease, but the pictures on screen (the object's sprite and a kept old one) stay
// until the next run. Waits for an sp_load picture first. 1.
int AdvLayerReleaseWait(EngineContext* ctx, LayerRecord* rec);
// Stops a queued or running transition; a removal ends by releasing the layer unless the
// layer has a picture again. 1, or 0 when VEL refuses.
int AdvLayerTransitionCancel(EngineContext* ctx, LayerRecord* rec);
// The record's transition handle, made when it has none (0 when that fails).
VelHandle AdvLayerTransitionHandle(LayerRecord* rec);
// The layer number of a record of ctx->layers, or -1.
int AdvLayerIndexOf(const EngineContext* ctx, const LayerRecord* rec);
void AdvLayerTextClear(LayerRecord* rec);
void AdvLayerTextBind(EngineContext* ctx, LayerRecord* rec);
// Shows or hides every face slot's picture and its pending old picture.
void AdvFaceSlotShow(EngineContext* ctx, int show);

// Sprite priority of a layer picture: base + 4999 - layer (a graphic.dat step adds 134 each).
int32_t AdvLayerPriorityGet(const EngineContext* ctx, int layer);
// A face slot's picture: the layer's priority plus the slot's stored offset.
int32_t AdvFacePriorityGet(const EngineContext* ctx, int slot);

// Completes an sp_load picture still loading for the layer (up to 3000 one-millisecond
// sleeps). The sp_load attach fills it; until then there is nothing to wait for.
void AdvSpriteLoadWait(EngineContext* ctx, int layer);
