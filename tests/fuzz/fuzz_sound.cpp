// Fuzz entry for the sound readers VEL runs on game files: our WAV reader and the Ogg Vorbis
// open and decode, told apart by their contents as VelSoundLoad does.
#include <cstddef>
#include <cstdint>

#include "vel/headless/control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  int rate = 0, channels = 0;
  uint32_t frames = 0;
  VelHeadlessSoundDecode(data, static_cast<uint32_t>(size), &rate, &channels, &frames);
  return 0;
}
