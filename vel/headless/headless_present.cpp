// The headless drivers: no window, input injected by the test (or nobody), frames kept in
// memory. Complete enough to play a game without a display.
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include <vel/ui.h>

#include "vel/core/internal.h"
#include "vel/headless/control.h"
#include "vel/render/dirty.h"
#include "vel/ui/text_field.h"

namespace vel {

// Stands in for a window: control calls append input events to a queue, and the frame loop's pump
// drains it in order into the input sink. Presenting copies no pixels; it only notes that a frame
// exists, and the readers take the pixels from the engine's own frame buffer. The remaining
// control functions are thin calls into the clock, loop, compositor and text fields, most of them
// declared here by hand, so these declarations must match their definitions.
void HeadlessRequest(bool on);
void HeadlessWorkSync(bool on);
void ManualTimeSet(uint32_t ms);
void ManualTimeAdvance(uint32_t ms);
uint32_t ManualTimeGet();
void LocalTimeRebase(uint32_t from, uint32_t to);
uint32_t FrameCount();
void ComposeNow();
void ComposeFullInto(FrameBuffer& out);
uint32_t ComposedFrames();
uint32_t PresentedFrames();
int64_t ComposedArea();
void SetAllocFailAt(int n);
bool WriteFramePng(const std::string& path, const FrameBuffer& frame);

namespace {

// One queued input, its fields reused by kind: x is the wheel amount or the field key, x and y are
// the start and length of a composition, and bits holds key bits or a finger's action above its
// number.
struct Event {
  enum Kind { kDown, kUp, kRepeat, kMove, kLeave, kWheel, kModeKey, kQuit, kText, kEdit, kFieldKey, kFinger } kind;
  uint32_t bits;
  int x, y;
  // The default lets events without text be written with four values.
  std::string text = {};
};

// The game keys that edit a focused field as well, as a keyboard's do.
void FieldKeysOf(const InputSink& sink, uint32_t bits) {
  if (bits & VEL_KEY_BACKSPACE) sink.field_key(VEL_FIELD_KEY_BACKSPACE);
  if (bits & VEL_KEY_LEFT) sink.field_key(VEL_FIELD_KEY_LEFT);
  if (bits & VEL_KEY_RIGHT) sink.field_key(VEL_FIELD_KEY_RIGHT);
}

// Guards g_events, since input may be queued while the loop pumps.
std::mutex g_events_mutex;
std::deque<Event> g_events;
int g_window_x = 0, g_window_y = 0, g_window_w = 0, g_window_h = 0;
// Whether a frame has been composed or presented since Init; while false, VelHeadlessFrame
// composes one itself.
bool g_composed = false;

void Queue(Event e) {
  std::lock_guard<std::mutex> lock(g_events_mutex);
  g_events.push_back(e);
}

bool Init(const VelInitParams& p) {
  std::lock_guard<std::mutex> lock(g_events_mutex);
  // Input queued before initialisation is dropped here, so events must be injected after it.
  g_events.clear();
  g_window_x = p.nWindowX;
  g_window_y = p.nWindowY;
  g_window_w = p.nWindowWidth;
  g_window_h = p.nWindowHeight;
  g_composed = false;
  return true;
}

void Shutdown() {
  std::lock_guard<std::mutex> lock(g_events_mutex);
  g_events.clear();
}

void Pump(const InputSink& sink) {
  std::deque<Event> events;
  {
    std::lock_guard<std::mutex> lock(g_events_mutex);
    // The queue is taken whole and the lock released before any sink call. A handler that queues
    // more input therefore does not deadlock, and its events wait for the next pump.
    events.swap(g_events);
  }
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::kDown:
        // The editing key reaches the text field before the game sees the key press; key_up and
        // key_repeat send no editing key.
        FieldKeysOf(sink, e.bits);
        sink.key_down(e.bits);
        break;
      case Event::kText: sink.text_input(e.text.c_str()); break;
      case Event::kEdit: sink.text_editing(e.text.c_str(), e.x, e.y); break;
      case Event::kFieldKey: sink.field_key(e.x); break;
      case Event::kUp: sink.key_up(e.bits); break;
      case Event::kRepeat: sink.key_repeat(e.bits); break;
      case Event::kMove: sink.mouse_move(e.x, e.y); break;
      case Event::kLeave: sink.mouse_leave(); break;
      case Event::kWheel: sink.wheel(e.x); break;
      case Event::kModeKey: sink.window_mode_key(); break;
      case Event::kQuit: sink.quit(); break;
      // Fingers bypass the sink. The packing is undone here: bits 0x20005 is action 2 (up) for
      // finger 5.
      case Event::kFinger: FingerFromBase(static_cast<int>(e.bits >> 16), e.bits & 0xFFFF, e.x, e.y); break;
    }
  }
}

