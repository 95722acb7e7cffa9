// Pending dirty marks and the merge of dirty boxes into a few rectangles.
#include "vel/render/dirty.h"

#include <algorithm>
#include <mutex>

namespace vel::render {

namespace {

std::mutex g_mutex;
std::vector<ComposeBox> g_boxes;
bool g_full = false;
constexpr size_t kMaxPending = 256;  // past this, one union box is as good

int64_t Area(const ComposeBox& b) { return static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0); }

ComposeBox Union(const ComposeBox& a, const ComposeBox& b) {
  return ComposeBox{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

void DirtyMarkScreen() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_full = true;
  g_boxes.clear();
}

void DirtyMarkBox(const ComposeBox& box) {
  if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_full) return;
  if (g_boxes.size() >= kMaxPending) {
    ComposeBox u = box;
    for (const ComposeBox& b : g_boxes) u = Union(u, b);
    g_boxes.assign(1, u);
    return;
  }
  g_boxes.push_back(box);
}

void DirtyMarkSprite(uint32_t sprite) {
  if (std::shared_ptr<Sprite> s = Sprites().Get(sprite)) s->bMarked = true;
}

void DirtyTake(std::vector<ComposeBox>* boxes, bool* full) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *full = g_full;
  boxes->insert(boxes->end(), g_boxes.begin(), g_boxes.end());
  g_boxes.clear();
  g_full = false;
}

void DirtyMerge(std::vector<ComposeBox>* boxes, int max) {
  std::vector<ComposeBox>& v = *boxes;
  if (v.size() > 64) {  // too many to pair up cheaply: one box
    ComposeBox u = v[0];
    for (const ComposeBox& b : v) u = Union(u, b);
    v.assign(1, u);
    return;
  }
  // Join any pair whose union wastes little (overlapping or touching boxes, a glyph row), then
  // the cheapest pairs until at most `max` remain.
  for (;;) {
    size_t bi = 0, bj = 0;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < v.size(); ++i)
      for (size_t j = i + 1; j < v.size(); ++j) {
        int64_t waste = Area(Union(v[i], v[j])) - Area(v[i]) - Area(v[j]);
        if (waste < best) {
          best = waste;
          bi = i;
          bj = j;
        }
      }
    if (best == INT64_MAX) return;
    bool cheap = best <= 0 || best <= (Area(v[bi]) + Area(v[bj])) / 4 + 4096;
    if (!cheap && v.size() <= static_cast<size_t>(max)) return;
    v[bi] = Union(v[bi], v[bj]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

}  // namespace vel::render
