// The input model: backends report raw events; once per frame they become the push, pull and
// held words. A press and release inside one frame reports both push and pull.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "vel/core/internal.h"
#include "vel/ui/text_field.h"

namespace vel {
namespace {

struct InputState {
  // Accumulated since the last sample.
  uint32_t down = 0;
  uint32_t pressed = 0;
  uint32_t released = 0;
  uint32_t repeated = 0;
  int wheel = 0;
  bool mode_key = false;
  int mouse_x = 0, mouse_y = 0;
  bool moved = false;
  bool mouse_known = false;  // a motion event has come since the start
  bool mouse_out = false;    // the pointer left the window (no button held then)
  // This frame's words.
  uint32_t push = 0, pull = 0, on = 0, ex = 0, on_ex = 0;
  int frame_wheel = 0;
  int frame_x = 0, frame_y = 0;
  bool frame_known = false;  // this frame's position is a real one
  uint32_t last_move_time = 0;
  bool cursor_hidden = false;
  uint32_t cancel = 0;          // keys that read 0 in this frame's words (key cancel)
  uint32_t repeat_blocked = 0;  // held keys whose repeats are dropped until released
  bool event = false;        // any event since the last sample (for the idle sleep)
  bool frame_event = false;  // ...as this frame's sample saw it
};

std::mutex g_input_mutex;
InputState g_in;
int g_hide_ms = 0;
// The window's keyboard focus (SDL focus events), and what headless runs report instead.
std::atomic<bool> g_focus{true};
std::atomic<bool> g_headless_active{true};

constexpr uint32_t kMouseKeys = VEL_KEY_MOUSE_LEFT | VEL_KEY_MOUSE_RIGHT | VEL_KEY_MOUSE_MIDDLE;

// Every event counts for the idle sleep, also one a text field takes.
void Activity() {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.event = true;
}

void KeyDown(uint32_t bits) {
  Activity();
  // A focused text field has the keyboard, and a left press inside it; key-ups still pass so
  // a key held before it opened does not stick.
  if (ui::FieldFocusActive()) {
    bits &= kMouseKeys;
    if (bits & VEL_KEY_MOUSE_LEFT) {
      int x, y;
      {
        std::lock_guard<std::mutex> lock(g_input_mutex);
        x = g_in.mouse_x;
        y = g_in.mouse_y;
      }
      if (ui::FieldClickAt(x, y)) bits &= ~VEL_KEY_MOUSE_LEFT;
    }
    if (bits == 0) return;
  }
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.pressed |= bits & ~g_in.down;
  g_in.down |= bits;
}
void KeyUp(uint32_t bits) {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.event = true;
  g_in.released |= bits & g_in.down;
  g_in.down &= ~bits;
  g_in.repeat_blocked &= ~bits;
}
// Modifier keys never repeat for the slots: a held Ctrl is not a stream of presses.
constexpr uint32_t kNoRepeatKeys = VEL_KEY_CTRL | VEL_KEY_SHIFT | VEL_KEY_ALT | VEL_KEY_MOUSE_LEFT |
                                   VEL_KEY_MOUSE_RIGHT | VEL_KEY_MOUSE_MIDDLE;
void KeyRepeat(uint32_t bits) {
  Activity();
  if (ui::FieldFocusActive()) return;
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.repeated |= bits & g_in.down & ~kNoRepeatKeys & ~g_in.repeat_blocked;
}
void MouseMove(int x, int y) {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.event = true;
  g_in.mouse_x = x;
  g_in.mouse_y = y;
  g_in.moved = true;
  g_in.mouse_known = true;
  g_in.mouse_out = false;
}
// A drag keeps reporting outside the window (the window captures the mouse while a button is
// held), so leaving only counts with every mouse button up.
constexpr uint32_t kMouseButtons = VEL_KEY_MOUSE_LEFT | VEL_KEY_MOUSE_RIGHT | VEL_KEY_MOUSE_MIDDLE;
void MouseLeave() {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.event = true;
  if ((g_in.down & kMouseButtons) == 0) g_in.mouse_out = true;
}
void Wheel(int toward_user) {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.event = true;
  g_in.wheel += toward_user;
}
void ModeKey() {
  Activity();
  if (!WindowModeKeyAllowed()) return;  // the game switched it off, or the screen is fixed
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in.mode_key = true;
}
void Quit() { VelEnd(); }
void TextInput(const char* utf8) {
  Activity();
  ui::FieldTextInput(utf8);
}
void TextEditing(const char* utf8, int start, int length) {
  Activity();
  ui::FieldTextEditing(utf8, start, length);
}
void FieldKeyIn(int key) {
  Activity();
  ui::FieldKey(key);
}
void FingerIn(int action, uint64_t id, double x, double y) {
  Activity();
  FingerEvent(action, id, x, y);
}

const InputSink kSink{KeyDown, KeyUp, KeyRepeat, MouseMove, MouseLeave, Wheel, ModeKey, Quit,
                      TextInput, TextEditing, FieldKeyIn, FingerIn};

}  // namespace

const InputSink& InputModelSink() { return kSink; }

bool InputQuiet(uint32_t now, uint32_t* wake) {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  const InputState& s = g_in;
  if (s.frame_event || s.event || s.down != 0) return false;
  // The pointer hides once it has rested long enough.
  if (g_hide_ms > 0 && !s.cursor_hidden) {
    const uint32_t at = s.last_move_time + static_cast<uint32_t>(g_hide_ms);
    if (static_cast<int32_t>(at - now) <= 0) return false;
    WakeLower(now, at, wake);
  }
  return true;
}

void InputSampleFrame() {
  bool show_cursor = false, hide_cursor = false;
  {
    std::lock_guard<std::mutex> lock(g_input_mutex);
    InputState& s = g_in;
    const uint32_t keep = ~s.cancel;
    s.push = s.pressed & keep;
    s.pull = s.released & keep;
    s.on = s.down & keep;
    s.on_ex = (s.pressed | s.repeated) & keep;
    s.ex = s.mode_key ? 8u : 0u;
    s.frame_wheel = std::clamp(s.wheel, -32768, 32767);
    s.frame_x = s.mouse_x;
    s.frame_y = s.mouse_y;
    s.frame_known = s.mouse_known && !s.mouse_out;
    s.pressed = s.released = s.repeated = 0;
    s.wheel = 0;
    s.mode_key = false;
    uint32_t now = VeltimeGetTime();
    if (s.moved || (s.push & (VEL_KEY_MOUSE_LEFT | VEL_KEY_MOUSE_RIGHT | VEL_KEY_MOUSE_MIDDLE))) {
      s.last_move_time = now;
      if (s.cursor_hidden) { s.cursor_hidden = false; show_cursor = true; }
    } else if (g_hide_ms > 0 && !s.cursor_hidden && now - s.last_move_time >= static_cast<uint32_t>(g_hide_ms)) {
      s.cursor_hidden = true;
      hide_cursor = true;
    }
    s.moved = false;
    s.frame_event = s.event;
    s.event = false;
  }
  if (show_cursor && Present().set_cursor_visible) Present().set_cursor_visible(true);
  if (hide_cursor && Present().set_cursor_visible) Present().set_cursor_visible(false);
}

void InputReset() {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_in = InputState{};
  g_in.last_move_time = VeltimeGetTime();
}

void InputFocusSet(bool focused) { g_focus.store(focused); }

void InputSetCursorHide(int ms) {
  std::lock_guard<std::mutex> lock(g_input_mutex);
  g_hide_ms = ms < 0 ? 0 : ms;
  if (g_hide_ms == 0 && g_in.cursor_hidden) {
    g_in.cursor_hidden = false;
    if (Present().set_cursor_visible) Present().set_cursor_visible(true);
  }
}

}  // namespace vel

