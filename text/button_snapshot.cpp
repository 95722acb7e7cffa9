// The button snapshot block: groups 0..3, each button that came from an image with its entry,
// its sprite info (the pre-hover one for the hovered button), block A and its name.
#include <cstring>

#include "audio/sound_state.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "graphics/graph_object_layout.h"
#include "graphics/graphic_data.h"
#include "graphics/sprite_load.h"
#include "engine/startup/startup_globals.h"
#include "platform/byte_io.h"
#include "text/button_internal.h"

using namespace button_internal;

namespace {

// Saves the buttons of the first button groups to a block, checks such a block, and rebuilds live
// buttons from it. AdvButtonStateSave, AdvButtonStateCheck and AdvButtonStateLoad walk the same
// run of words, and the block holds no sizes or tags, so a change to the layout must be made in
// all three. A group or entry whose first word is 0 has nothing more in the block. Check needs no
// engine context and reads into scratch data, while Load creates sounds, sprites and graph objects
// as it reads.
constexpr int kSnapshotGroups = 4;
constexpr uint32_t kStringRef = 0x10000000;

// One template serves writer and reader, so both directions keep the same field order. The seven
// words here and the object word written before them make the 32 bytes of an entry.
template <class IO, class E>
void EntryLayout(IO& io, E& e) {
  io.Field(e.dwClickOffset);
  io.Field(e.dwOnOffset);
  io.Field(e.dwOffOffset);
  io.Field(e.dwSpare);
  io.Field(e.nLink);
  io.Field(e.nTips);
  io.Field(e.dwFlags);
}

void InfoWrite(platform::ByteWriter& w, const VelSpriteInfo& info) {
  for (uint32_t v : info.dwWord) w.U32(v);
}
void InfoRead(platform::ByteReader& r, VelSpriteInfo& info) {
  for (uint32_t& v : info.dwWord) v = r.U32();
}

// A label offset read back from a file must name code inside this script.
uint32_t OffsetChecked(EngineContext* ctx, uint32_t offset) {
  // The sum is taken in 64 bits so that a huge offset can't wrap round and pass. With a code base
  // of 100 and an image size of 1000, offset 896 passes (100 + 896 + 4 = 1000) and 897 becomes 0,
  // which means no label.
  if (offset == 0) return 0;
  const ScriptRunner& r = ctx->script.runner;
  if (static_cast<uint64_t>(r.dwCodeBase) + offset + 4 > r.dwImageSize) {
    VelDebugPrintf(0, 0, "button label offset %u outside the script", offset);
    return 0;
  }
  return offset;
}

// Only ever clears *ok, so one flag can gather the outcome of several calls; the caller must start
// it as true. An argument of 0 means no sound and is no failure.
VelHandle SoundLoad(EngineContext* ctx, uint32_t arg, bool* ok) {
  if (arg == 0) return 0;
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, arg, 0);
  VelHandle h = name[0] ? AdvSoundLoad(ctx, name, 5, nullptr) : 0;
  if (h == 0) *ok = false;
  return h;
}

}  // namespace

void AdvButtonStateSave(EngineContext* ctx, platform::ByteWriter& w) {
  ButtonManager& m = ctx->buttonManager;
  for (int gi = 0; gi < kSnapshotGroups; ++gi) {
    const ButtonGroup& g = m.Group[gi];
    w.U32(g.bInit);
    if (!g.bInit) continue;
    w.U32(g.dwSound[0]);
    w.U32(g.dwSound[1]);
    for (int32_t s : g.nStyleSlot) w.I32(s);
    for (const ButtonEntry& e : g.Entry) {
      const GraphObject* obj = e.lpObject;
      if (obj == nullptr || obj->dwImageRef == 0) {
        w.U32(0);  // no button, or one made from a layer: not carried
        continue;
      }
      w.U32(obj->dwImageRef);
      w.U32(0);  // the object word: a pointer in memory, nothing in the file
      EntryLayout(w, e);
      VelSpriteInfo info{};
      // The live sprite of the hovered button shows its hover state, so the info kept from before
      // the hover is saved instead.
      if (g.lpOnEntry == &e) info = g.OnImageInfo;
      else VelSpriteGetInfo(obj->hSprite, &info);
      InfoWrite(w, info);
      GraphPersistLayout(w, obj->a);
      // Only a string reference needs its name in the block; Load resolves the name of any other
      // reference again from the number.
      if (obj->dwImageRef & kStringRef) w.Bytes(obj->szName, sizeof obj->szName);
    }
  }
  if (!w.Ok()) VelDebugPrintf(0, 0, "save buffer over");
}

