/*
 * Turns an image name into a sprite handle. A name starting with '#' becomes a painted colour
 * sprite. Any other name is tried with each table extension until a loader returns a nonzero
 * handle. While skipping, both paths go to the info creators instead. The unlocked variant wraps
 * the same load and gives up the render lock around it.
 */
#include "graphics/sprite_load.h"

#include <cstdio>

#include "engine/engine_context.h"

const ImageLoaderEntry ImageLoaderTable[7] = {
    {".krx", VelSpriteLoad}, {".mpg", VelMSpriteLoad}, {".tga", VelSpriteLoad}, {".bmp", VelSpriteLoad},
    {".png", VelSpriteLoad}, {".jpg", VelSpriteLoad},  {nullptr, nullptr},
};

// Must keep the same extensions at the same indexes as ImageLoaderTable: the load loop takes the
// extension and the end mark from that table and only the function from this one.
const ImageInfoLoaderEntry ImageInfoLoaderTable[7] = {
    {".krx", VelSpriteInfoCreate}, {".mpg", VelMSpriteInfoCreate}, {".tga", VelSpriteInfoCreate},
    {".bmp", VelSpriteInfoCreate}, {".png", VelSpriteInfoCreate},  {".jpg", VelSpriteInfoCreate},
    {nullptr, nullptr},
};

namespace {

constexpr size_t kPathMax = 260;  // 259 characters and the NUL

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits after '#' up to the first other character; more than eight keep the low 32 bits.
uint32_t ColorOf(const char* digits) {
  uint32_t v = 0;
  for (int d; (d = HexDigit(*digits)) >= 0; ++digits) v = v << 4 | static_cast<uint32_t>(d);
  return v;
}

void LogLoadError(const char* name) {
  char base[33] = {};
  if (VelSpriteLoadErrorGet(base, sizeof base) == VEL_LOAD_BASE_MISSING)
    VelDebugPrintf(0, 0, "sprite base load error [%s]", base);
  else
    VelDebugPrintf(0, 0, "sprite load error [%s]", name);
}

}  // namespace

int AdvSpriteSkipIs(const EngineContext* ctx) {
  return (ctx->words.dwSceneSkip != 0 || ctx->words.dwHistorySkip != 0) ? 1 : 0;
}

VelHandle AdvSpriteLoad(const char* name, int width, int height, int priority, int skipping) {
  if (name == nullptr) name = "";
  const VelHandle render = VelRenderGetActive();
  if (name[0] == '#') {
    if (skipping) return VelSpriteInfoCreate(nullptr, width, height, priority);
    const VelHandle s = VelSpriteCreate(render, width, height, priority);
    if (s == 0) {
      VelDebugPrintf(0, 0, "sprite load error [%s]", name);
      return 0;
    }
    VelSpritePaint(s, nullptr, ColorOf(name + 1));
    return s;
  }
  char path[kPathMax];
  for (int i = 0; ImageLoaderTable[i].lpExtension != nullptr; ++i) {
    // snprintf cuts a path that does not fit, so a very long name loses its extension instead of
    // overrunning the buffer.
    std::snprintf(path, sizeof path, "%s%s", name, ImageLoaderTable[i].lpExtension);
    const VelHandle h = skipping ? ImageInfoLoaderTable[i].lpLoad(path, 0, 0, priority)
                                 : ImageLoaderTable[i].lpLoad(render, path, priority);
    if (h != 0) return h;
  }
  LogLoadError(name);
  return 0;
}

VelHandle AdvSpriteLoadUnlocked(const char* name, int width, int height, int priority, int skipping) {
  // Only a work thread that holds the lock may leave it. Other callers load directly, and the lock
  // is entered again before returning, so the caller's lock state is unchanged.
  if (!VelIsWorkThreadId() || !VelRenderLockHeldIs()) return AdvSpriteLoad(name, width, height, priority, skipping);
  VelRenderLockLeave();
  const VelHandle h = AdvSpriteLoad(name, width, height, priority, skipping);
  VelRenderLockEnter();
  return h;
}
