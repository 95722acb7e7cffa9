#include "tools/demo_assets/demo_anime.h"

#include <fstream>
#include <vector>

#include "tools/ani/ani_asm.h"

namespace demo_assets {

namespace {

struct Program {
  const char* file;
  const char* listing;
};

const Program kPrograms[] = {
    // A slow breath: up and a little larger, then back.
    {"breathe.ani",
     "loop: move_sine 0 -6 0 900\nscale 2 900\nwait 900\n"
     "move_sine 0 6 0 900\nscale -2 900\nwait 900\njump loop\n"},
    // The click-wait icon bobs by 4 pixels.
    {"bob.ani", "loop: move 0 -4 0 250\nwait 250\nmove 0 4 0 250\nwait 250\njump loop\n"},
    {"pulse.ani", "loop: scale 8 400\nwait 400\nscale -8 400\nwait 400\njump loop\n"},
    // One sub-program spins, the other fades in and out.
    {"sparkle.ani",
     "sub 0 spin\nsub 1 fade\nwait forever\n"
     "spin: rotate 0 0 360 1200\nwait 1200\njump spin\n"
     "fade: alpha -200 300\nwait 300\nalpha 200 300\nwait 300\njump fade\n"},
    // A shooting star: down to the left across the sky, fading out as it goes.
    {"star.ani", "move -520 260 0 900\nalpha -255 900\nwait forever\n"},
};

}  // namespace

bool WriteAnimePrograms(const std::string& dir, std::string* error) {
  for (const Program& p : kPrograms) {
    std::vector<uint8_t> bytes;
    if (!ani::Assemble(p.listing, &bytes, error)) {
      *error = std::string(p.file) + ": " + *error;
      return false;
    }
    std::ofstream o(dir + "/" + p.file, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!o.flush()) {
      *error = "cannot write " + dir + "/" + p.file;
      return false;
    }
  }
  return true;
}

}  // namespace demo_assets
