// VEL movie sprites: a video file decoded into a sprite.
//
// Not built yet: both creators return 0. When the file exists a level-16 line says so once,
// so a game that uses movie sprites is told why they do not appear. Any thread.
#pragma once

#include <vel/api.h>
#include <vel/core.h>

// A sprite that plays the video at path; 0 when it cannot be made.
VEL_API VelHandle VelMSpriteLoad(VelHandle render, const char* path, int priority);
// A size-only movie sprite (used while skipping); 0 when it cannot be made.
VEL_API VelHandle VelMSpriteInfoCreate(const char* path, int width, int height, int priority);
// Starts a movie sprite (loop: 1 plays it round). Not built yet: a no-op, said once at level 16.
// Main thread or under the render lock.
VEL_API void VelMSpritePlay(VelHandle sprite, int loop);
