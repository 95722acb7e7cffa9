// VEL video: movies played full screen and movie sprites, decoded by FFmpeg on a thread per
// movie and shown by the VEL clock (headless: strictly, so two runs give the same frames).
//
// Movies open through VelFileCreate (loose files, then .pac archives); FFmpeg is never handed
// a path and may open nothing else. A movie sprite is a sprite of kind VEL_SPRITE_MOVIE: its
// pixels are replaced with every picture (VelSpriteLock returns null), VelSpriteRelease stops
// its decoder first. Unless a line says otherwise 0, a stale handle or a sprite that is no
// movie makes a call a no-op. Main thread or under the render lock, unless a line says so.
#pragma once

#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// A hidden sprite of the movie's picture size showing picture 0 (decoded before return); state
// 0 until VelMSpritePlay. 0: missing file (nothing logged), not playable (a level-16 line), or
// 16 movies already open (level 0). Any thread.
VEL_API VelHandle VelMSpriteLoad(VelHandle render, const char* path, int priority);
// A size-only movie sprite (used while skipping): reads the movie's size only, decodes nothing.
// It answers Check 1, Play 1 and state 4. 0 when missing or not playable. Any thread.
VEL_API VelHandle VelMSpriteInfoCreate(const char* path, int width, int height, int priority);
// 1 for movie and movie-info sprites, else 0.
VEL_API int VelMSpriteCheck(VelHandle sprite);
// (Re)starts at movie time 0 = this frame's time; loop nonzero loops (between the loop points).
// 1, or 0 for a sprite that is no movie.
VEL_API int VelMSpritePlay(VelHandle sprite, int loop);
// Loop points in ms (end 0 = the file's end): a looping movie plays to end, then from start.
// start >= end != 0, or points past the end: the whole file loops (level-16 line at Play).
VEL_API void VelMSpriteSetLoopPoint(VelHandle sprite, uint32_t start, uint32_t end);
// 0: a looping movie plays on to the file's end and ends there.
VEL_API void VelMSpriteSetLoop(VelHandle sprite, int loop);
// Holds the picture, stops the sound; state 4. VelMSpritePlay starts again.
VEL_API void VelMSpriteStop(VelHandle sprite);
// Pause and resume: locked time does not count as movie time.
VEL_API void VelMSpriteLock(VelHandle sprite);
VEL_API void VelMSpriteUnlock(VelHandle sprite);
enum : int { VEL_MOVIE_PLAYING = 1, VEL_MOVIE_LOCKED = 2, VEL_MOVIE_ENDED = 4, VEL_MOVIE_LOOPING = 8 };
// OR of the bits above; 0 loaded and not played yet; 4 for 0, a stale handle or no movie.
VEL_API int VelMSpriteGetState(VelHandle sprite);
// The movie's own volume, 0..100 (clamped). Default 100.
VEL_API void VelMSpriteSetVolumeEx(VelHandle sprite, int volume);
// The sound type (0..6) whose volume every movie follows, playing ones too; default 0. Other
// values: a level-16 line, nothing changed. Any thread.
VEL_API void VelSetVideoVolumeType(int type);

// Full screen: plays path over the whole screen, fitted at its display aspect with black
// around it, from this frame on; events, tasks and the mixer go on. It ends at its end, on a
// push of a decide key, Esc or the right button (unless flags bit 0: not skippable), or when
// another one starts. 1 once its first picture decoded, else 0 (missing: nothing logged).
// Main thread.
VEL_API int VelVideoPlay(const char* path, int flags);
// 1 while a full-screen movie plays; it falls in the video step of the frame the movie ends.
// Any thread.
VEL_API int VelIsMovie();
