// Fuzz entry for graphic.dat: the load (bucket table checked against the size, optional
// descrambling) and look-ups that walk every bucket's records.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/graphic_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AdvGraphicDataLoadBytes(data, size);
  GraphicRecord r;
  char name[2] = {0, 0};
  for (int c = 1; c < 256; ++c) {  // one look-up per bucket, and the never-found 255
    name[0] = static_cast<char>(c);
    AdvGraphicFind(name, &r);
  }
  // A name taken from the input itself, so records with real names are compared whole.
  if (size > 2056 + 32) {
    char key[33] = {};
    std::memcpy(key, data + 2056, 32);
    AdvGraphicFind(key, &r);
  }
  AdvGraphicDataFree(nullptr);
  return 0;
}
