// Movie sprites are not decoded yet: the creators refuse, and say so once when there was a
// movie to play (a missing file is the usual case while the loader probes extensions).
#include <atomic>

#include <vel/file.h>
#include <vel/video.h>

namespace {

std::atomic<bool> g_noted{false};
std::atomic<bool> g_play_noted{false};

VelHandle Refuse(const char* path) {
  if (path == nullptr || g_noted.load(std::memory_order_relaxed)) return 0;
  int fd = VelFileCreate(path, nullptr);
  if (fd < 0) return 0;
  VelFileClose(fd);
  if (!g_noted.exchange(true)) VelDebugPrintf(16, 0, "movie sprites are not built yet: %s", path);
  return 0;
}

}  // namespace

VEL_API VelHandle VelMSpriteLoad(VelHandle render, const char* path, int priority) {
  (void)render;
  (void)priority;
  return Refuse(path);
}

VEL_API VelHandle VelMSpriteInfoCreate(const char* path, int width, int height, int priority) {
  (void)width;
  (void)height;
  (void)priority;
  return Refuse(path);
}

VEL_API void VelMSpritePlay(VelHandle sprite, int loop) {
  (void)loop;
  if (sprite != 0 && !g_play_noted.exchange(true)) VelDebugPrintf(16, 0, "movie sprites are not built yet: play");
}
