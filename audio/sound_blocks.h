// Save-point blocks of the BGM (184 bytes: the two BGM records) and the sound effects (1204
// bytes: the pending pan, the four categories, the sixteen channels). One layout each serves
// writing and reading. A reader decodes into a local copy and checks it; with apply off it only
// checks, with apply on it restores onto a reset engine and reopens the sounds.
#pragma once

#include <cstddef>

#include "audio/sound_state.h"
#include "platform/byte_io.h"

constexpr size_t kBgmBlockBytes = 184;
constexpr size_t kSeBlockBytes = 1204;

template <class IO, class Rec>
void AdvBgmChannelLayout(IO& io, Rec& c) {
  io.Field(c.hSound);
  io.Field(c.dwFileId);
  io.Field(c.dwFlags);
  io.Field(c.nVolume);
  io.Field(c.reserved, sizeof c.reserved);
  io.Field(c.szName, sizeof c.szName);
  io.Field(c.params.dwLoopFlag);
  io.Field(c.params.nParam1);
  io.Field(c.params.nParam2);
  io.Field(c.params.nParam3);
  io.Field(c.nFadeDelta);
  io.Field(c.dwFadeTime);
  io.Field(c.dwFadeStart);
}

template <class IO, class Rec>
void AdvSeChannelLayout(IO& io, Rec& c) {
  io.Field(c.hSound);
  io.Field(c.dwFileId);
  io.Field(c.dwFlags);
  io.Field(c.nKind);
  io.Field(c.reserved, sizeof c.reserved);
  io.Field(c.nPan);
  io.Field(c.szName, sizeof c.szName);
}

template <class IO, class Rec>
void AdvSeCategoryLayout(IO& io, Rec& c) {
  io.Field(c.bInit);
  io.Field(c.bEnable);
  io.Field(c.nVolume);
  io.Field(c.szPrefix, sizeof c.szPrefix);
}

// The BGM block as records: Rec is BgmChannel or const BgmChannel.
template <class IO, class Rec>
void AdvBgmBlockLayout(IO& io, Rec (&rec)[kBgmChannelCount]) {
  for (Rec& c : rec) AdvBgmChannelLayout(io, c);
}

// The effect block's pieces in their order.
struct SeBlock {
  int32_t nSePendingPan;
  SeCategory categories[kSeCategoryCount];
  SeChannel channels[kSeChannelCount];
};

template <class IO, class Block>
void AdvSeBlockLayout(IO& io, Block& b) {
  io.Field(b.nSePendingPan);
  for (auto& c : b.categories) AdvSeCategoryLayout(io, c);
  for (auto& c : b.channels) AdvSeChannelLayout(io, c);
}

// Writers: zeros for a stopped BGM record, a running fade folded into its end volume; the
// effect records as they stand.
void AdvBgmBlockWrite(EngineContext* ctx, platform::ByteWriter& out);
void AdvSeBlockWrite(EngineContext* ctx, platform::ByteWriter& out);
// Readers: false (nothing applied) on a short block.
bool AdvBgmBlockRead(platform::ByteReader& in, EngineContext* ctx, bool apply);
bool AdvSeBlockRead(platform::ByteReader& in, EngineContext* ctx, bool apply);
