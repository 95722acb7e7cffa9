// Movies: movie_play hands a full-screen movie to VEL (the engine frame idles while it plays);
// the msp commands drive the movie sprite on a layer. The video volume and its mute flag live
// in SystemMemory, so system.dat keeps them.
#include "graphics/movie_commands.h"

#include <cstdio>
#include <cstring>

#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/sprite_commands.h"
#include "graphics/sprite_load.h"
#include "platform/cp932.h"

namespace {

// Index into SystemMemory. The word holds the script's volume times 100, so a volume of 80 is
// stored as 8000.
constexpr int kVideoVolumeWord = 507;
// Index into SystemMemory. A nonzero word means muted; the volume word keeps its value meanwhile.
constexpr int kVideoMuteWord = 508;
constexpr int kVideoSoundType = 0;
// Tried in this order; the first path that VelVideoPlay accepts is the one that plays.
const char* const kMovieExtensions[] = {".wmv", ".mpg"};

void Yield(EngineContext* ctx) { ctx->script.runner.bYield = 1; }

// The layer's picture, or nullptr for a layer above 127 (unsigned) or an empty one.
GraphObject* LayerImage(EngineContext* ctx, uint32_t layer) {
  if (layer >= static_cast<uint32_t>(kAdvLayerCount)) return nullptr;
  return ctx->layers[layer].lpImage;
}

// Gives 0 alike for a layer out of range, an empty layer and a picture without a sprite, so
// callers need only one test.
uint32_t LayerSprite(EngineContext* ctx, uint32_t layer) {
  GraphObject* o = LayerImage(ctx, layer);
  return o ? o->hSprite : 0;
}

// Returns a reference, so assigning to it writes SystemMemory directly. The index is not checked;
// callers here pass only the two constants above.
int32_t& Word(EngineContext* ctx, int n) { return ctx->script.SystemMemory[n]; }

}  // namespace

// Walks forward and remembers the last dot since the last separator. In "a.b\\op" the dot at 1 is
// dropped when the separator at 3 is met, so nothing is cut; "a.b\\op.wmv" loses ".wmv".
void AdvMovieNameCut(char* name) {
  size_t n = std::strlen(name);
  size_t last_sep = 0, dot = SIZE_MAX;
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Both bytes of a double-byte character are stepped over, so a trail byte equal to a backslash
    // is not taken for a separator. A lead byte that ends the name counts as one byte, which keeps
    // i from passing n.
    if (platform::Cp932IsLeadByte(c) && i + 1 < n) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') {
      last_sep = i + 1;
      dot = SIZE_MAX;
    } else if (c == '.' && i >= last_sep) {
      dot = i;
    }
    ++i;
  }
  if (dot != SIZE_MAX) name[dot] = 0;
}

// Pops both arguments before the skip test, so a skipped movie leaves the stack as a played one
// does. The name's own extension is dropped, then each known one is tried.
int AdvCmdMoviePlay(EngineContext* ctx) {
  const uint32_t file = static_cast<uint32_t>(AdvStackPop(ctx));
  const int flags = AdvStackPop(ctx) & 0xFFFF;
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, file, 0);
  AdvMovieNameCut(name);
  if (AdvSpriteSkipIs(ctx) || bMovieSkip) return 1;
  AdvBgmDuckApply(ctx, 0);  // the movie does not start under a ducked BGM
  for (const char* ext : kMovieExtensions) {
    // Room for a full name of kFileNameBytes, a four-character extension and the terminator.
    char path[kFileNameBytes + 8];
    std::snprintf(path, sizeof path, "%s%s", name, ext);
    if (VelVideoPlay(path, flags)) {
      VelDebugPrintf(10, 0, "movie_play  %s", path);
      Yield(ctx);
      return 1;
    }
  }
  VelDebugPrintf(0, 0, "error movie_play [%s]", name);
  // A movie that cannot be played still yields and returns 1, so the only trace of the failure is
  // the log line.
  Yield(ctx);
  return 1;
}