int AdvButtonStateCheck(platform::ByteReader& r) {
  for (int gi = 0; gi < kSnapshotGroups && r.Ok(); ++gi) {
    ButtonGroup g{};
    if (r.U32() == 0) continue;
    g.dwSound[0] = r.U32();
    g.dwSound[1] = r.U32();
    for (int32_t& s : g.nStyleSlot) s = r.I32();
    for (int i = 0; i < kButtonEntryCount && r.Ok(); ++i) {
      const uint32_t image = r.U32();
      if (image == 0) continue;
      r.U32();  // the object word
      EntryLayout(r, g.Entry[i]);
      VelSpriteInfo info{};
      InfoRead(r, info);
      GraphPersistBlock a{};
      GraphPersistLayout(r, a);
      // Must equal the size of szName that Save writes, or the entries after it are read out of
      // step.
      if (image & kStringRef) r.Skip(kFileNameBytes);
    }
  }
  return r.Ok() ? 1 : 0;
}

// An earlier hButtonSet is overwritten, not released, so the groups must be empty on entry. The
// result speaks for the sounds alone; AdvButtonStateCheck is what tells whether the block is
// whole.
int AdvButtonStateLoad(EngineContext* ctx, platform::ByteReader& r) {
  ButtonManager& m = ctx->buttonManager;
  bool sounds_ok = true;
  for (int gi = 0; gi < kSnapshotGroups && r.Ok(); ++gi) {
    ButtonGroup& g = m.Group[gi];
    uint32_t init = r.U32();
    if (init == 0) continue;
    g.bInit = init;
    g.dwSound[0] = r.U32();
    g.dwSound[1] = r.U32();
    for (int32_t& s : g.nStyleSlot) s = r.I32();
    if (!r.Ok()) break;
    // A failed sound leaves the set without it; the block is read on regardless.
    VelHandle h0 = SoundLoad(ctx, g.dwSound[0], &sounds_ok);
    VelHandle h1 = SoundLoad(ctx, g.dwSound[1], &sounds_ok);
    g.hButtonSet = VelButtonCreateEx(h0, h1, 0);
    for (int i = 0; i < kButtonEntryCount && r.Ok(); ++i) {
      uint32_t image = r.U32();
      if (image == 0) continue;
      ButtonEntry& e = g.Entry[i];
      r.U32();  // the object word: ignored
      EntryLayout(r, e);
      VelSpriteInfo info{};
      InfoRead(r, info);
      GraphPersistBlock a{};
      GraphPersistLayout(r, a);
      char name[kFileNameBytes + 1] = {};
      if (image & kStringRef) r.Bytes(name, kFileNameBytes);
      if (!r.Ok()) break;
      e.dwClickOffset = OffsetChecked(ctx, e.dwClickOffset);
      e.dwOnOffset = OffsetChecked(ctx, e.dwOnOffset);
      e.dwOffOffset = OffsetChecked(ctx, e.dwOffOffset);
      e.lpObject = nullptr;
      // Each button has its own fixed index: group 2, button 5 gives 2 * 128 + 5 = 261.
      GraphObject* obj = AdvGraphObjectAlloc(2, gi * kButtonEntryCount + i);
      if (obj == nullptr) continue;
      obj->a = a;
      if (!(image & kStringRef)) AdvFileNameGet(ctx, name, image, 0);
      std::memcpy(obj->szName, name, sizeof obj->szName);
      GraphicRecord rec{};
      char file[33];
      std::memcpy(file, name, sizeof file);
      // Without a graphic record the name itself serves as the file name and rec stays zeroed.
      if (AdvGraphicFind(name, &rec)) AdvGraphicFileName(&rec, name, file);
      obj->hSprite = AdvSpriteLoadUnlocked(file, ScreenWidth, ScreenHeight, static_cast<int32_t>(info.dwWord[13]),
                                           AdvSpriteSkipIs(ctx));
      // The object goes back and lpObject stays null, so the slot counts as having no button and
      // the loop goes on.
      if (obj->hSprite == 0) {
        AdvGraphObjectRelease(obj);
        continue;
      }
      VelButtonEntry(g.hButtonSet, obj->hSprite);
      VelSpriteSetInfo(obj->hSprite, &info);
      AdvGraphicApply(obj, &rec, 0x6000);
      // Save carries an entry only when this is non-zero, so it must be set again for the next
      // save.
      obj->dwImageRef = image;
      e.lpObject = obj;
      // The set's own enable state is not in the block: the entry's flag holds it.
      VelButtonCtrl(g.hButtonSet, obj->hSprite, !(e.dwFlags & kButtonDisabled));
    }
  }
  m.dwInvalidStart = 0;
  m.dwInvalidTime = 0;
  return sounds_ok ? 1 : 0;
}