VEL_API uint32_t VelInputGetKeyPush() { std::lock_guard<std::mutex> l(vel::g_input_mutex); return vel::g_in.push; }
VEL_API uint32_t VelInputGetKeyPull() { std::lock_guard<std::mutex> l(vel::g_input_mutex); return vel::g_in.pull; }
VEL_API uint32_t VelInputGetKeyOn() { std::lock_guard<std::mutex> l(vel::g_input_mutex); return vel::g_in.on; }
VEL_API uint32_t VelInputGetKeyOnEx() { std::lock_guard<std::mutex> l(vel::g_input_mutex); return vel::g_in.on_ex; }
VEL_API uint32_t VelInputGetKeyEx() { std::lock_guard<std::mutex> l(vel::g_input_mutex); return vel::g_in.ex; }
VEL_API int VelInputGetWheel() { std::lock_guard<std::mutex> l(vel::g_input_mutex); return vel::g_in.frame_wheel; }
VEL_API void VelInputClear() {
  std::lock_guard<std::mutex> l(vel::g_input_mutex);
  vel::g_in.push = vel::g_in.pull = vel::g_in.ex = vel::g_in.on_ex = 0;
  vel::g_in.frame_wheel = 0;
}
VEL_API void VelCursorSetPos(int x, int y) {
  if (vel::Present().warp_cursor) {
    vel::Present().warp_cursor(x, y);  // the window's motion event reports it
    return;
  }
  vel::MouseMove(x, y);  // headless: the next sample sees it
}
VEL_API int VelInputGetMouseX() {
  std::lock_guard<std::mutex> l(vel::g_input_mutex);
  return vel::g_in.frame_known ? vel::g_in.frame_x : -1;
}
VEL_API int VelInputGetMouseY() {
  std::lock_guard<std::mutex> l(vel::g_input_mutex);
  return vel::g_in.frame_known ? vel::g_in.frame_y : -1;
}
VEL_API void VelInputGetMousePos(int* x, int* y) {
  std::lock_guard<std::mutex> l(vel::g_input_mutex);
  if (x) *x = vel::g_in.frame_x;
  if (y) *y = vel::g_in.frame_y;
}