// Builds on AdvCmdSpSetEx: takes all eight arguments, hands the first five back to it through the
// stack, then turns the sprite it placed into a playing movie. The loop flag and the loop points
// stay in locals.
int AdvCmdMspSet(EngineContext* ctx) {
  const int32_t file = AdvStackPop(ctx), layer = AdvStackPop(ctx), x = AdvStackPop(ctx), y = AdvStackPop(ctx),
                z = AdvStackPop(ctx), loop = AdvStackPop(ctx), start = AdvStackPop(ctx), end = AdvStackPop(ctx);
  // Pushed in reverse, because the last value pushed is the first popped: AdvCmdSpSetEx again
  // finds file on top, then layer, x, y and z.
  AdvStackPush(ctx, z);
  AdvStackPush(ctx, y);
  AdvStackPush(ctx, x);
  AdvStackPush(ctx, layer);
  AdvStackPush(ctx, file);
  AdvCmdSpSetEx(ctx);
  // Success is judged by the layer holding a picture, not by the return value above.
  GraphObject* obj = LayerImage(ctx, static_cast<uint32_t>(layer));
  if (obj == nullptr) {
    AdvResultSet(ctx, 0);
    return 0;
  }
  AdvGraphObjectUpdate(obj);
  // LayerImage gave a picture, so layer is known to lie inside the table and can index it.
  LayerRecord& rec = ctx->layers[layer];
  rec.dwFlags |= kLayerMovie;
  rec.bMovieLoop = static_cast<uint32_t>(loop);
  VelMSpriteSetLoopPoint(obj->hSprite, static_cast<uint32_t>(start), static_cast<uint32_t>(end));
  const int r = VelMSpritePlay(obj->hSprite, loop);
  // While skipping, the command reports 1 whatever VelMSpritePlay returned.
  const int result = AdvSpriteSkipIs(ctx) ? 1 : r;
  AdvResultSet(ctx, result);
  if (result != 0) {
    VelDebugPrintf(10, 0, "msp_set loop[%d], sp[%d], ep[%d]", loop, start, end);
    return 1;
  }
  VelDebugPrintf(0, 0, "error msp_set loop[%d], sp[%d], ep[%d]", loop, start, end);
  return 0;
}

int AdvCmdMspCls(EngineContext* ctx) {
  VelDebugPrintf(10, 0, "msp_cls");
  return AdvCmdSpCls(ctx);
}

// Works over repeated calls. The first pops the layer, notes its picture in dwMspWaitImage and
// asks for a retry; later calls find that word set, pop nothing and only poll the movie's state.
int AdvCmdMspWait(EngineContext* ctx) {
  EngineWords& w = ctx->words;
  Yield(ctx);
  if (w.dwMspWaitImage != 0) {
    GraphObject* o = AdvGraphObjectGet(static_cast<int>(w.dwMspWaitImage) - 1);
    // A sprite released meanwhile (or replaced by a picture) answers 4: the wait ends.
    const uint32_t h = o ? o->hSprite : 0;
    if ((VelMSpriteGetState(h) & VEL_MOVIE_ENDED) != 0 || isAdvSkipIs(ctx) != 0) {
      w.dwMspWaitImage = 0;
      return 1;
    }
    AdvCommandRetry(ctx);
    return 1;
  }
  const int32_t layer = AdvStackPop(ctx);
  GraphObject* obj = LayerImage(ctx, static_cast<uint32_t>(layer));
  if (obj == nullptr) return 1;
  // Stored plus one, so that 0 can mean "no wait": picture 0 is kept as 1 and read back as 0.
  w.dwMspWaitImage = obj->nIndex + 1;
  if (!VelMSpriteCheck(obj->hSprite)) {
    w.dwMspWaitImage = 0;
    VelDebugPrintf(10, 0, "not msp %d", layer);
    return 1;
  }
  VelMSpriteSetLoop(obj->hSprite, 0);  // so that it can end
  VelDebugPrintf(10, 0, "msp_wait %d", layer);
  if (AdvSpriteSkipIs(ctx)) {
    // Every way out of the wait clears the word; left set, the next msp_wait would poll this
    // picture instead of popping its own layer.
    w.dwMspWaitImage = 0;
    return 1;
  }
  AdvCommandRetry(ctx);
  return 1;
}

// A layer without a movie sprite is passed over quietly, and the command still returns 1.
int AdvCmdMspLock(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "msp_lock %d", layer);
  const uint32_t h = LayerSprite(ctx, static_cast<uint32_t>(layer));
  if (h != 0 && VelMSpriteCheck(h)) VelMSpriteLock(h);
  return 1;
}

int AdvCmdMspUnlock(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "msp_unlock %d", layer);
  const uint32_t h = LayerSprite(ctx, static_cast<uint32_t>(layer));
  if (h != 0 && VelMSpriteCheck(h)) VelMSpriteUnlock(h);
  return 1;
}

