// ani LISTING OUT.ani: assembles one .ani program (see ani_asm.h for the listing syntax).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/ani/ani_asm.h"

// Exits with 2 for a wrong argument count and 1 for a read, listing or write error. The output is
// opened only once assembly has succeeded, so a bad listing leaves an existing OUT.ani untouched.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ani LISTING OUT.ani\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ani: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> out;
  std::string error;
  if (!ani::Assemble(text.str(), &out, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream o(argv[2], std::ios::binary);
  o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A failed open also ends here, since it leaves the stream in a failed state.
  if (!o.flush()) {
    std::fprintf(stderr, "ani: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