VEL_API void VelInputKeyCancel(uint32_t mask, int on) {
  std::lock_guard<std::mutex> l(vel::g_input_mutex);
  vel::g_in.cancel = on ? mask : 0;
}

VEL_API void VelInputKeyRepeatClear() {
  std::lock_guard<std::mutex> l(vel::g_input_mutex);
  vel::InputState& s = vel::g_in;
  s.repeat_blocked = s.down;
  s.repeated = 0;
  s.on_ex &= s.push;  // this frame's presses stay, its repeat pulses go
}

VEL_API int VelIsActive() {
  return (vel::HeadlessActive() ? vel::g_headless_active.load() : vel::g_focus.load()) ? 1 : 0;
}

VEL_API void VelHeadlessSetActive(int on) { vel::g_headless_active.store(on != 0); }

namespace vel {
int SdlAsyncKey(int vk);
namespace {
// The key bit a virtual-key number stands for headless (0: none; such keys read up).
uint32_t AsyncKeyBit(int vk) {
  switch (vk) {
    case 0x01: return VEL_KEY_MOUSE_LEFT;
    case 0x02: return VEL_KEY_MOUSE_RIGHT;
    case 0x04: return VEL_KEY_MOUSE_MIDDLE;
    case 0x08: return VEL_KEY_BACKSPACE;
    case 0x0D: return VEL_KEY_ENTER;
    case 0x10: case 0xA0: case 0xA1: return VEL_KEY_SHIFT;
    case 0x11: case 0xA2: case 0xA3: return VEL_KEY_CTRL;
    case 0x12: case 0xA4: case 0xA5: return VEL_KEY_ALT;
    case 0x1B: return VEL_KEY_ESC;
    case 0x20: return VEL_KEY_SPACE;
    case 0x25: return VEL_KEY_LEFT;
    case 0x26: return VEL_KEY_UP;
    case 0x27: return VEL_KEY_RIGHT;
    case 0x28: return VEL_KEY_DOWN;
    default: break;
  }
  if (vk >= 0x70 && vk <= 0x7B) return VEL_KEY_F1 << (vk - 0x70);
  return 0;
}
}  // namespace
}  // namespace vel

VEL_API int VelInputGetAsyncKey(int vk) {
  if (!vel::HeadlessActive()) return vel::SdlAsyncKey(vk);
  const uint32_t bit = vel::AsyncKeyBit(vk);
  std::lock_guard<std::mutex> l(vel::g_input_mutex);
  return bit != 0 && (vel::g_in.down & bit) != 0 ? 1 : 0;
}
