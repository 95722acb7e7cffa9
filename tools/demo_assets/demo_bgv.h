// The demo's background voice: a murmuring crowd under a scene.
#pragma once

#include <string>

namespace demo_assets {

// BGV_MURMUR.ogg: a seamless 4 s loop of band-passed noise with a slow swell, 22.05 kHz mono.
bool WriteBgvMurmur(const std::string& dir, std::string* error);

}  // namespace demo_assets
