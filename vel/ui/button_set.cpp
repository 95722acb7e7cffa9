// Button sets: per-frame hit, hover, press and click of registered sprites.
#include <atomic>
#include <memory>
#include <vector>

#include <vel/button.h>
#include <vel/sound.h>
#include <vel/sprite.h>
#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/render/sprite.h"
#include "vel/render/sprite_quad.h"

namespace vel::render {
bool NearerThan(const Sprite& a, const Sprite& b);
}

namespace vel {
namespace {

struct ButtonItem {
  uint32_t hSprite = 0;
  int nMode = 0;
  bool bEnabled = true;
  // The row shown is nBase plus Offset(): 0 idle, 1 hovered, 2 pressed. With nBase 3 a pressed
  // button shows row 5.
  int nBase = 0;
  int nShown = 0;  // the row last given to the sprite
};

struct ButtonSet {
  uint32_t hSound[2] = {0, 0};  // enter, click
  std::vector<ButtonItem> items;
  uint32_t hHover = 0;     // enabled button under the mouse after the last update
  uint32_t hCaptured = 0;  // release mode: the button the press landed on
  uint32_t hClick = 0;     // this frame's click
  uint32_t dwMissed = 0;
  uint32_t hPending = 0;   // SetReaction: the next update's click
};

// Built on the first call, so it does not depend on the order in which static objects are set up.
HandleTable<ButtonSet>& Sets() {
  static HandleTable<ButtonSet> t;
  return t;
}
std::atomic<int> g_release_mode{0};

// The pointer goes into set.items: adding or erasing entries, or the swap in UpdateSet, makes it
// stale.
ButtonItem* Find(ButtonSet& set, uint32_t sprite) {
  for (ButtonItem& it : set.items)
    if (it.hSprite == sprite) return &it;
  return nullptr;
}

// Works from the hover and capture left by the last update plus the live button state `on`. In
// release mode only the captured button looks pressed: a press that began elsewhere and was
// dragged here gives 1, not 2.
int Offset(const ButtonSet& set, const ButtonItem& it, uint32_t on) {
  if (!it.bEnabled || it.hSprite != set.hHover) return 0;
  bool held = (on & VEL_KEY_MOUSE_LEFT) != 0;
  bool pressed = held && (g_release_mode.load(std::memory_order_relaxed) == 0 || set.hCaptured == it.hSprite);
  return pressed ? 2 : 1;
}

// nShown remembers what was last sent, so the sprite is touched only when the row changes.
void ShowRow(ButtonItem& it, int row) {
  if (row == it.nShown) return;
  it.nShown = row;
  VelSpriteRectSetPos(it.hSprite, 0, row);
}

// The order matters: find the hit, settle the click, play sounds against the old hover, store the
// new hover, then choose rows from it.
void UpdateSet(ButtonSet& set, int mx, int my, uint32_t push, uint32_t pull, uint32_t on) {
  const FrameBuffer& f = Frame();
  // Topmost registered sprite under the mouse; disabled ones occlude as well.
  std::vector<ButtonItem> keep;
  keep.reserve(set.items.size());
  const ButtonItem* hit = nullptr;
  std::shared_ptr<render::Sprite> hit_s;
  for (ButtonItem& it : set.items) {
    std::shared_ptr<render::Sprite> s = render::Sprites().Get(it.hSprite);
    if (s == nullptr) continue;  // released: it leaves the set
    keep.push_back(it);
    if (!s->bVisible) continue;
    // Asked before the quad test, so a sprite that could not win skips the geometry. When
    // NearerThan says no, the earlier hit stays.
    if (hit_s && !render::NearerThan(*s, *hit_s)) continue;
    // Half a pixel is added to test the centre of the mouse's pixel.
    if (!render::SpriteQuadHit(*s, f.width, f.height, mx + 0.5, my + 0.5)) continue;
    hit = &it;
    hit_s = std::move(s);
  }
  uint32_t hit_h = hit ? hit->hSprite : 0;
  bool hit_enabled = hit && hit->bEnabled;
  if (keep.size() != set.items.size()) set.items.swap(keep);

  uint32_t hovered = hit_enabled ? hit_h : 0;
  set.hClick = 0;
  set.dwMissed = 0;
  // A queued click replaces the mouse for this update: neither branch below runs, so a real press
  // in the same frame gives no click.
  if (set.hPending != 0) {
    // Looked up again because the sprite may have been released and dropped from the set just
    // above. A disabled button is still reported.
    if (Find(set, set.hPending)) set.hClick = set.hPending;
    set.hPending = 0;
  } else if (g_release_mode.load(std::memory_order_relaxed) == 0) {
    if (push & VEL_KEY_MOUSE_LEFT) {
      if (hovered) set.hClick = hovered;
      else if (hit_h) set.dwMissed = 1;
    }
  } else {
    // Handled before the release, so a press and release within one frame still click. A press off
    // any enabled button captures 0.
    if (push & VEL_KEY_MOUSE_LEFT) set.hCaptured = hovered;
    if (pull & VEL_KEY_MOUSE_LEFT) {
      // Pressed on A and released on B gives no click, but counts as missed because a registered
      // sprite was hit.
      if (hovered && hovered == set.hCaptured) set.hClick = hovered;
      else if (hit_h) set.dwMissed = 1;
      set.hCaptured = 0;
    } else if (!(on & VEL_KEY_MOUSE_LEFT)) {
      // The button is up without a release having been seen: drop the capture so a later release
      // cannot click.
      set.hCaptured = 0;
    }
  }
  // Compares with the previous hover, so moving from A to B sounds and resting on B does not.
  if (hovered && hovered != set.hHover && set.hSound[0]) VelSoundPlay(set.hSound[0], 0);
  if (set.hClick && set.hSound[1]) VelSoundPlay(set.hSound[1], 0);
  // Must precede the loop below, since Offset reads hHover.
  set.hHover = hovered;
  for (ButtonItem& it : set.items) ShowRow(it, it.nBase + Offset(set, it, on));
}

}  // namespace

// Input is read once, so every set sees the same edges. Handles are copied first and each is
// resolved again in the loop.
void ButtonSetsFrame() {
  std::vector<uint32_t> handles = Sets().Handles();
  if (handles.empty()) return;
  int mx = 0, my = 0;
  VelInputGetMousePos(&mx, &my);
  uint32_t push = VelInputGetKeyPush(), pull = VelInputGetKeyPull(), on = VelInputGetKeyOn();
  for (uint32_t h : handles)
    if (auto set = Sets().Get(h)) UpdateSet(*set, mx, my, push, pull, on);
}

void ButtonSetsReset() { Sets().Clear(); }

}  // namespace vel

