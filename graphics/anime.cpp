// Empty until the .ani programs are built: the pool and graphic.dat already call these.
#include "graphics/anime.h"

void AdvAnimeReleaseAll() {}

int AdvAnimeLoad(const char* name, GraphObject* obj) {
  (void)name;
  (void)obj;
  return 0;
}

void AdvAnimeRelease(uint32_t handle) { (void)handle; }

void AdvAnimeStart(uint32_t handle) { (void)handle; }

void AdvAnimeRunOnce(uint32_t handle) { (void)handle; }