void PresentFrame(const uint32_t*, int, int, const FrameRect*, int) { g_composed = true; }
void GetWindowRect(int* x, int* y, int* w, int* h) {
  *x = g_window_x;
  *y = g_window_y;
  *w = g_window_w;
  *h = g_window_h;
}

void SetWindowSize(int w, int h) {
  g_window_w = w;
  g_window_h = h;
}

// Filled by position, so the entries must keep the order of PresentDriver's fields; nullptr marks
// an operation this driver does not provide.
const PresentDriver kHeadless{"headless", Init,    Shutdown, Pump,    PresentFrame, nullptr, nullptr,
                              nullptr,    GetWindowRect, nullptr, nullptr, nullptr,   SetWindowSize, nullptr, nullptr};

}  // namespace

const PresentDriver& HeadlessPresentDriver() { return kHeadless; }

}  // namespace vel

VEL_API void VelHeadlessEnable(int on) { vel::HeadlessRequest(on != 0); }

VEL_API void VelHeadlessSetTime(uint32_t ms) {
  // Must come before ManualTimeSet, because it needs the old clock value to tell the jump from
  // elapsed time.
  vel::LocalTimeRebase(vel::ManualTimeGet(), ms);  // a new clock start is no time passing
  vel::ManualTimeSet(ms);
}
VEL_API void VelHeadlessAdvanceTime(uint32_t ms) { vel::ManualTimeAdvance(ms); }
VEL_API uint32_t VelHeadlessGetTime() { return vel::ManualTimeGet(); }

VEL_API int VelHeadlessStart() { return vel::LoopStart() ? 1 : 0; }
VEL_API int VelHeadlessStep(uint32_t advance_ms) {
  // The clock moves first, so the frame about to run already sees the new time.
  vel::ManualTimeAdvance(advance_ms);
  return vel::RunOneFrame() ? 1 : 0;
}
VEL_API void VelHeadlessFinish() { vel::LoopFinish(); }
VEL_API void VelHeadlessSetWorkSync(int on) { vel::HeadlessWorkSync(on != 0); }
VEL_API uint32_t VelHeadlessFrameCount() { return vel::FrameCount(); }

