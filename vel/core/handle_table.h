// Generational handle tables: 32-bit handles, 0 = none, never reused within a run. Every
// public VEL entry resolves its handle once through VEL_RESOLVE; internal code trusts objects.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <algorithm>

namespace vel {

// Logs (level 16, at most once per call site) that a public function got 0 or a stale handle.
void NoteBadHandle(const char* function, uint32_t handle, bool* logged_once);

template <class T>
class HandleTable {
 public:
  // Takes ownership; returns the new handle (never 0, never a previous one).
  uint32_t Add(std::unique_ptr<T> obj) {
    std::lock_guard<std::mutex> lock(m_);
    uint32_t h = next_++;
    if (next_ == 0) next_ = 1;
    map_.emplace(h, std::move(obj));
    return h;
  }
  // The object behind h, nullptr for 0 or a stale handle.
  T* Get(uint32_t h) {
    if (h == 0) return nullptr;
    std::lock_guard<std::mutex> lock(m_);
    auto it = map_.find(h);
    return it == map_.end() ? nullptr : it->second.get();
  }
  // Detaches the object (nullptr when stale); the caller destroys it.
  std::unique_ptr<T> Remove(uint32_t h) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = map_.find(h);
    if (it == map_.end()) return nullptr;
    std::unique_ptr<T> obj = std::move(it->second);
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
    std::unordered_map<uint32_t, std::unique_ptr<T>> old;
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
  std::unordered_map<uint32_t, std::unique_ptr<T>> map_;
  uint32_t next_ = 1;
};

}  // namespace vel

// Resolves `handle` in `table` into `var`, or logs once and returns `fallback`.
#define VEL_RESOLVE(var, table, handle, fallback)                       \
  auto* var = (table).Get(handle);                                      \
  if (var == nullptr) {                                                 \
    static bool vel_logged_once_ = false;                               \
    ::vel::NoteBadHandle(__func__, (handle), &vel_logged_once_);        \
    return fallback;                                                    \
  }