using vel::ButtonItem;
using vel::Sets;

// The set takes over both sounds: VelButtonRelease releases them.
VEL_API VelHandle VelButtonCreateEx(VelHandle snd_enter, VelHandle snd_click, int flags) {
  (void)flags;
  if (vel::AllocShouldFail()) return 0;
  auto set = std::make_unique<vel::ButtonSet>();
  set->hSound[0] = snd_enter;
  set->hSound[1] = snd_click;
  return Sets().Add(std::move(set));
}

VEL_API void VelButtonRelease(VelHandle set) {
  std::shared_ptr<vel::ButtonSet> s = Sets().Remove(set);
  if (!s) return;
  VelSoundRelease(s->hSound[0]);
  // One sound may serve as both enter and click; it is then released once.
  if (s->hSound[1] != s->hSound[0]) VelSoundRelease(s->hSound[1]);
}

// One switch for all sets, not a setting of a single one.
VEL_API void VelButtonMode(int release) { vel::g_release_mode.store(release != 0 ? 1 : 0); }

VEL_API int VelButtonEntryEx(VelHandle set, VelHandle sprite, int mode) {
  VEL_RESOLVE(s, Sets(), set, 0);
  if (vel::render::Sprites().Get(sprite) == nullptr) return 0;
  // Entering a sprite again changes only its mode; its enabled flag and base row stay.
  if (ButtonItem* it = vel::Find(*s, sprite)) {
    it->nMode = mode;
    return 1;
  }
  ButtonItem it;
  it.hSprite = sprite;
  it.nMode = mode;
  s->items.push_back(it);
  return 1;
}

