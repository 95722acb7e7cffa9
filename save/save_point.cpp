// Take, check, restore and rewind of the held save point. The snapshot is the fixed header
// with the thumbnail, then the 21 blocks of snapshot_blocks.cpp; there is no magic, version or
// checksum, so every value a restore will address memory with is checked first.
#include "save/save_point.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>
#include "save/save_context_state.h"
#include "save/snapshot_blocks.h"

namespace {

// Milliseconds for which AdvSavePointRewind keeps buttons invalid, counted from the time of the
// rewind.
constexpr uint32_t kRewindInputBlockMs = 100;

// The stored form takes 0x1024 bytes: two words, 4096 bytes of text and seven more words, 8 + 4096
// + 28 = 4132. That equals kSnapshotHeaderBytes, where the thumbnail begins.
struct SnapshotHeader {
  uint32_t dwLock;  // 0 when taken; save_lock rewrites it in a file
  uint32_t dwTitleTextId;
  char szSaveText[kSaveTextBytes];
  uint32_t bMosaic;
  uint32_t dwSavePointPc;
  uint32_t dwLoadAfterOffset;
  int32_t nThumbWidth;
  int32_t nThumbHeight;
  uint32_t dwThumbBytes;
  uint32_t bScreenCapture;
};

// HeaderWrite lists the same fields separately, so both must keep one order; a field added to one
// alone shifts everything read after it.
template <class Ar>
void SnapshotHeaderLayout(Ar& ar, SnapshotHeader& h) {
  ar.Field(h.dwLock);
  ar.Field(h.dwTitleTextId);
  ar.Field(h.szSaveText, sizeof h.szSaveText);
  ar.Field(h.bMosaic);
  ar.Field(h.dwSavePointPc);
  ar.Field(h.dwLoadAfterOffset);
  ar.Field(h.nThumbWidth);
  ar.Field(h.nThumbHeight);
  ar.Field(h.dwThumbBytes);
  ar.Field(h.bScreenCapture);
}

void ThumbnailCapture(EngineContext* ctx, uint8_t* dst) {
  SaveContext& s = ctx->saveContext;
  if (SaveThumbnailMosaicIs(ctx))
    VelThumbnailCreateMosaic(dst, s.dwThumbBytes, s.nThumbWidth, s.nThumbHeight, kThumbnailMosaicBlock);
  else
    VelThumbnailCreate(dst, s.dwThumbBytes, s.nThumbWidth, s.nThumbHeight);
}

// pc is passed in rather than taken from dwSavePointPc, which AdvSavePointTake updates only once
// the whole snapshot has fitted.
void HeaderWrite(EngineContext* ctx, SnapshotOut& out, uint32_t pc) {
  SaveContext& s = ctx->saveContext;
  out.Begin(0, "header");
  out.Field(uint32_t{0});
  out.Field(s.dwTitleTextId);
  out.Field(s.szSaveText, sizeof s.szSaveText);
  out.Field(s.bMosaic);
  out.Field(pc);
  out.Field(s.dwLoadAfterOffset);
  out.Field(s.nThumbWidth);
  out.Field(s.nThumbHeight);
  out.Field(s.dwThumbBytes);
  out.Field(s.bScreenCapture);
  out.Begin(0, "thumbnail");
  // Reserving the room in the output lets a capture write straight into the snapshot.
  uint8_t* pixels = out.Reserve(s.dwThumbBytes);
  if (pixels == nullptr || s.dwThumbBytes == 0) return;
  // Anything but 1 stores the pixels already in lpThumbPixels, such as the picture load_thumbnail
  // put there.
  if (s.bScreenCapture == 1)
    ThumbnailCapture(ctx, pixels);
  else
    std::memcpy(pixels, s.lpThumbPixels, s.dwThumbBytes);
}

// Header and thumbnail. Applying grows the thumbnail buffer when the snapshot's is larger.
void HeaderRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  in.Begin(0, "header");
  SnapshotHeader h;
  SnapshotHeaderLayout(in, h);
  if (!in.Ok()) return;
  // Field positions for error messages, kept by hand: pc follows two words, the text and bMosaic,
  // 4 + 4 + 4096 + 4 = 0x100C. A change of layout must be repeated here.
  constexpr size_t kPcAt = 0x100C, kLoadAfterAt = 0x1010, kSizeAt = 0x1014, kBytesAt = 0x101C;
  in.Require(AdvSnapshotPcValid(ctx, h.dwSavePointPc), kPcAt, "save point pc %u outside the code", h.dwSavePointPc);
  if (h.dwLoadAfterOffset != kLoadAfterNone)
    in.Require(AdvSnapshotCodeOffsetValid(ctx, h.dwLoadAfterOffset), kLoadAfterAt,
               "load-after offset %u outside the code", h.dwLoadAfterOffset);
  in.Require(h.nThumbWidth >= 0 && h.nThumbHeight >= 0, kSizeAt, "thumbnail size %d x %d", h.nThumbWidth,
             h.nThumbHeight);
  // Computed in 64 bits because a product can pass 32: 65536 x 65536 x 4 would wrap to 0 and match
  // a byte count of 0.
  const uint64_t expect = static_cast<uint64_t>(static_cast<uint32_t>(h.nThumbWidth)) *
                          static_cast<uint32_t>(h.nThumbHeight) * 4u;
  in.Require(expect == h.dwThumbBytes, kBytesAt, "thumbnail bytes %u for %d x %d", h.dwThumbBytes, h.nThumbWidth,
             h.nThumbHeight);
  in.Begin(0, "thumbnail");
  const uint8_t* pixels = in.Take(h.dwThumbBytes);
  // The check pass stops here; a restore goes on only with a header and thumbnail that held, so a
  // refused one leaves the context unwritten.
  if (!apply || !in.Ok()) return;

