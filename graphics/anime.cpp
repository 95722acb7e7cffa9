// The .ani program table: load, start, release and the frame step.
#include "graphics/anime.h"

#include <cstdio>
#include <cstring>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "graphics/graph_object.h"
#include "graphics/layer_state.h"

AniProgramTable AniPrograms;

namespace {

// Stays null until AdvAnimeBind; until then SkipNow reports no skip and ChildLayerIs finds no
// child.
EngineContext* AniContext = nullptr;

uint32_t SkipNow() { return AniContext ? isAdvSkipIs(AniContext) : 0; }

// Inserts right after the head, so the newest program comes first. Every linked program has a
// non-null lpPrev, the head at the least, so ListUnlink updates the head without a special case.
void ListPush(AniProgram* p) {
  AniProgram* head = &AniPrograms.head;
  p->lpPrev = head;
  p->lpNext = head->lpNext;
  if (head->lpNext) head->lpNext->lpPrev = p;
  head->lpNext = p;
}

void ListUnlink(AniProgram* p) {
  if (p->lpPrev) p->lpPrev->lpNext = p->lpNext;
  if (p->lpNext) p->lpNext->lpPrev = p->lpPrev;
  p->lpPrev = p->lpNext = nullptr;
}

// A pointer outside the slots, such as the list head, gives -1, which AdvAnimeHandleOf turns into
// handle 0.
int SlotOf(const AniProgram* p) {
  const ptrdiff_t i = p - AniPrograms.slots;
  return i >= 0 && i < kAniProgramCount ? static_cast<int>(i) : -1;
}

// The owner is the child of a layer: some layer 0..63 with an image and image ops holds a
// child link naming a layer whose image is the owner.
bool ChildLayerIs(const GraphObject* owner) {
  if (AniContext == nullptr) return false;
  const LayerRecord* layers = AniContext->layers;
  for (int l = 0; l < 64; ++l) {
    const LayerRecord& L = layers[l];
    if (L.lpImage == nullptr || !(L.dwFlags & kLayerImageOps)) continue;
    for (const ImageOp& op : L.ImageOps) {
      if (!(op.dwKind & kImageOpChildLink)) continue;
      // The source index comes from the op, so it is checked before it is used on the layers.
      if (op.dwSource < static_cast<uint32_t>(kAdvLayerCount) && layers[op.dwSource].lpImage == owner) return true;
    }
  }
  return false;
}

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Adds the accumulated end values to the object's lasting Link values. Colour takes one of two
// ways: a child layer's owner keeps it as a separate link colour, while for other objects it goes
// into the base colour and the link colour is cleared so it does not count twice.
void Fold(GraphObject* o) {
  GraphPersistBlock& a = o->a;
  const GraphTransform& t = o->AniAccum;
  for (int i = 0; i < 3; ++i) {
    a.nLinkPos[i] = static_cast<int32_t>(static_cast<uint32_t>(a.nLinkPos[i]) + static_cast<uint32_t>(t.nPos[i]));
    a.nLinkRot[i] = static_cast<int32_t>(static_cast<uint32_t>(a.nLinkRot[i]) + static_cast<uint32_t>(t.nRot[i]));
    a.fLinkPos[i] += t.fPos[i];
    a.fLinkRot[i] += t.fRot[i];
  }
  a.fLinkScale += t.fScale;
  if (ChildLayerIs(o)) {
    for (int c = 0; c < 4; ++c) a.nLinkColor[c] = static_cast<int16_t>(a.nLinkColor[c] + t.nColor[c]);
    return;
  }
  static const int kShift[4] = {24, 16, 8, 0};  // A, R, G, B in the ARGB word
  uint32_t argb = 0;
  for (int c = 0; c < 4; ++c) {
    // Channels are summed as int and clamped, so none spills into its neighbour: 240 + 30 = 270 is
    // stored as 255.
    const int v = static_cast<int>((a.dwBaseColor >> kShift[c]) & 0xFF) + t.nColor[c];
    argb |= static_cast<uint32_t>(Clamp(v)) << kShift[c];
    a.nLinkColor[c] = 0;
  }
  a.dwBaseColor = argb;
}

// Takes the buffer (VelMemoryAlloc) whatever the outcome.
int LoadOwned(uint8_t* code, uint32_t size, const char* name, GraphObject* obj, int slot, uint32_t skip) {
  AniProgram* p = &AniPrograms.slots[slot];
  p->bActive = 1;
  // Discarding is the default: unless this is cleared while the program runs, its release skips
  // Fold.
  p->bDiscard = 1;
  p->lpOwner = obj;
  p->lpCode = code;
  p->dwSize = size;
  p->nState = kAniStateRun;
  std::snprintf(p->szName, sizeof p->szName, "%.32s", name);
  ListPush(p);
  // The last four bytes of the image are the entry offset, low byte first: 10 00 00 00 in hex
  // starts the program at offset 16.
  p->dwPc = static_cast<uint32_t>(code[size - 4]) | (static_cast<uint32_t>(code[size - 3]) << 8) |
            (static_cast<uint32_t>(code[size - 2]) << 16) | (static_cast<uint32_t>(code[size - 1]) << 24);
  // The offset comes from the file, so it is checked against the size before the byte is read. An
  // entry on 0xFC runs its start section during the load, even if the program is then paused.
  if (p->dwPc < size && code[p->dwPc] == 0xFC) {
    p->nState = kAniStateStart;
    AdvAnimeRun(p, skip);
  }
  // Under a forced skip the program runs now instead of waiting for AdvAnimeStart, and is released
  // at once if it reaches its end.
  if (AdvSkipForcedIs(skip)) {
    if (!AdvAnimeRun(p, skip)) AdvAnimeReleaseProgram(p);
  } else {
    p->nState = kAniStatePaused;
  }
  return 1;
}

// Takes the first free slot for the object (an old program of the object is released first);
// -1 when all are busy.
int SlotTake(const char* name, GraphObject* obj) {
  if (obj->hAnime) AdvAnimeReleaseNo(obj->hAnime);
  obj->hAnime = 0;
  for (int i = 0; i < kAniProgramCount; ++i) {
    if (AniPrograms.slots[i].bActive) continue;
    // The slot stays inactive until LoadOwned sets bActive, so a load that fails in between leaves
    // it free. It must then reset hAnime, which is already set here.
    AniPrograms.slots[i] = {};
    uint32_t& g = AniPrograms.dwGeneration[i];
    // The generation has 24 bits because the handle's low byte holds the slot. It skips 0 on
    // wrapping, so an issued handle never has generation 0.
    g = (g + 1) & 0xFFFFFFu;
    if (g == 0) g = 1;
    obj->hAnime = AdvAnimeHandleOf(&AniPrograms.slots[i]);
    return i;
  }
  VelDebugPrintf(0, 0, "[%.32s.ani] no free anime slot (%d in use)", name, kAniProgramCount);
  return -1;
}

}  // namespace

