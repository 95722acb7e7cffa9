// .mix lists: up to eight voices named in 32-byte records that play together.
#include <cstring>

#include <vel/vel.h>

#include "audio/voice.h"

void VoiceMixParse(const uint8_t* data, size_t size, VoiceMixList* out) {
  *out = {};
  size_t used = 0;
  for (int i = 0; i < kVoiceLineChannels && used < size; ++i) {
    const size_t n = size - used < kMixRecordBytes ? size - used : kMixRecordBytes;
    const uint8_t* rec = data + used;
    used += n;
    if (n < kMixRecordBytes) continue;  // a short record is not a name
    char* name = out->szName[i];
    for (int k = 0; k < kMixRecordBytes && rec[k] != 0; ++k) {
      uint8_t c = rec[k];
      if (c >= 0x80) {
        // A double-byte character: its trail byte is taken as it is.
        name[k] = static_cast<char>(c);
        if (++k < kMixRecordBytes) name[k] = static_cast<char>(rec[k]);
        if (k < kMixRecordBytes && rec[k] == 0) break;
        continue;
      }
      name[k] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
}

int VoiceMixLoad(const char* name, VoiceMixList* out) {
  char path[kSoundNameBytes + 8];
  std::snprintf(path, sizeof path, "%.*s.mix", static_cast<int>(strnlen(name, kSoundNameBytes)), name);
  VelFileEntry entry{};
  const int f = VelFileCreate(path, &entry);
  if (f < 0) return 0;
  // Eight records at most are ever used.
  uint8_t bytes[kVoiceLineChannels * kMixRecordBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    const int n = VelFileRead(f, bytes + got, static_cast<int>(sizeof bytes - got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  VelFileClose(f);
  VoiceMixParse(bytes, got, out);
  return 1;
}
