// Sprites from image names: "#AARRGGBB" colour names, or a file tried with each image
// extension in a fixed order. While a forced skip runs only size-only sprites are made, so
// skipping decodes no pixels.
#pragma once

#include <cstdint>

#include <vel/vel.h>

struct EngineContext;

// {extension, loader} pairs ending with a null extension; the first nonzero handle wins.
struct ImageLoaderEntry {
  const char* lpExtension;
  VelHandle (*lpLoad)(VelHandle render, const char* path, int priority);
};
struct ImageInfoLoaderEntry {
  const char* lpExtension;
  VelHandle (*lpLoad)(const char* path, int width, int height, int priority);
};
extern const ImageLoaderEntry ImageLoaderTable[7];
extern const ImageInfoLoaderEntry ImageInfoLoaderTable[7];

// Nonzero during a forced scene or history skip. Read on the main thread; work-thread jobs
// take the value with them.
int AdvSpriteSkipIs(const EngineContext* ctx);

// A sprite for the name, or 0 (logged). width and height size colour names and their info
// sprites; priority goes to every creator. skipping: make size-only sprites.
VelHandle AdvSpriteLoad(const char* name, int width, int height, int priority, int skipping);
// As AdvSpriteLoad; on the work thread, while it holds the render lock, the lock is left for
// the load (file reading and decoding need not stop the frame).
VelHandle AdvSpriteLoadUnlocked(const char* name, int width, int height, int priority, int skipping);