void AdvAnimeBind(EngineContext* ctx) { AniContext = ctx; }

// Slot 2 in generation 5 gives (5 << 8) | 3 = 0x503. Adding 1 to the slot keeps 0 free to mean no
// program.
uint32_t AdvAnimeHandleOf(const AniProgram* p) {
  const int slot = p ? SlotOf(p) : -1;
  if (slot < 0) return 0;
  return (AniPrograms.dwGeneration[slot] << 8) | static_cast<uint32_t>(slot + 1);
}

AniProgram* AdvAnimeGet(uint32_t handle) {
  const uint32_t low = handle & 0xFF;
  if (low == 0 || low > static_cast<uint32_t>(kAniProgramCount)) return nullptr;
  const int slot = static_cast<int>(low) - 1;
  if ((handle >> 8) != AniPrograms.dwGeneration[slot]) return nullptr;
  AniProgram* p = &AniPrograms.slots[slot];
  return p->bActive ? p : nullptr;
}

int AdvAnimeLoad(const char* name, GraphObject* obj) {
  if (name == nullptr || obj == nullptr) return 0;
  char path[48];
  std::snprintf(path, sizeof path, "%.32s.ani", name);
  // The slot is taken before the file is opened, so the object's old program is released even when
  // the new one cannot be loaded.
  const int slot = SlotTake(name, obj);
  if (slot < 0) return 0;
  VelFileEntry entry{};
  const int fh = VelFileCreate(path, &entry);
  if (fh < 0) {
    VelDebugPrintf(0, 0, "[%s] の読み込みに失敗", path);
    obj->hAnime = 0;
    return 0;
  }
  // Fewer than 4 bytes cannot hold the entry offset; the upper limit also keeps the size within
  // int for the read.
  if (entry.dwSize < 4 || entry.dwSize > kAniMaxFileSize) {
    VelFileClose(fh);
    VelDebugPrintf(0, 0, "[%s] size %u refused", path, entry.dwSize);
    obj->hAnime = 0;
    return 0;
  }
  uint8_t* code = static_cast<uint8_t*>(VelMemoryAlloc(entry.dwSize, 0));
  if (code == nullptr) {
    VelFileClose(fh);
    VelDebugPrintf(0, 0, "[%s] の読み込みに失敗。-1", path);
    obj->hAnime = 0;
    return 0;
  }
  const int got = VelFileRead(fh, code, static_cast<int>(entry.dwSize));
  VelFileClose(fh);
  if (got < 0 || static_cast<uint32_t>(got) != entry.dwSize) {
    // The buffer still belongs to this function here; LoadOwned takes it over only after a
    // complete read.
    VelMemoryFree(code);
    obj->hAnime = 0;
    VelDebugPrintf(0, 0, "Read Error [%s]", path);
    return 0;
  }
  return LoadOwned(code, entry.dwSize, name, obj, slot, SkipNow());
}