VEL_API void VelHeadlessKeyDown(uint32_t bits) { vel::Queue({vel::Event::kDown, bits, 0, 0}); }
VEL_API void VelHeadlessKeyUp(uint32_t bits) { vel::Queue({vel::Event::kUp, bits, 0, 0}); }
VEL_API void VelHeadlessKeyRepeat(uint32_t bits) { vel::Queue({vel::Event::kRepeat, bits, 0, 0}); }
VEL_API void VelHeadlessMouseMove(int x, int y) { vel::Queue({vel::Event::kMove, 0, x, y}); }
VEL_API void VelHeadlessFinger(int action, int finger, int x, int y) {
  // A bad action is dropped before the touch note, so it leaves no trace.
  if (action < 0 || action > 2) return;
  vel::GestureNoteInjected();
  // The mask keeps the number out of the action's bits: finger 65536 becomes 0 and -1 becomes
  // 65535.
  vel::Queue({vel::Event::kFinger, static_cast<uint32_t>(action) << 16 | (static_cast<uint32_t>(finger) & 0xFFFF), x, y});
}
VEL_API void VelHeadlessMouseLeave() { vel::Queue({vel::Event::kLeave, 0, 0, 0}); }
VEL_API void VelHeadlessWheel(int toward_user) { vel::Queue({vel::Event::kWheel, 0, toward_user, 0}); }
VEL_API void VelHeadlessWindowModeKey() { vel::Queue({vel::Event::kModeKey, 0, 0, 0}); }
VEL_API void VelHeadlessQuit() { vel::Queue({vel::Event::kQuit, 0, 0, 0}); }
VEL_API void VelHeadlessTextInput(const char* utf8) {
  // Null is queued as an empty text, since std::string cannot be built from a null pointer.
  vel::Queue({vel::Event::kText, 0, 0, 0, utf8 ? utf8 : ""});
}
VEL_API void VelHeadlessTextEditing(const char* utf8, int start, int length) {
  vel::Queue({vel::Event::kEdit, 0, start, length, utf8 ? utf8 : ""});
}
VEL_API void VelHeadlessFieldKey(int key) { vel::Queue({vel::Event::kFieldKey, 0, key, 0}); }
VEL_API uint32_t VelHeadlessBeepCount() { return vel::ui::BeepCount(); }
VEL_API int VelHeadlessTextFieldCount() { return vel::ui::FieldCount(); }
VEL_API int VelHeadlessTextFieldComposition(uint32_t field, char* utf8, int size) {
  std::string s;
  if (utf8 == nullptr || size <= 0 || !vel::ui::FieldComposition(field, &s)) return -1;
  // One byte is kept for the terminator: a 10-byte composition with size 4 copies 3 bytes, ends at
  // utf8[3] and returns 3, the copied length rather than the full one.
  const size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  s.copy(utf8, n);
  utf8[n] = 0;
  return static_cast<int>(n);
}

VEL_API const uint32_t* VelHeadlessFrame(int* width, int* height) {
  // Composes only when no frame exists yet; later sprite changes show after the next frame or
  // VelHeadlessCompose.
  if (!vel::g_composed) {
    vel::ComposeNow();
    vel::g_composed = true;
  }
  const vel::FrameBuffer& f = vel::Frame();
  if (width) *width = f.width;
  if (height) *height = f.height;
  return f.pixels.empty() ? nullptr : f.pixels.data();
}

VEL_API void VelHeadlessCompose() {
  vel::ComposeNow();
  vel::g_composed = true;
}

VEL_API int VelHeadlessComposeFull(uint32_t* out, size_t capacity) {
  if (out == nullptr) return 0;
  // A local buffer keeps the engine's current frame untouched.
  vel::FrameBuffer f;
  vel::ComposeFullInto(f);
  // capacity counts pixels, not bytes: a 640 x 480 frame needs 307200. When it is too small,
  // nothing is written.
  if (f.pixels.empty() || capacity < f.pixels.size()) return 0;
  std::copy(f.pixels.begin(), f.pixels.end(), out);
  return 1;
}

VEL_API uint32_t VelHeadlessComposedFrames() { return vel::ComposedFrames(); }
VEL_API uint32_t VelHeadlessPresentedFrames() { return vel::PresentedFrames(); }
VEL_API int64_t VelHeadlessComposedArea() { return vel::ComposedArea(); }
VEL_API uint32_t VelHeadlessIdleSleeps() { return vel::IdleSleeps(); }
VEL_API uint32_t VelHeadlessIdleSleepMs() { return vel::IdleSleepMs(); }
VEL_API void VelHeadlessMarkScreenDirty() { vel::render::DirtyMarkScreen(); }

VEL_API void VelHeadlessSetLogHook(VelHeadlessLogHook hook, void* user) { vel::SetLogHook(hook, user); }

VEL_API void VelHeadlessFailAllocAt(int n) { vel::SetAllocFailAt(n); }

VEL_API int VelHeadlessSavePng(const char* native_path) {
  if (native_path == nullptr) return 0;
  // Takes the frame as it stands without composing first, unlike VelHeadlessFrame; an empty frame
  // gives 0.
  return vel::WriteFramePng(native_path, vel::Frame()) ? 1 : 0;
}
