// Snapshot blocks 13 (running screen effects) and 14 (raster fx slots). Each reader decodes
// and checks everything first; with apply it then starts the effects again from their
// arguments. false: refused (nothing applied).
#pragma once

#include "platform/byte_io.h"

struct EngineContext;

void AdvEffectSave(EngineContext* ctx, platform::ByteWriter& out);
bool AdvEffectLoad(platform::ByteReader& in, EngineContext* ctx, bool apply);
void AdvFxSave(EngineContext* ctx, platform::ByteWriter& out);
bool AdvFxLoad(platform::ByteReader& in, EngineContext* ctx, bool apply);
