// Debug views: there are no debug windows in this runtime. The calls are accepted and noted
// once so a debug run shows what it asked for.
#include <atomic>

#include <vel/core.h>
#include <vel/ui.h>

namespace {
std::atomic<bool> g_noted{false};
std::atomic<int> g_state{0};
void NoteOnce() {
  if (!g_noted.exchange(true)) VelDebugPrintf(10, 0, "debug windows are not available; debug views ignored");
}
}  // namespace

VEL_API void VelDebugWindowCreate(int id, const char* title, int kind) {
  (void)id; (void)title; (void)kind;
  NoteOnce();
}
VEL_API void VelDebugSetData(int view, void* address_of_pointer, int words) {
  (void)view; (void)address_of_pointer; (void)words;
  NoteOnce();
}
VEL_API void VelDebugSetEBP(void* address) { (void)address; NoteOnce(); }
VEL_API void VelDebugSetESP(void* address) { (void)address; NoteOnce(); }
VEL_API int VelDebugWindowGetState() {
  NoteOnce();
  return g_state.load(std::memory_order_relaxed);
}
VEL_API void VelDebugWindowSetState(int state) {
  NoteOnce();
  g_state.store(state, std::memory_order_relaxed);
}