  SaveContext& s = ctx->saveContext;
  s.dwTitleTextId = h.dwTitleTextId;
  // The stored text may fill its field without a NUL, so the last byte is forced to 0.
  h.szSaveText[kSaveTextBytes - 1] = 0;
  std::memcpy(s.szSaveText, h.szSaveText, sizeof s.szSaveText);
  s.bMosaic = h.bMosaic;
  s.dwSavePointPc = h.dwSavePointPc;
  s.dwLoadAfterOffset = h.dwLoadAfterOffset;
  s.bScreenCapture = h.bScreenCapture;
  if (AdvSaveThumbnailSizeSet(ctx, h.nThumbWidth, h.nThumbHeight)) {
    if (h.dwThumbBytes) std::memcpy(s.lpThumbPixels, pixels, h.dwThumbBytes);
  } else {
    // The thumbnail is the one thing a restore can go without.
    VelErrorLogPrintf("[%d]memory allocate error thumbnail", static_cast<int>(h.dwSavePointPc));
  }
}

// Header and blocks in order, ending exactly at the snapshot's end.
bool SnapshotRun(SnapshotIn& in, EngineContext* ctx, bool apply) {
  // A restoring run writes each block before the next is examined, so a refusal midway would leave
  // old and new state mixed. AdvSavePointLoad therefore runs the check pass over the whole
  // snapshot first.
  HeaderRead(in, ctx, apply);
  for (const SnapshotBlock& b : kSnapshotBlocks) {
    if (!in.Ok()) return false;
    in.Begin(b.nNumber, b.szName);
    b.read(in, ctx, apply);
  }
  if (!in.Ok()) return false;
  // One past the last block number, so leftover bytes are reported as the end and not as the call
  // stack's.
  in.Begin(22, "end");
  return in.Require(in.Remaining() == 0, in.Pos(), "%zu bytes after the last block", in.Remaining());
}

void LoadErrorLog(const SnapshotError& e) {
  VelDebugPrintf(0, 0, "load error");
  VelDebugPrintf(0, 0, "snapshot block %d (%s) at offset %zu: %s", e.nBlock, e.szBlock ? e.szBlock : "?", e.nOffset,
                 e.szWhat);
}

}  // namespace

