// krxconv: wraps a PNG file into our .krx container (vel/image/KRX.md).
//
//   krxconv [options] input.png output.krx
//     --origin X,Y      initial sprite position (default 0,0)
//     --cell W,H        cell size of a sprite sheet (default: the whole picture)
//     --cells N         cell count
//     --frame-ms N      milliseconds per animation frame
//     --colour AARRGGBB initial colour modulator (default FFFFFFFF)
//     --base NAME       makes a difference image over base image NAME (a plain file name)
//     --size W,H        the base's size (required with --base)
//     --diff X,Y        where the PNG goes on the base (default 0,0)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "vel/image/krx_format.h"

namespace {

// Builds a .krx file by putting a header in front of an unchanged PNG. main fills the header from
// defaults and options, then reads the PNG's own size out of its first bytes. For a plain image
// that size becomes the header's size; a difference image takes the size of its base from --size
// instead. The output is opened only after the options and the PNG have passed their checks, so a
// rejected run leaves an existing output file alone.
int Usage(const char* why) {
  std::fprintf(stderr, "krxconv: %s\nusage: krxconv [--origin X,Y] [--cell W,H] [--cells N] [--frame-ms N]\n"
               "               [--colour AARRGGBB] [--base NAME --size W,H [--diff X,Y]] input.png output.krx\n", why);
  return 2;
}

// Parses "X,Y" with nothing before the comma but a number and nothing after the second one. The
// outputs are written only on success. Negative values are stored as 16-bit two's complement, so
// -1 becomes 65535.
bool Pair(const char* s, long lo, long hi, uint16_t* a, uint16_t* b) {
  char* end = nullptr;
  long x = std::strtol(s, &end, 10);
  if (end == s || *end != ',') return false;
  const char* t = end + 1;
  long y = std::strtol(t, &end, 10);
  if (end == t || *end != 0 || x < lo || x > hi || y < lo || y > hi) return false;
  *a = static_cast<uint16_t>(x);
  *b = static_cast<uint16_t>(y);
  return true;
}

// A number too big for long makes strtol return LONG_MAX or LONG_MIN, which the callers' 16-bit
// limits then reject.
bool Number(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end == s || *end != 0 || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ReadAll(const char* path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  vel::krx::Header h = vel::krx::DefaultHeader();
  bool have_size = false;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    // An option at the end of the line sees an empty string here, so strlen and strpbrk below
    // never get a null pointer; has_value tells the two cases apart.
    const char* v = has_value ? argv[i + 1] : "";
    if (a == "--origin") {
      if (!has_value || !Pair(v, -32768, 32767, &h.origin_x, &h.origin_y)) return Usage("bad --origin");
    } else if (a == "--cell") {
      if (!has_value || !Pair(v, 0, 8192, &h.cell_w, &h.cell_h)) return Usage("bad --cell");
    } else if (a == "--cells" || a == "--frame-ms") {
      long n;
      if (!has_value || !Number(v, 0, 65535, &n)) return Usage("bad count");
      (a == "--cells" ? h.cell_count : h.ms_per_frame) = static_cast<uint16_t>(n);
    } else if (a == "--colour") {
      char* end = nullptr;
      unsigned long c = has_value ? std::strtoul(v, &end, 16) : 0;
      if (!has_value || end == v || *end != 0 || c > 0xFFFFFFFFul) return Usage("bad --colour");
      h.colour = static_cast<uint32_t>(c);
    } else if (a == "--base") {
      size_t n = std::strlen(v);
      // The name must leave room for a terminating zero in the field, and it may not hold a path
      // separator, a drive colon or a leading dot.
      if (!has_value || n == 0 || n >= vel::krx::kBaseNameSize || std::strpbrk(v, "/\\:") || v[0] == '.')
        return Usage("--base takes a plain file name of at most 31 bytes");
      // Clearing the whole field first keeps a longer name from an earlier --base from showing
      // behind a shorter one.
      std::memset(h.base_name, 0, sizeof h.base_name);
      std::memcpy(h.base_name, v, n);
      h.flags |= vel::krx::kFlagDifference;
    } else if (a == "--size") {
      if (!has_value || !Pair(v, 1, 8192, &h.width, &h.height)) return Usage("bad --size");
      have_size = true;
    } else if (a == "--diff") {
      if (!has_value || !Pair(v, -32768, 32767, &h.diff_x, &h.diff_y)) return Usage("bad --diff");
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option");
    } else {
      files.push_back(argv[i]);
      // A file name has no value after it, so it skips the extra step at the loop's end that moves
      // past an option's value.
      continue;
    }
    ++i;
  }
  if (files.size() != 2) return Usage("need an input and an output file");

  std::vector<uint8_t> png;
  if (!ReadAll(files[0], &png)) {
    std::fprintf(stderr, "krxconv: cannot read %s\n", files[0]);
    return 1;
  }
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The first 24 bytes hold the 8-byte signature, the IHDR chunk's length and type (4 bytes each),
  // and the width and height (4 bytes each).
  if (png.size() < 24 || std::memcmp(png.data(), sig, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    std::fprintf(stderr, "krxconv: %s is not a PNG file\n", files[0]);
    return 1;
  }
  // PNG numbers are big-endian. The top byte is widened to unsigned first, since shifting it by 24
  // as an int could reach the sign bit. Bytes 00 00 02 80 give 640.
  uint32_t pw = static_cast<uint32_t>(png[16]) << 24 | png[17] << 16 | png[18] << 8 | png[19];
  uint32_t ph = static_cast<uint32_t>(png[20]) << 24 | png[21] << 16 | png[22] << 8 | png[23];
  if (pw == 0 || ph == 0 || pw > 8192 || ph > 8192) {
    std::fprintf(stderr, "krxconv: %s: size %ux%u out of range (1..8192)\n", files[0], pw, ph);
    return 1;
  }
  bool difference = (h.flags & vel::krx::kFlagDifference) != 0;
  // These checks wait until all options are read, so --size and --base may come in either order.
  if (difference && !have_size) return Usage("--base needs --size (the base image's size)");
  if (!difference) {
    if (have_size) return Usage("--size is only for difference images");
    h.width = static_cast<uint16_t>(pw);
    h.height = static_cast<uint16_t>(ph);
  }

  platform::ByteWriter w;
  vel::krx::HeaderLayout(w, h);
  w.Bytes(png.data(), png.size());
  FILE* f = std::fopen(files[1], "wb");
  if (!f) {
    std::fprintf(stderr, "krxconv: cannot write %s\n", files[1]);
    return 1;
  }
  bool ok = std::fwrite(w.Data(), 1, w.Pos(), f) == w.Pos();
  // fclose stands first so that it runs even after a short write, and its failure also counts as a
  // failed write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "krxconv: writing %s failed\n", files[1]);
    return 1;
  }
  return 0;
}
