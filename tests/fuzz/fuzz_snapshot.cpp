// Fuzz entry: arbitrary bytes as a snapshot (a save file's contents). The check must refuse
// whatever the restore cannot take; what it accepts is restored.
// FUZZ_SNAPSHOT_SEEDS=<folder> writes three valid snapshots of this entry's script there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_place.h"
#include "graphics/fx_slot.h"
#include "platform/file_io.h"
#include "save/save_point.h"
#include "tests/support/engine_harness.h"
#include "vel/headless/control.h"

namespace {

void Quiet(int, const char*, void*) {}

struct Engine {
  sorvane_test::EngineHarness h;
  Engine() {
    std::vector<uint32_t> code(64, 0x00010000u | kOpNop);
    h.LoadCode(code, {16, 32});
    AdvSaveContextInit(h.ctx());
    AdvScriptReset(h.ctx());
  }
  ~Engine() {
    AdvScriptReset(h.ctx());
    AdvSaveContextUninit(h.ctx());
  }
  // A text picture with its text, and a colour picture given by name that shakes, has a
  // filter and links the text picture as its child.
  static void LayersPut(EngineContext* ctx) {
    GraphObject* text = AdvGraphObjectAlloc(1, 3);
    text->hSprite = VelSpriteCreate(ctx->hRenderTarget, 40, 20, AdvLayerPriorityGet(ctx, 3));
    AdvSpriteImageRefSet(text, 0x10000000u, "#00000000");
    ctx->layers[3].lpImage = text;
    TagText t{};
    t.dwKind = 1;
    t.dwFontSize = 20;
    t.dwColor = 0xFFFFFFFFu;
    t.dwLength = 2;
    std::memcpy(t.szText, "Hi", 2);
    ctx->layers[3].VecTagTextPtr->push_back(t);
    GraphObject* tile = AdvGraphObjectAlloc(1, 4);
    tile->hSprite = VelSpriteCreate(ctx->hRenderTarget, 64, 32, AdvLayerPriorityGet(ctx, 4));
    AdvSpriteImageRefSet(tile, 0x10000001u, "#FF336699");
    LayerRecord& rec = ctx->layers[4];
    rec.lpImage = tile;
    rec.ImageOps[0].dwKind = kImageOpChildLink;
    rec.ImageOps[0].dwSource = 3;
    rec.dwFlags = kLayerImageOps | kLayerShake | 1u << 2;
    rec.nShakeMode = 2;
    rec.nShakeAmp = 4;
    rec.dwShakeTime = kShakeEndless;
  }
  void WriteSeeds(const std::string& dir) {
    EngineContext* ctx = h.ctx();
    const uint32_t pc = ctx->script.runner.dwCodeBase + 8;
    AdvSavePointTake(ctx, pc);
    SaveContext& s = ctx->saveContext;
    platform::AtomicFileWrite(dir + "/empty.bin", s.lpSnapshot, s.dwCursor);
    for (int i = 0; i < kUserMemoryWords; ++i) ctx->script.UserMemory[i] = i;
    ctx->callStack.nMemoryStackDepth = 2;
    ctx->script.nIntStackCount = 3;
    ctx->script.T = 4;
    ctx->scriptThread = {1, 1, 0, 16, 1};
    std::strcpy(ctx->playerName.szPlayerName, "name");
    ctx->playerName.nNameLength = 4;
    s.dwLoadAfterOffset = 32;
    AdvDataEntryPush(ctx, pc + 4, kDataEntryGosub);
    AdvDataEntryPush(ctx, pc + 12, kDataEntryClick);
    AdvSavePointTake(ctx, pc);
    platform::AtomicFileWrite(dir + "/filled.bin", s.lpSnapshot, s.dwCursor);
    LayersPut(ctx);
    AdvSavePointTake(ctx, pc);
    platform::AtomicFileWrite(dir + "/layers.bin", s.lpSnapshot, s.dwCursor);
    AdvScriptReset(ctx);
    // Every saved effect, and fx entries running and stopping.
    ScreenEffectState& e = ctx->screenEffect;
    e.nShakeState = e.nSnowState = e.nSakuraState = e.nRasterState = 1;
    e.shake = ShakeArgs{2, 8, 0xFFFFFFFF, 3};
    e.snowArgs = ParticleArgs{0x10000000, 0, 120, 80};
    e.sakuraArgs = ParticleArgs{0x10000001, 0, 60, -20};
    e.raster = RasterArgs{10, 500, 30, 800};
    FxAreaData.nHead = 0;
    FxAreaData.slots[0] = FxSlot{3, kFxSlotRunning, 0, 100, 20, 0, 1, kFxSlotNone};
    FxAreaData.slots[1] = FxSlot{4, kFxSlotStopping, 0, 0, 0, 0, kFxSlotNone, 0};
    AdvSavePointTake(ctx, pc);
    platform::AtomicFileWrite(dir + "/effects.bin", s.lpSnapshot, s.dwCursor);
    e = {};
    AdvFxClear(ctx);
    AdvScriptReset(ctx);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine* engine = [] {
    VelHeadlessSetLogHook(Quiet, nullptr);
    static Engine e;
    if (const char* dir = std::getenv("FUZZ_SNAPSHOT_SEEDS")) e.WriteSeeds(dir);
    return &e;
  }();
  EngineContext* ctx = engine->h.ctx();
  SaveContext& s = ctx->saveContext;
  if (size > kSnapshotBufferBytes || s.lpSnapshot == nullptr) return 0;
  if (size) std::memcpy(s.lpSnapshot, data, size);
  s.dwLoadedSize = static_cast<uint32_t>(size);
  SnapshotError why{};
  const int ok = AdvSnapshotCheck(ctx, s.lpSnapshot, size, &why);
  if (AdvSavePointLoad(ctx) != ok) std::abort();  // the load entry and the check agree
  if (ok) {
    // What was restored takes again, whole, and reads back.
    if (!AdvSavePointTake(ctx, ctx->script.runner.dwPc)) std::abort();
    if (!AdvSnapshotCheck(ctx, s.lpSnapshot, s.dwCursor, &why)) std::abort();
  }
  return 0;
}
