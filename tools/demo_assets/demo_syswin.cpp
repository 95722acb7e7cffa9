#include "tools/demo_assets/demo_syswin.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace demo_assets {

namespace {

// Inside the arrow: a triangle from the tip down and to the right, plus a short tail.
bool InArrow(int x, int y) {
  if (x < 1 || y < 1) return false;
  const int dx = x - 1, dy = y - 1;
  if (dy <= 20 && dx <= dy * 2 / 3) return true;           // the head
  const int shift = dx - (dy - 13) / 2;
  if (dy >= 13 && dy <= 27 && shift >= 3 && shift <= 6) return true;  // the tail
  return false;
}

}  // namespace

bool WriteSyswinCursor(const std::string& dir, std::string* error) {
  constexpr int W = 32, H = 32;
  std::vector<uint8_t> file(18, 0);
  file[2] = 2;  // uncompressed true colour
  file[12] = W;
  file[14] = H;
  file[16] = 32;
  file[17] = 0x28;  // 8 alpha bits, top row first
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t b = 0, g = 0, r = 0, a = 0;
      if (InArrow(x, y)) {
        // A warm orange, lighter toward the tip.
        r = 255;
        g = static_cast<uint8_t>(200 - y * 3);
        b = static_cast<uint8_t>(90 - y * 2);
        a = 255;
      } else {
        for (int oy = -1; oy <= 1 && a == 0; ++oy)
          for (int ox = -1; ox <= 1; ++ox)
            if (InArrow(x + ox, y + oy)) {
              r = 60, g = 30, b = 20, a = 255;  // the outline
              break;
            }
      }
      file.push_back(b);
      file.push_back(g);
      file.push_back(r);
      file.push_back(a);
    }
  const std::string path = dir + "/syswin_cursor.tga";
  std::ofstream o(path, std::ios::binary);
  o.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!o.flush()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace demo_assets
