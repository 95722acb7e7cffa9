// The picture sheet drawn by "%N": square cells of side width / 16, row by row from 0.
#include <unordered_map>

#include <vel/vel.h>
#include "vel/font/font_internal.h"
#include "vel/image/image.h"

namespace vel::font {
namespace {

// Holds one sheet image for the process and hands out its cells scaled to a requested size.
// Loading works out the cell side and how many cells the whole rows give; PictureGet samples a
// cell on first request and caches it by number and size. Load and unload take the font mutex, but
// PictureGet does not, so its caller must hold it.
struct Sheet {
  bool bLoaded = false;
  vel::image::Image image;
  int nCell = 0;
  int nCount = 0;
  // Scaled cells: key n << 11 | size.
  std::unordered_map<uint32_t, std::vector<uint32_t>> scaled;
};

Sheet& S() {
  static Sheet s;
  return s;
}

}  // namespace

bool PictureGet(int n, int size, const uint32_t** pixels) {
  Sheet& s = S();
  if (!s.bLoaded || n < 0 || n >= s.nCount || size <= 0 || size > 1024) return false;
  // A size of at most 1024 fits the low 11 bits, so keys cannot collide: cell 3 at size 24 gives
  // 6144 + 24 = 6168.
  uint32_t key = static_cast<uint32_t>(n) << 11 | static_cast<uint32_t>(size);
  auto it = s.scaled.find(key);
  if (it == s.scaled.end()) {
    // Clearing frees pixels handed out earlier, so a returned pointer must be used up before the
    // next call.
    if (s.scaled.size() > 256) s.scaled.clear();
    std::vector<uint32_t> out(static_cast<size_t>(size) * size);
    int per_row = s.image.width / s.nCell;
    int cx = (n % per_row) * s.nCell, cy = (n / per_row) * s.nCell;
    // Nearest sampling: the sheets are small pixel-art symbols.
    for (int y = 0; y < size; ++y) {
      int sy = cy + y * s.nCell / size;
      for (int x = 0; x < size; ++x) {
        int sx = cx + x * s.nCell / size;
        out[static_cast<size_t>(y) * size + x] = s.image.pixels[static_cast<size_t>(sy) * s.image.width + sx];
      }
    }
    it = s.scaled.emplace(key, std::move(out)).first;
  }
  *pixels = it->second.data();
  return true;
}

}  // namespace vel::font

VEL_API int VelExFontLoad(const char* name) {
  if (name == nullptr || *name == 0) return 0;
  vel::image::Image img;
  vel::image::ImageExtras ex;
  std::string base;
  if (vel::image::LoadImageFile(name, &img, &ex, &base) != vel::image::LoadStatus::kOk || img.width < 16) {
    VelDebugPrintf(16, 0, "font ex load error : %s", name);
    return 0;
  }
  int cell = img.width / 16;
  // Only whole rows count: a 256 x 40 sheet has cells of 16 and 2 rows, giving 32 pictures.
  int count = 16 * (img.height / cell);
  if (count <= 0) {
    VelDebugPrintf(16, 0, "font ex load error : %s", name);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(vel::font::Mutex());
  auto& s = vel::font::S();
  s.image = std::move(img);
  s.nCell = cell;
  s.nCount = count;
  s.scaled.clear();
  s.bLoaded = true;
  return 1;
}

VEL_API void VelExFontUnload() {
  std::lock_guard<std::recursive_mutex> lock(vel::font::Mutex());
  auto& s = vel::font::S();
  s = vel::font::Sheet{};
}