VEL_API int VelButtonEntry(VelHandle set, VelHandle sprite) { return VelButtonEntryEx(set, sprite, 0); }

VEL_API void VelButtonDelete(VelHandle set, VelHandle sprite) {
  VEL_RESOLVE(s, Sets(), set, );
  for (size_t i = 0; i < s->items.size(); ++i) {
    if (s->items[i].hSprite != sprite) continue;
    s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  // Clears what refers to the sprite but not hClick, so a click from the last update can still be
  // read.
  if (s->hHover == sprite) s->hHover = 0;
  if (s->hCaptured == sprite) s->hCaptured = 0;
  if (s->hPending == sprite) s->hPending = 0;
}

VEL_API void VelButtonCtrl(VelHandle set, VelHandle sprite, int enable) {
  VEL_RESOLVE(s, Sets(), set, );
  ButtonItem* it = vel::Find(*s, sprite);
  if (!it) return;
  it->bEnabled = enable != 0;
  if (!it->bEnabled) {
    // Dropped at once, so Offset gives 0 under a resting mouse. Once enabled again, the next
    // update counts as a fresh enter and plays its sound.
    if (s->hHover == sprite) s->hHover = 0;
    if (s->hCaptured == sprite) s->hCaptured = 0;
  }
  vel::ShowRow(*it, it->nBase + vel::Offset(*s, *it, VelInputGetKeyOn()));
}

VEL_API void VelButtonSetPos(VelHandle set, VelHandle sprite, int state) {
  VEL_RESOLVE(s, Sets(), set, );
  ButtonItem* it = vel::Find(*s, sprite);
  if (!it) return;
  it->nBase = state < 0 ? 0 : state;
  vel::ShowRow(*it, it->nBase + vel::Offset(*s, *it, VelInputGetKeyOn()));
}

// Shows the plain base row until the next update, which treats a mouse still on the button as
// entering anew.
VEL_API void VelButtonReset(VelHandle set, VelHandle sprite) {
  VEL_RESOLVE(s, Sets(), set, );
  ButtonItem* it = vel::Find(*s, sprite);
  if (!it) return;
  if (s->hHover == sprite) s->hHover = 0;
  if (s->hCaptured == sprite) s->hCaptured = 0;
  vel::ShowRow(*it, it->nBase);
}

VEL_API void VelButtonSetReaction(VelHandle set, VelHandle sprite) {
  VEL_RESOLVE(s, Sets(), set, );
  // One slot per set: a second call before the update replaces the first.
  if (vel::Find(*s, sprite)) s->hPending = sprite;
}

// Reading consumes nothing: the answer stays the same until the next update.
VEL_API VelHandle VelButtonGetReaction(VelHandle set, VelButtonReaction* out) {
  auto s = Sets().Get(set);
  if (s == nullptr) {
    if (out) *out = VelButtonReaction{};
    return 0;
  }
  if (out) *out = VelButtonReaction{0, s->hHover, s->dwMissed};
  return s->hClick;
}

VEL_API void VelHeadlessButtonSetsUpdate() {
  // ButtonSetsFrame takes no lock itself. The mutex is recursive, so a thread already holding it
  // may call this.
  std::lock_guard<std::recursive_mutex> lock(vel::RenderLock());
  vel::ButtonSetsFrame();
}
