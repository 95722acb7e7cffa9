// VEL sound: sounds loaded from Ogg Vorbis or WAV files, mixed in float stereo at the output
// rate and played through the audio device (or silently on time without one).
//
// Every function may be called from the main thread and the work thread. A handle of 0 or a
// released sound is a no-op that returns the fallback its line names. Loading reads and
// decodes on the caller's thread; the audio thread never reads files.
//
// Volumes are 0..10000 (linear, 10000 = as recorded), pans -10000 (left) .. 10000 (right).
// A sound's level is its samples x primary x type volume x channel volume x its fade envelope;
// volume and pan changes glide over 5 ms so they never click.
//
// Sound types (second argument of VelSoundLoad and VelSoundSetVolume): 0 movies, 1 voices,
// 2 background voices, 3 BGM, 4..6 sound effects; 0..7 are accepted.
#pragma once

#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// Loop points handed to VelSoundLoad. With dwLoopFlag nonzero a sound played looping jumps
// from source frame nParam2 (0 = its end) back to frame nParam1; nParam3 is kept, unused.
// Frames are counted at the file's own rate.
struct SoundParams {
  uint32_t dwLoopFlag;
  int32_t nParam1;
  int32_t nParam2;
  int32_t nParam3;
};
static_assert(sizeof(SoundParams) == 16);

// VelSoundGetState answers.
enum : int { VEL_SOUND_LOADED = 0, VEL_SOUND_PLAYING = 1, VEL_SOUND_STOPPED = 2, VEL_SOUND_PAUSED = 3 };

// Opens a sound file (".ogg" or ".wav", told apart by their contents) of the given type.
// params may be nullptr. Returns the handle, or 0 when the file is missing (silently), damaged
// or of an unknown kind (a level-0 line), or the type is outside 0..7.
VEL_API VelHandle VelSoundLoad(const char* path, int type, const SoundParams* params);
// Frees the sound at once (it stops without a fade). 0/stale: nothing.
VEL_API void VelSoundRelease(VelHandle h);

// Starts the sound from its first frame (clearing a pause); loop 1 repeats it. 0/stale: nothing.
VEL_API void VelSoundPlay(VelHandle h, int loop);
// As VelSoundPlay, rising from silence to full level over ms.
VEL_API void VelSoundPlayFade(VelHandle h, int loop, int ms);
// Nonzero while the sound plays, is paused or is fading out. 0/stale: 0.
VEL_API int VelSoundPlayIs(VelHandle h);
// Ends playback after a 5 ms glide (VelSoundStop) or a fade of ms; the sound stays loaded.
VEL_API void VelSoundStop(VelHandle h);
VEL_API void VelSoundStopFade(VelHandle h, int ms);
// pause 1: fades down over ms and holds its place; 0: fades back up over ms (a sound that is
// not paused is left alone). 0/stale: nothing.
VEL_API void VelSoundPause(VelHandle h, int pause, int ms);
// VEL_SOUND_LOADED / PLAYING / STOPPED / PAUSED. 0/stale: VEL_SOUND_STOPPED.
VEL_API int VelSoundGetState(VelHandle h);

// Volume of every sound of a type, present and future.
VEL_API void VelSoundSetVolume(int volume, int type);
// Master volume over every sound.
VEL_API void VelSoundSetPrimaryVolume(int volume);
// Volume of one sound (10000 when loaded). Get returns the value last set; 0/stale: 0.
VEL_API void VelSoundSetVolumeChannel(VelHandle h, int volume);
VEL_API int VelSoundGetVolumeChannel(VelHandle h);
// Pan of one sound (0 when loaded). A mono sound feeds both sides.
VEL_API void VelSoundSetPanChannel(VelHandle h, int pan);

// Voice speed: every type-1 sound, playing ones too, runs at 1 + offset/100 times its speed
// (held within 0.25..4). Returns the previous offset; 0.0 is normal speed.
VEL_API float VelSetVoiceSpeed(float offset);
VEL_API float VelGetVoiceSpeed();

// The BGM decks. Type-3 sounds live in two decks: deck 0 the newest, deck 1 the one before.
// Loading a type-3 sound (VelSoundLoad or VelSoundLoadSetReserved) gives back deck 0's handle
// when deck 0 plays or holds paused the same name (case-insensitive, ".ogg"/".wav" ignored)
// with equal params; otherwise deck 0 moves to deck 1 and whatever deck 1 held is freed.
// Playing a type-3 sound makes it current; a playing other deck fades out over the same ms and
// is freed when it has stopped (a pending reservation there is cancelled). Playing one that
// plays goes on; a paused one resumes with the fade.

// A BGM to be opened later (type 3 only; other types give 0): holds name and params. Played,
// it is opened at the next frame start (name + ".ogg", then ".wav") when still in a deck and
// starts then; one that does not open logs "sound load error [name]" and ends. Until then
// VelSoundPlayIs is nonzero and VelSoundGetState says playing.
VEL_API uint32_t VelSoundLoadSetReserved(const char* name, int type, const SoundParams* params);
// (3, h, 0) cancels a pending start (the reservation ends). 1 when one was cancelled, else 0.
VEL_API int VelSoundSetReserved(int type, uint32_t h, int value);
// Frees every sound of the type, reservations included.
VEL_API void VelSoundReleaseEx(int type);
// Parameter n of a channel: for type 3 the channel is a deck (0, 1); for other types the
// ch-th live sound of the type in load order. n: 0 state (0 none, 1 loaded, 2 playing,
// 3 paused, 4 stopping, 5 reserved), 1 position ms, 2 length ms, 3 channel volume, 4 loop,
// 5 file rate, 18 live (1) or idle (0). Anything else, or no such channel: 0.
VEL_API int VelSoundGetParamByType(int type, int channel, int n);
// VelSoundGetParamByType (3, channel, n).
VEL_API int VelSoundGetParam(int channel, int n);
// A deck's state number (n 0 above); -1 for a channel other than 0 and 1.
VEL_API int VelSoundGetStatus(int channel);
// The deck of the type-3 sound last started while it is live, else -1.
VEL_API int VelSoundGetNowChannel();
// Live decks (type 3) or live sounds of the type: loaded, playing, paused, stopping, reserved.
VEL_API int VelSoundGetChannelCount(int type);
