// save_jpeg, save_png, load_image_file: a layer's picture to and from an image file, on paths
// the script-path gate has checked (writes under the save folder).
#include "engine/library/texture_commands.h"

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "engine/library/script_path.h"
#include "graphics/graph_object.h"
#include "engine/strings/string_args.h"

namespace {

using string_args::Pop;
using string_args::Text;

constexpr int kLayerLast = 127;
// Serves both as the save commands' buffer size and as the gate's cap for saves and loads.
constexpr size_t kPathRead = 260;
// Larger than the gate's cap: a 300-byte load path is read past 260 bytes and then refused by the
// gate, not cut to a shorter name.
constexpr size_t kLoadPathRead = 4096;

bool LayerInRange(int32_t n) {
  if (n >= 0 && n <= kLayerLast) return true;
  VelDebugPrintf(0, 0, "graph error : 範囲外の値を指定しています。no = %d", n);
  return false;
}

// Indexes the layers unchecked, so n must have passed LayerInRange; 0 means the layer has no image
// or no sprite.
VelHandle LayerSprite(EngineContext* ctx, int32_t n) {
  const GraphObject* g = ctx->layers[n].lpImage;
  return g != nullptr ? g->hSprite : 0;
}

// A save: the layer's sprite through the gate to `save`; the trace or the failure line.
int Save(EngineContext* ctx, const char* ok_line, const char* fail_line, int (*save)(VelHandle, const char*)) {
  // Both arguments are popped, layer number first, before the range check can return, so the stack
  // is left the same either way.
  const int32_t n = static_cast<int32_t>(Pop(ctx));
  string_args::TextBuffer<kPathRead> buf;
  const char* path = Text(ctx, Pop(ctx), buf);
  if (!LayerInRange(n)) return 0;
  const VelHandle sprite = LayerSprite(ctx, n);
  ScriptPathChecked checked;
  // The order matters: without a sprite the gate is not asked, and checked.native is filled only
  // once the gate accepts.
  if (sprite != 0 && AdvScriptPathResolve(ctx, path, ScriptPathUse::kWrite, &checked, kPathRead) &&
      save(sprite, checked.native.c_str()) != 0) {
    VelDebugPrintf(10, 0, ok_line, n, path);
  } else {
    VelDebugPrintf(0, 0, fail_line, n, path);
  }
  // A failed save still returns 1 and sets no result; only a layer outside 0..127 returns 0.
  return 1;
}

}  // namespace

int AdvCmdSaveJpeg(EngineContext* ctx) {
  return Save(ctx, "Save Jpeg %d, %s", "Can't Save Jpeg %d, %s", VelSpriteSaveTextureToFile);
}

int AdvCmdSavePng(EngineContext* ctx) {
  return Save(ctx, "Save Png %d, %s", "Can't Save Png %d, %s", VelSpriteSaveTextureToPngFile);
}

int AdvCmdLoadImageFile(EngineContext* ctx) {
  const int32_t n = static_cast<int32_t>(Pop(ctx));
  string_args::TextBuffer<kLoadPathRead> buf;
  const char* path = Text(ctx, Pop(ctx), buf);
  if (!LayerInRange(n)) return 0;
  const VelHandle sprite = LayerSprite(ctx, n);
  ScriptPathChecked checked;
  if (sprite == 0) {
    VelDebugPrintf(0, 0, "Can't Load File %d, %s", n, path);
    AdvResultSet(ctx, 0);
    return 1;
  }
  // A file found in neither folder still passes the gate, so the load itself must report that
  // failure; only 1 counts as success.
  const bool ok = AdvScriptPathResolve(ctx, path, ScriptPathUse::kRead, &checked, kPathRead) &&
                  VelSpriteLoadTextureToFile(sprite, checked.native.c_str()) == 1;
  VelDebugPrintf(10, 0, ok ? "Load File %d, %s" : "Can't Load File %d, %s", n, path);
  AdvResultSet(ctx, ok ? 1 : 0);
  return 1;
}
