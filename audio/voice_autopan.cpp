// Auto-pan of playing voices: follows the image or step the voice's auto-pan entry names.
#include "audio/sound_frame.h"

void AdvVoicePanUpdate(EngineContext* ctx, int channel) {
  (void)ctx;
  (void)channel;
}