int AdvSavePointTake(EngineContext* ctx, uint32_t pc) {
  SaveContext& s = ctx->saveContext;
  if (s.lpSnapshot == nullptr || s.lpSpare == nullptr) return 0;
  SnapshotOut out(s.lpSpare, kSnapshotBufferBytes);
  HeaderWrite(ctx, out, pc);
  for (const SnapshotBlock& b : kSnapshotBlocks) {
    if (!out.Ok()) break;
    out.Begin(b.nNumber, b.szName);
    b.write(ctx, out);
  }
  if (!out.Ok()) {
    VelDebugPrintf(0, 0, "save buffer over [block %d %s]", out.FailedBlock(), out.FailedName());
    return 0;
  }
  // Exchanging the pointers makes the new snapshot the held one without a copy. The old buffer is
  // overwritten by the next take, so a saved copy of lpSnapshot does not stay good across takes.
  uint8_t* held = s.lpSnapshot;
  s.lpSnapshot = s.lpSpare;
  s.lpSpare = held;
  s.dwCursor = static_cast<uint32_t>(out.Pos());
  s.dwSavePointPc = pc;
  s.bSavePointHeld = 1;
  // The capture went into the snapshot only; lpThumbPixels receives it after the swap, so a failed
  // take leaves the old picture.
  if (s.bScreenCapture == 1 && s.dwThumbBytes)
    std::memcpy(s.lpThumbPixels, s.lpSnapshot + kSnapshotHeaderBytes, s.dwThumbBytes);
  return 1;
}

int AdvSnapshotCheck(EngineContext* ctx, const uint8_t* data, size_t size, SnapshotError* why) {
  // Null data counts as zero bytes, whatever size says.
  SnapshotIn in(data, data ? size : 0);
  if (SnapshotRun(in, ctx, false)) return 1;
  if (why) *why = in.Error();
  return 0;
}

void AdvSavePointRestore(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  SnapshotIn in(s.lpSnapshot, s.lpSnapshot ? s.dwLoadedSize : 0);
  if (!SnapshotRun(in, ctx, true)) LoadErrorLog(in.Error());
  // The length read becomes the held length, so a snapshot that was loaded can be rewound to as
  // well.
  s.dwCursor = static_cast<uint32_t>(in.Pos());
  ctx->script.runner.dwPc = s.dwSavePointPc;
}

int AdvSavePointLoad(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  SnapshotError why{};
  if (s.lpSnapshot == nullptr || s.dwLoadedSize == 0) {
    VelDebugPrintf(0, 0, "load error");
    VelDebugPrintf(0, 0, "snapshot: none taken or loaded yet");
    return 0;
  }
  // The length is tested first, since the check would otherwise read past the buffer.
  if (s.dwLoadedSize > kSnapshotBufferBytes || !AdvSnapshotCheck(ctx, s.lpSnapshot, s.dwLoadedSize, &why)) {
    if (s.dwLoadedSize > kSnapshotBufferBytes) {
      why = SnapshotError{0, "header", 0, {}};
      std::snprintf(why.szWhat, sizeof why.szWhat, "length %u beyond the buffer", s.dwLoadedSize);
    }
    LoadErrorLog(why);
    return 0;
  }
  AdvScriptReset(ctx);
  AdvSavePointRestore(ctx);
  return 1;
}

int AdvSavePointRewind(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  ScriptRunner& r = ctx->script.runner;
  // dwCursor decides, not bSavePointHeld: save_point_clear resets only the flag, and a rewind
  // still works after it.
  if (s.lpSnapshot == nullptr || s.dwCursor == 0) {
    VelDebugPrintf(0, 0, "[%u]save point rewind : no save point taken yet", r.dwInstructionOffset);
    return 0;
  }
  const uint32_t loaded = s.dwLoadedSize;
  // The load goes by dwLoadedSize, so it is lent the held length and gets its old value back on
  // failure.
  s.dwLoadedSize = s.dwCursor;
  if (!AdvSavePointLoad(ctx)) {
    s.dwLoadedSize = loaded;
    return 0;
  }
  s.bSavePointHeld = 1;
  ctx->buttonManager.dwInvalidStart = VeltimeGetTime();
  ctx->buttonManager.dwInvalidTime = kRewindInputBlockMs;
  if (s.dwLoadAfterOffset == kLoadAfterNone) {
    r.bYield = 1;
  } else {
    // r.dwPc is already the save point, so the routine returns there. The offset counts from the
    // code base: base 0x100 and offset 0x40 give pc 0x140.
    AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);
    r.dwPc = r.dwCodeBase + s.dwLoadAfterOffset;
  }
  return 1;
}
