// config.dat: window placement and display parameters, read before VEL starts and written
// after it stops. Exactly 36 bytes: nine little-endian 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <vel/vel.h>

struct ConfigRecord {
  int32_t nWindowX;
  int32_t nWindowY;
  int32_t nWindowWidth;
  int32_t nWindowHeight;
  uint32_t dwRenderFlags;  // bit 0 filtered scaling ("NA" clears), bit 3 accelerated ("DX"/"DIB")
  uint32_t dwExtra[4];     // further VEL parameters; dwExtra[2] is the word "VS" clears
};
static_assert(sizeof(ConfigRecord) == 36, "config.dat layout");
constexpr size_t kConfigFileSize = 36;

// The one layout, for reading and writing alike.
template <class IO>
void AdvConfigLayout(IO& io, ConfigRecord& r) {
  io.Field(r.nWindowX);
  io.Field(r.nWindowY);
  io.Field(r.nWindowWidth);
  io.Field(r.nWindowHeight);
  io.Field(r.dwRenderFlags);
  for (uint32_t& w : r.dwExtra) io.Field(w);
}

// A file of any size but 36 bytes is no config.
bool AdvConfigParse(const uint8_t* data, size_t size, ConfigRecord* out);
std::vector<uint8_t> AdvConfigSerialize(const ConfigRecord& r);

// The stored window made fit for this display: a width or height below the system minimum
// becomes the base screen size, then the rectangle is kept inside the usable area.
void AdvConfigWindowFit(ConfigRecord* r, const VelRect& usable, int min_width, int min_height, int screen_width,
                        int screen_height);

// Reads "<save folder>\config.dat" into p, or writes the defaults (window centred) when it is
// missing or not 36 bytes. 1 when the file was read.
int AdvConfigLoad(VelInitParams* p);
// Writes the defaults for p (its size centred on the display) to path (CP932) and sets p's
// position to match. 1 on success.
int AdvConfigDefaultWrite(const char* path, VelInitParams* p);
// Saves VEL's live parameters (render bit 3 set). 1 on success. A file that cannot be created
// is left alone silently; one that was created but not written shows the report box.
int AdvConfigSave();
