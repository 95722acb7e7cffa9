// Generational handle tables: 32-bit handles, 0 = none, never reused within a run. Every
// public VEL entry resolves its handle once through VEL_RESOLVE; internal code trusts objects.
//
// A lookup shares ownership of the object: a release on another thread takes the handle out
// at once, and the object itself goes when the last call still using it returns, so a setter
// racing a release writes into a live (if orphaned) object, never into freed memory.
#pragma once

#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <algorithm>

#include <vel/core.h>

namespace vel {

// Logs (level 16, at most once per call site) that a public function got 0 or a stale handle.
// The flag is shared by every thread that reaches the call site.
inline void NoteBadHandle(const char* function, uint32_t handle, std::atomic<bool>* logged_once) {
  // 0 is "no sprite" and reaches VEL every frame; only stale handles point at a bug.
  if (handle == 0 || logged_once->exchange(true, std::memory_order_relaxed)) return;
  VelDebugPrintf(16, 0, "%s: invalid handle %08X", function, handle);
}

template <class T>
class HandleTable {
 public:
  // Takes ownership; returns the new handle (never 0, never a previous one).
  uint32_t Add(std::unique_ptr<T> obj) {
    std::shared_ptr<T> shared(std::move(obj));
    std::lock_guard<std::mutex> lock(m_);
    uint32_t h = next_++;
    if (next_ == 0) next_ = 1;
    map_.emplace(h, std::move(shared));
    return h;
  }
  // The object behind h (kept alive while the caller holds it), nullptr for 0 or a stale handle.
  std::shared_ptr<T> Get(uint32_t h) {
    if (h == 0) return nullptr;
    std::lock_guard<std::mutex> lock(m_);
    auto it = map_.find(h);
    return it == map_.end() ? nullptr : it->second;
  }
  // Detaches the object (nullptr when stale). It is destroyed when the caller and every call
  // still using it have let it go.
  std::shared_ptr<T> Remove(uint32_t h) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = map_.find(h);
    if (it == map_.end()) return nullptr;
    std::shared_ptr<T> obj = std::move(it->second);
    map_.erase(it);
    return obj;
  }
  // All live handles in creation order.
  std::vector<uint32_t> Handles() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<uint32_t> out;
    out.reserve(map_.size());
    for (auto& kv : map_) out.push_back(kv.first);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Removes everything (VelUninit).
  void Clear() {
    std::unordered_map<uint32_t, std::shared_ptr<T>> old;
    {
      std::lock_guard<std::mutex> lock(m_);
      old.swap(map_);
    }
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_);
    return map_.size();
  }

 private:
  std::mutex m_;
  std::unordered_map<uint32_t, std::shared_ptr<T>> map_;
  uint32_t next_ = 1;
};

}  // namespace vel

// Resolves `handle` in `table` into `var` (held until the function returns), or logs once and
// returns `fallback`.
#define VEL_RESOLVE(var, table, handle, fallback)                       \
  auto var = (table).Get(handle);                                       \
  if (var == nullptr) {                                                 \
    static std::atomic<bool> vel_logged_once_{false};                   \
    ::vel::NoteBadHandle(__func__, (handle), &vel_logged_once_);        \
    return fallback;                                                    \
  }
