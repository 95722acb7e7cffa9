// Lists of data pointers with numbered sub-lists. The list never owns its data.
#include <deque>
#include <vector>

#include "vel/core/handle_table.h"
#include "vel/core/internal.h"

namespace vel {
namespace {

// Keeps pointers in numbered deques, reached through handles that one shared table resolves.
// Pushes create the sub-list they name, while reads, pops and removals only look it up, so a
// sub-list not yet made behaves like an empty one. Sub-list numbers run from 0 to 255.
constexpr int kMaxSub = 256;

struct List {
  std::vector<std::deque<void*>> subs;
  // Growing fills the gap too: a push to sub 5 of a new list makes subs 0 to 5. The resize may
  // move the deques, so a returned pointer must not be kept across another creating call.
  std::deque<void*>* Sub(int sub, bool create) {
    if (sub < 0 || sub >= kMaxSub) return nullptr;
    if (static_cast<size_t>(sub) >= subs.size()) {
      if (!create) return nullptr;
      subs.resize(static_cast<size_t>(sub) + 1);
    }
    return &subs[static_cast<size_t>(sub)];
  }
};

HandleTable<List>& Lists() {
  static HandleTable<List> table;
  return table;
}

}  // namespace

void ListsClear() { Lists().Clear(); }

}  // namespace vel

using vel::Lists;

VEL_API VelHandle VelListCreate() {
  if (vel::AllocShouldFail()) return 0;
  return Lists().Add(std::make_unique<vel::List>());
}

VEL_API void VelListRelease(VelHandle list) { Lists().Remove(list); }

VEL_API int VelListPush(VelHandle list, void* data, int sub) {
  VEL_RESOLVE(l, Lists(), list, 0);
  auto* s = l->Sub(sub, true);
  if (s == nullptr) return 0;
  // Pop takes from the front as well, so this push gives last in, first out; VelListPushLast gives
  // a queue.
  s->push_front(data);
  return 1;
}

VEL_API int VelListPushLast(VelHandle list, void* data, int sub) {
  VEL_RESOLVE(l, Lists(), list, 0);
  auto* s = l->Sub(sub, true);
  if (s == nullptr) return 0;
  s->push_back(data);
  return 1;
}

VEL_API void* VelListPop(VelHandle list, int sub) {
  VEL_RESOLVE(l, Lists(), list, nullptr);
  auto* s = l->Sub(sub, false);
  if (s == nullptr || s->empty()) return nullptr;
  void* d = s->front();
  s->pop_front();
  return d;
}

// Scans from sub 0 upward, so lower numbers go first: with sub 0 empty, sub 2 is served before sub
// 7.
VEL_API void* VelListPopFirst(VelHandle list) {
  VEL_RESOLVE(l, Lists(), list, nullptr);
  for (auto& s : l->subs) {
    if (!s.empty()) {
      void* d = s.front();
      s.pop_front();
      return d;
    }
  }
  return nullptr;
}

VEL_API int VelListGetDataCount(VelHandle list, int sub) {
  VEL_RESOLVE(l, Lists(), list, 0);
  auto* s = l->Sub(sub, false);
  return s == nullptr ? 0 : static_cast<int>(s->size());
}

VEL_API void* VelListGetData(VelHandle list, int sub, int i) {
  VEL_RESOLVE(l, Lists(), list, nullptr);
  auto* s = l->Sub(sub, false);
  if (s == nullptr || i < 0 || static_cast<size_t>(i) >= s->size()) return nullptr;
  return (*s)[static_cast<size_t>(i)];
}

VEL_API int VelListRemove(VelHandle list, void* data, int sub) {
  VEL_RESOLVE(l, Lists(), list, 0);
  auto* s = l->Sub(sub, false);
  if (s == nullptr) return 0;
  for (auto it = s->begin(); it != s->end(); ++it) {
    if (*it == data) {
      // Erasing invalidates the iterator, hence the immediate return; only the match nearest the
      // front goes, and duplicates stay.
      s->erase(it);
      return 1;
    }
  }
  return 0;
}

VEL_API void* VelListFind(VelHandle list, int sub, VelListPos* pos) {
  if (pos == nullptr) return nullptr;
  *pos = VelListPos{list, sub, 0};
  return VelListGetData(list, sub, 0);
}

VEL_API void* VelListFindNext(VelListPos* pos) {
  if (pos == nullptr) return nullptr;
  // The position is a plain index. Removing A from A, B, C while at index 0 moves B there, so the
  // next call returns C.
  ++pos->index;
  return VelListGetData(pos->list, pos->sub, pos->index);
}
