// Debug views, the calls: a debug run in a window gets one small window per view created (see
// debug_view_sdl.cpp); a headless run opens nothing and notes so once.
#include <atomic>

#include <vel/core.h>
#include <vel/ui.h>
#include "vel/core/internal.h"
#include "vel/ui/debug_view.h"

namespace vel::ui {
namespace {

std::atomic<bool> g_noted{false};
std::atomic<bool> g_feed_on[2] = {false, false};

// True (after the note) when views cannot open: headless runs keep only the state word.
bool Headless() {
  if (!vel::HeadlessActive()) return false;
  if (!g_noted.exchange(true)) VelDebugPrintf(10, 0, "debug windows are not available; debug views ignored");
  return true;
}

void Feed(int level, const char* line, void*) {
  const DebugLineSource source = DebugSourceOfLevel(level);
  if (g_feed_on[source].load(std::memory_order_relaxed)) DebugRing(source).Push(line);
}

}  // namespace

// Never destroyed: log lines from threads still running at exit may reach the rings.
DebugViewTable& DebugViews() {
  static DebugViewTable* table = new DebugViewTable;
  return *table;
}

DebugLineRing& DebugRing(DebugLineSource source) {
  static DebugLineRing* rings = new DebugLineRing[2];
  return rings[source == kDebugSourceTrace ? 0 : 1];
}

void DebugViewsFeed(DebugLineSource source) {
  g_feed_on[source].store(true, std::memory_order_relaxed);
  SetLogViewFeed(Feed);
}

void DebugViewsFeedOff() {
  SetLogViewFeed(nullptr);
  g_feed_on[0].store(false, std::memory_order_relaxed);
  g_feed_on[1].store(false, std::memory_order_relaxed);
}

}  // namespace vel::ui

using vel::ui::DebugViews;

VEL_API void VelDebugWindowCreate(int id, const char* title, int kind) {
  if (vel::ui::Headless()) return;
  if (!DebugViews().Create(id, title, kind)) {
    VelDebugPrintf(0, 0, "debug view %d (kind %d): no such view; ignored", id, kind);
    return;
  }
  if (kind == vel::ui::kDebugViewText) vel::ui::DebugViewsFeed(vel::ui::DebugSourceOfView(id));
}

VEL_API void VelDebugSetData(int view, void* address_of_pointer, int words) {
  if (vel::ui::Headless()) return;
  if (!DebugViews().SetData(view, address_of_pointer, words))
    VelDebugPrintf(0, 0, "debug view %d: no such view; its data is ignored", view);
}

VEL_API void VelDebugSetEBP(void* address) {
  if (!vel::ui::Headless()) DebugViews().SetFrameX(address);
}

VEL_API void VelDebugSetESP(void* address) {
  if (!vel::ui::Headless()) DebugViews().SetFrameT(address);
}

VEL_API int VelDebugWindowGetState() {
  vel::ui::Headless();
  return DebugViews().State();
}

VEL_API void VelDebugWindowSetState(int state) {
  vel::ui::Headless();
  DebugViews().SetState(state);
}