// Restarts a movie already on the layer; a sprite that is not a movie gets only the log line, and
// its layer record stays unchanged.
int AdvCmdMspPlay(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx), loop = AdvStackPop(ctx);
  GraphObject* obj = LayerImage(ctx, static_cast<uint32_t>(layer));
  if (obj == nullptr) return 1;
  if (!VelMSpriteCheck(obj->hSprite)) {
    VelDebugPrintf(0, 0, "msp_play : 初期化していないレイヤーを指定しました。");
    return 1;
  }
  LayerRecord& rec = ctx->layers[layer];
  rec.dwFlags |= kLayerMovie;
  rec.bMovieLoop = static_cast<uint32_t>(loop);
  VelMSpritePlay(obj->hSprite, loop);
  VelDebugPrintf(10, 0, "msp_play %d, %d", layer, loop);
  return 1;
}

int AdvCmdMspStop(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  const uint32_t h = LayerSprite(ctx, static_cast<uint32_t>(layer));
  if (h == 0 || !VelMSpriteCheck(h)) return 1;
  VelMSpriteStop(h);  // the layer keeps its movie mark: a load plays it again from 0
  VelDebugPrintf(10, 0, "msp_stop %d", layer);
  return 1;
}

int AdvCmdMovieSetVolumeType(EngineContext* ctx) {
  VelSetVideoVolumeType(AdvStackPop(ctx));
  return 1;
}

// Multiplied as unsigned, so a huge script value wraps instead of overflowing a signed int. While
// muted, the new volume is only stored, and VEL is given 0.
int AdvCmdMovieSetVolume(EngineContext* ctx) {
  const int32_t volume = AdvStackPop(ctx);
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(volume) * 100u);
  Word(ctx, kVideoVolumeWord) = v;
  VelSoundSetVolume(Word(ctx, kVideoMuteWord) ? 0 : v, kVideoSoundType);
  VelDebugPrintf(10, 0, "movie_set_volume  %d", v);
  return 1;
}

// Undoes the factor of 100, so 8000 gives 80. The stored volume is reported even while muted.
int AdvCmdMovieGetVolume(EngineContext* ctx) {
  const int32_t v = Word(ctx, kVideoVolumeWord) / 100;
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] movie_get_volume", v);
  return 1;
}

// Unmuting sends the stored volume again, including one set while muted.
int AdvCmdMovieMute(EngineContext* ctx) {
  const int32_t flag = AdvStackPop(ctx);
  Word(ctx, kVideoMuteWord) = flag;
  VelSoundSetVolume(flag ? 0 : Word(ctx, kVideoVolumeWord), kVideoSoundType);
  VelDebugPrintf(10, 0, "movie_mute %d", flag);
  return 1;
}

// The result is -1 for a bad or empty layer, 0 for a sprite that is not a movie, and otherwise
// VEL's state bits.
int AdvCmdMspGetState(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  if (static_cast<uint32_t>(layer) >= static_cast<uint32_t>(kAdvLayerCount)) {
    VelDebugPrintf(0, 0, "error: msp_get_state %d", layer);
    AdvResultSet(ctx, -1);
    return 1;
  }
  const uint32_t h = LayerSprite(ctx, static_cast<uint32_t>(layer));
  if (h == 0) {
    VelDebugPrintf(0, 0, "error: msp_get_state %d / no image", layer);
    AdvResultSet(ctx, -1);
    return 1;
  }
  AdvResultSet(ctx, VelMSpriteCheck(h) ? VelMSpriteGetState(h) : 0);
  return 1;
}

// Results match msp_get_state for a bad layer or a still picture; 1 means the volume was set.
int AdvCmdMspSetVolume(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx), volume = AdvStackPop(ctx);
  if (static_cast<uint32_t>(layer) >= static_cast<uint32_t>(kAdvLayerCount)) {
    VelDebugPrintf(0, 0, "error: msp_set_volume %d", layer);
    AdvResultSet(ctx, -1);
    return 1;
  }
  const uint32_t h = LayerSprite(ctx, static_cast<uint32_t>(layer));
  if (h == 0) {
    VelDebugPrintf(0, 0, "error: msp_set_volume %d / no image", layer);
    AdvResultSet(ctx, -1);
    return 1;
  }
  if (!VelMSpriteCheck(h)) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  // Clamped to 0..100, so 130 becomes 100 and -5 becomes 0. This volume is passed on unscaled and
  // is not kept in SystemMemory.
  VelMSpriteSetVolumeEx(h, volume < 0 ? 0 : volume > 100 ? 100 : volume);
  AdvResultSet(ctx, 1);
  return 1;
}