int AdvAnimeLoadImage(const void* bytes, size_t size, const char* name, GraphObject* obj, uint32_t skip_flags) {
  if (obj == nullptr) return 0;
  if (name == nullptr) name = "";
  if (bytes == nullptr || size < 4 || size > kAniMaxFileSize) {
    VelDebugPrintf(0, 0, "[%.32s.ani] size %zu refused", name, size);
    // A refused image still ends the object's old program, as a failed file load does.
    if (obj->hAnime) AdvAnimeReleaseNo(obj->hAnime);
    obj->hAnime = 0;
    return 0;
  }
  const int slot = SlotTake(name, obj);
  if (slot < 0) return 0;
  uint8_t* code = static_cast<uint8_t*>(VelMemoryAlloc(size, 0));
  if (code == nullptr) {
    VelDebugPrintf(0, 0, "[%.32s.ani] の読み込みに失敗。-1", name);
    obj->hAnime = 0;
    return 0;
  }
  std::memcpy(code, bytes, size);
  return LoadOwned(code, static_cast<uint32_t>(size), name, obj, slot, skip_flags);
}

void AdvAnimeStart(uint32_t handle) {
  AniProgram* p = AdvAnimeGet(handle);
  // Only a paused program starts, so a repeated start or a stale handle does nothing.
  if (p == nullptr || p->nState != kAniStatePaused) return;
  p->nState = kAniStateRun;
  AdvAnimeRun(p, SkipNow());
}

void AdvAnimeRunOnce(uint32_t handle) { AdvAnimeStart(handle); }

// The order matters: sub-programs and then the program itself finish their operations, which
// brings the end values into AniAccum before Fold reads it. The record is unlinked before it is
// zeroed, because its links are needed for that.
void AdvAnimeReleaseProgram(AniProgram* p) {
  if (p == nullptr || !p->bActive) return;
  for (AniProgram*& s : p->lpSub) {
    if (s == nullptr) continue;
    // Must come before AdvAnimeSubFree, which frees the operations without applying their end
    // values.
    AdvAnimeOpsFinish(s);
    AdvAnimeSubFree(s);
    s = nullptr;
  }
  AdvAnimeOpsFinish(p);
  VelMemoryFree(p->lpCode);
  p->lpCode = nullptr;
  GraphObject* o = p->lpOwner;
  if (o != nullptr) {
    // Cleared only if the object still names this program, so a handle to another one survives.
    if (o->hAnime == AdvAnimeHandleOf(p)) o->hAnime = 0;
    GraphFrameBlock& b = o->b;
    for (int i = 0; i < 3; ++i) {
      b.nAniPos[i] = 0;
      b.nAniRot[i] = 0;
      b.fAniPos[i] = 0.0f;
      b.fAniRot[i] = 0.0f;
    }
    b.fAniScale = 0.0f;
    b.nAniColor[kColorA] = 0;
    if (!p->bDiscard) Fold(o);
    o->AniAccum = {};
  }
  ListUnlink(p);
  *p = {};
}

void AdvAnimeRelease(uint32_t handle) { AdvAnimeReleaseProgram(AdvAnimeGet(handle)); }
void AdvAnimeReleaseNo(uint32_t handle) { AdvAnimeReleaseProgram(AdvAnimeGet(handle)); }

void AdvAnimeReleaseDiscard(uint32_t handle) {
  AniProgram* p = AdvAnimeGet(handle);
  if (p == nullptr) return;
  p->bDiscard = 1;
  AdvAnimeReleaseProgram(p);
}

void AdvAnimeReleaseAll() {
  for (AniProgram& p : AniPrograms.slots) {
    if (p.bActive) AdvAnimeReleaseProgram(&p);
  }
  AniPrograms.head = {};
}

uint32_t AdvAnimeStateGet(uint32_t handle) {
  const AniProgram* p = AdvAnimeGet(handle);
  return p ? p->nState : 0;
}

uint32_t AdvAnimeIsActive(uint32_t handle) { return AdvAnimeGet(handle) ? 1 : 0; }

// Ticks sub-programs before their parent. A program loaded during the step goes to the front of
// the list, behind the walk, and gets its first tick in the next step.
void AdvAnimeFrameStep(uint32_t skip_flags) {
  AniProgram* p = AniPrograms.head.lpNext;
  while (p) {
    // Read before the tick, because releasing the program zeroes its links.
    AniProgram* next = p->lpNext;
    for (AniProgram*& s : p->lpSub) {
      if (s == nullptr || AdvAnimeTick(s, skip_flags)) continue;
      // A sub-program that ended by itself is freed without finishing its remaining operations,
      // unlike in AdvAnimeReleaseProgram.
      AdvAnimeSubFree(s);
      s = nullptr;
    }
    if (!AdvAnimeTick(p, skip_flags)) AdvAnimeReleaseProgram(p);
    p = next;
  }
}

void AdvAnimeDump(EngineContext* ctx) {
  VelDebugPrintf(0, 0, "<anime list>");
  bool any = false;
  // A null context skips the loop and prints the empty listing.
  for (int l = 0; ctx && l < kAdvLayerCount; ++l) {
    const GraphObject* o = ctx->layers[l].lpImage;
    const AniProgram* p = o ? AdvAnimeGet(o->hAnime) : nullptr;
    if (p == nullptr || p->nState != kAniStateWait) continue;
    VelDebugPrintf(0, 0, "  layer=%d [%d] running", l, SlotOf(p));
    any = true;
  }
  if (!any) VelDebugPrintf(0, 0, "  nothing...");
}
