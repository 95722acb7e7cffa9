// VelInit / VelRun / VelUninit, the task scheduler and the frame loop.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/cp932.h"
#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/headless/control.h"
#include "vel/render/dirty.h"
#include "vel/ui/debug_view.h"
#include "vel/ui/text_field.h"

namespace vel {

void TimeRefresh();
void ManualTimeAdvance(uint32_t ms);
void TimeResetManual();
void InputSetCursorHide(int ms);
void ListsClear();
bool WriteFramePng(const std::string& path, const FrameBuffer& frame);
void WorkStart();
void WorkStop();
bool WorkIdle();
void LocalTimeInit();
namespace video {
void FrameStep();
void ShutdownAll();
}  // namespace video

namespace {

struct Task {
  VelTaskFunc init = nullptr;
  VelTaskFunc uninit = nullptr;
  VelTaskFunc frame = nullptr;
  void* block = nullptr;
  int priority = 0;
  std::string name;
  bool uninit_done = false;
};

HandleTable<Task>& Tasks() {
  static HandleTable<Task> table;
  return table;
}

struct LoopState {
  bool initialised = false;
  bool headless_requested = false;
  const PresentDriver* present = nullptr;
  const ClockDriver* clock = nullptr;
  VelInitParams params{};
  std::atomic<bool> ended{false};
  std::atomic<void*> task_data{nullptr};
  VelHandle current_task = 0;
  std::atomic<int> frame_rate{60};
  uint32_t frames = 0;
  uint32_t frame_limit = 0;     // VEL_FRAMES (0 = none)
  std::string shot_dir;         // VEL_SHOTS
  uint32_t shot_every = 1;
  bool work_sync = false;       // headless tests: each frame waits for the work queue
  bool work_sync_replay = false;  // ...turned on by VEL_INPUT for this VelInit
  std::atomic<int> window_mode{0};
  std::atomic<uint32_t> window_mode_time{0};  // VeltimeGetTime at the last switch, 0 before any
  std::atomic<bool> window_mode_locked{false};
  std::atomic<bool> window_change_enabled{true};
  std::atomic<int> effects_enabled{1};
  std::chrono::steady_clock::time_point next_frame{};
  std::chrono::steady_clock::time_point last_present{};
  // The idle sleep: what the running frame function said (VelFrameIdle), whether every frame
  // function of this frame said it, and how many quiet frames have followed one another.
  bool task_idle = false;
  uint32_t task_wake = VEL_IDLE_NO_WAKE;
  bool frame_idle = false;
  uint32_t frame_wake = VEL_IDLE_NO_WAKE;
  int quiet_frames = 0;
};

// Longest idle sleep: anything the idle queries miss is at worst this late.
constexpr int kIdleSleepMaxMs = 250;
std::atomic<uint32_t> g_idle_sleeps{0};  // read by tests from other threads
std::atomic<uint32_t> g_idle_sleep_ms{0};

LoopState g;
FrameBuffer g_frame;
FrameBuffer g_presented;
uint32_t g_presented_serial = 0;
std::recursive_mutex g_render_lock;

bool EnvOn(const char* name) {
  const char* s = std::getenv(name);
  return s != nullptr && *s != 0 && std::strcmp(s, "0") != 0;
}

void FreeTask(VelHandle h) {
  std::shared_ptr<Task> t = Tasks().Remove(h);
  if (!t) return;
  if (!t->uninit_done) {
    t->uninit_done = true;
    VelHandle saved = g.current_task;
    g.current_task = h;
    if (t->uninit) t->uninit(t->block);
    g.current_task = saved;
  }
  if (g.task_data.load() == t->block) g.task_data.store(nullptr);
  std::free(t->block);
}

void PaceFrame(const InputSink& sink = InputModelSink()) {
  using namespace std::chrono;
  if (HeadlessActive()) return;
  int rate = g.frame_rate.load();
  if (rate <= 0) return;  // unlimited
  auto period = microseconds(1000000 / rate);
  auto now = steady_clock::now();
  if (g.next_frame.time_since_epoch().count() == 0 || now - g.next_frame > milliseconds(100)) g.next_frame = now;
  g.next_frame += period;
  if (g.quiet_frames >= 2 && Present().idle_wait) {
    // Nothing to do until an event or the earliest wake: sleep past the frame times, then
    // run the next frame at once.
    const uint32_t vel_now = VeltimeGetTime();
    uint32_t ms = kIdleSleepMaxMs;
    if (g.frame_wake != VEL_IDLE_NO_WAKE) {
      const int32_t left = static_cast<int32_t>(g.frame_wake - vel_now);
      ms = left <= 0 ? 0 : std::min<uint32_t>(ms, static_cast<uint32_t>(left));
    }
    auto deadline = now + milliseconds(ms);
    if (deadline > g.next_frame) {
      g_idle_sleep_ms.store(ms);
      g_idle_sleeps.fetch_add(1);
      Present().idle_wait(duration_cast<nanoseconds>(deadline.time_since_epoch()).count(), sink);
      g.next_frame = steady_clock::now();
      return;
    }
  }
  if (g.next_frame <= now) return;
  // Idle or not, wait for the frame time: window events are taken in as they come (the SDL
  // driver sleeps in the event wait), so nothing spins.
  if (Present().wait_until) {
    Present().wait_until(duration_cast<nanoseconds>(g.next_frame.time_since_epoch()).count(), sink);
    if (steady_clock::now() >= g.next_frame) return;
  }
  std::this_thread::sleep_until(g.next_frame);
}

}  // namespace

const PresentDriver& Present() { return g.present ? *g.present : HeadlessPresentDriver(); }
const ClockDriver& Clock() {
  if (g.clock) return *g.clock;
  return (g.headless_requested || EnvOn("VEL_HEADLESS")) ? ManualClock() : MonotonicClock();
}
bool HeadlessActive() { return g.present == &HeadlessPresentDriver() || (!g.present && (g.headless_requested || EnvOn("VEL_HEADLESS"))); }
VelInitParams& Params() { return g.params; }
FrameBuffer& Frame() { return g_frame; }
const FrameBuffer& LastPresented() { return g_presented; }
uint32_t PresentedSerial() { return g_presented_serial; }
std::recursive_mutex& RenderLock() { return g_render_lock; }
bool Initialised() { return g.initialised; }
bool WindowModeKeyAllowed() { return g.window_change_enabled && !g.window_mode_locked; }

void HeadlessRequest(bool on) { g.headless_requested = on; }
void HeadlessWorkSync(bool on) { g.work_sync = on; }
uint32_t FrameCount() { return g.frames; }

// Default composition until sprites exist: a black frame. The render family defines the
// real one (a strong symbol replaces this weak one inside libvel.so).
__attribute__((weak)) bool ComposeFrame(FrameBuffer& frame, std::vector<FrameRect>* rects) {
  std::fill(frame.pixels.begin(), frame.pixels.end(), 0xFF000000u);
  rects->assign(1, FrameRect{0, 0, frame.width, frame.height});
  return true;
}
__attribute__((weak)) void ComposeFrameFull(FrameBuffer& frame) {
  std::fill(frame.pixels.begin(), frame.pixels.end(), 0xFF000000u);
}

__attribute__((weak)) void RenderShutdown() {}
__attribute__((weak)) void ThumbnailNoteChanged(const std::vector<FrameRect>&, uint32_t) {}
__attribute__((weak)) void AnimationsStep() {}
__attribute__((weak)) void AnimationsClear() {}

uint32_t g_composed_frames = 0;   // compositions that changed something
uint32_t g_presented_frames = 0;  // frames handed to the driver
int64_t g_composed_area = 0;      // pixels recomposed by the last composition

int64_t AreaOf(const std::vector<FrameRect>& rects) {
  int64_t a = 0;
  for (const FrameRect& r : rects) a += static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
  return a;
}

// Rows of the dirty boxes from the frame into the presented picture; false when it was
// copied whole instead.
bool CopyRects(const std::vector<FrameRect>& rects) {
  if (g_presented.width != g_frame.width || g_presented.height != g_frame.height ||
      g_presented.pixels.size() != g_frame.pixels.size()) {
    g_presented = g_frame;
    return false;
  }
  for (const FrameRect& r : rects)
    for (int y = r.y0; y < r.y1; ++y) {
      size_t at = static_cast<size_t>(y) * g_frame.width + r.x0;
      std::memcpy(g_presented.pixels.data() + at, g_frame.pixels.data() + at, static_cast<size_t>(r.x1 - r.x0) * 4);
    }
  return true;
}

void ComposeNow() {
  RenderHold lock;
  std::vector<FrameRect> rects;
  if (ComposeFrame(g_frame, &rects)) {
    ++g_composed_frames;
    g_composed_area = AreaOf(rects);
  }
}

void ComposeFullInto(FrameBuffer& out) {
  RenderHold lock;
  out.width = g_frame.width;
  out.height = g_frame.height;
  out.pixels.assign(g_frame.pixels.size(), 0xFF000000u);
  ComposeFrameFull(out);
}

uint32_t ComposedFrames() { return g_composed_frames; }
uint32_t IdleSleeps() { return g_idle_sleeps.load(); }
uint32_t IdleSleepMs() { return g_idle_sleep_ms.load(); }
uint32_t PresentedFrames() { return g_presented_frames; }
int64_t ComposedArea() { return g_composed_area; }

bool LoopStart() {
  if (!g.initialised) return false;
  g.ended = false;
  WorkStart();
  TimeRefresh();
  if (g.params.lpStartFunc) {
    RenderHold lock;
    if (g.params.lpStartFunc() == 0) {
      g.ended = true;
      return false;
    }
  }
  return true;
}

void ShotIfDue(const FrameBuffer& frame);

// A frame after which only an event or a wake can change anything: every frame function said
// so, and nothing of VEL's own moves with time. What the frame presented is not asked: an
// animation's new cell is shown and the loop sleeps again until the next. Lowers frame_wake.
bool FrameQuiet() {
  if (!g.frame_idle || g.ended || g.frame_rate <= 0 || HeadlessActive()) return false;
  const uint32_t now = VeltimeGetTime();
  if (!InputQuiet(now, &g.frame_wake) || !AnimationsQuiet(now, &g.frame_wake)) return false;
  if (!SoundsQuiet() || !WorkIdle() || !GestureQuiet() || !video::MoviesQuiet()) return false;
  // A text field's caret blinks; a debug view shows live words.
  if (ui::FieldFocusActive() || ui::DialogActive() || ui::DebugViewsHaveWindows()) return false;
  return true;
}

bool RunOneFrame() {
  if (!g.initialised || g.ended) return false;
  TimeRefresh();
  AudioFrameStart();
  if (HeadlessActive()) InputReplayFrame(g.frames + 1);
  Present().pump(InputModelSink());
  InputSampleFrame();
  using namespace std::chrono;
  steady_clock::time_point now;
  bool present = false;
  static std::vector<FrameRect> rects;
  {
    RenderHold lock;
    GestureFrame();  // the pump's gestures reach the engine where it may touch its state
    ButtonSetsFrame();  // part of the input sample: the tasks read its reactions
    video::FrameStep();  // movie pictures due now, before the tasks see the frame
    std::vector<uint32_t> order = Tasks().Handles();
    std::vector<std::pair<std::pair<int, uint32_t>, uint32_t>> sorted;
    sorted.reserve(order.size());
    for (uint32_t h : order) {
      if (auto t = Tasks().Get(h)) sorted.push_back({{t->priority, h}, h});
    }
    std::sort(sorted.begin(), sorted.end());
    g.frame_idle = true;
    g.frame_wake = VEL_IDLE_NO_WAKE;
    for (auto& e : sorted) {
      if (g.ended) break;  // no frame function runs after VelEnd
      std::shared_ptr<Task> t = Tasks().Get(e.second);
      if (t == nullptr || t->frame == nullptr) continue;
      g.current_task = e.second;
      g.task_idle = false;
      g.task_wake = VEL_IDLE_NO_WAKE;
      t->frame(t->block);
      g.current_task = 0;
      if (!g.task_idle) g.frame_idle = false;
      else if (g.task_wake != VEL_IDLE_NO_WAKE) WakeLower(VeltimeGetTime(), g.task_wake, &g.frame_wake);
    }
    AnimationsStep();
    // Unlimited frame rate (skipping): present at most every 16 ms, and compose only the
    // frames presented (changes add up until then). Headless composes every frame.
    now = steady_clock::now();
    bool due = g.frame_rate > 0 || HeadlessActive() || now - g.last_present >= milliseconds(16);
    // Nothing changed: nothing is composed or presented.
    if (due && ComposeFrame(g_frame, &rects)) {
      ++g_composed_frames;
      g_composed_area = AreaOf(rects);
      present = true;
      // Jobs read the presented picture under the lock (back-buffer copies, screen effects),
      // so it changes hands here. The screen gets the frame once the lock is left: only this
      // thread writes the frame, and a vsync wait must not keep the work thread out.
      bool in_place = CopyRects(rects);
      ++g_presented_serial;
      ThumbnailNoteChanged(in_place ? rects : std::vector<FrameRect>{{0, 0, g_frame.width, g_frame.height}},
                           g_presented_serial);
    }
  }
  if (present) {
    Present().present(g_frame.pixels.data(), g_frame.width, g_frame.height, rects.data(), static_cast<int>(rects.size()));
    ++g_presented_frames;
    g.last_present = now;
    // Start-up timings end at this line (once: a trace every frame would flood the log).
    static bool shown_once = false;
    if (!shown_once) {
      shown_once = true;
      VelDebugPrintf(10, 0, "vel: first frame shown");
    }
  }
  ++g.frames;
  LogFrameEnd();
  ShotIfDue(g_frame);
  if (g.frame_limit != 0 && g.frames >= g.frame_limit) g.ended = true;
  if (g.work_sync) VelWorkWaitIdle();
  g.quiet_frames = FrameQuiet() ? g.quiet_frames + 1 : 0;
  PaceFrame();
  return !g.ended;
}

void ShotIfDue(const FrameBuffer& frame) {
  if (!g.shot_dir.empty() && g.frames % g.shot_every == 0) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06u.png", g.frames);
    WriteFramePng(g.shot_dir + name, frame);
  }
}

bool ModalTick(const InputSink& sink, void (*draw)(FrameBuffer& frame, void* user), void* user) {
  if (!g.initialised || g.ended) return false;
  if (HeadlessActive()) ManualTimeAdvance(16);
  TimeRefresh();
  AudioFrameStart();
  if (HeadlessActive()) InputReplayFrame(g.frames + 1, sink);
  Present().pump(sink);
  static FrameBuffer shown;
  {
    RenderHold lock;
    shown = g_presented;
  }
  if (shown.pixels.size() != static_cast<size_t>(shown.width) * shown.height || shown.width <= 0) shown = g_frame;
  draw(shown, user);
  Present().present(shown.pixels.data(), shown.width, shown.height, nullptr, 0);
  ++g_presented_frames;
  ++g.frames;
  LogFrameEnd();
  ShotIfDue(shown);
  if (g.frame_limit != 0 && g.frames >= g.frame_limit) g.ended = true;
  g.quiet_frames = 0;  // a box or a dialog draws every tick
  PaceFrame(sink);
  return !g.ended;
}

void ModalEnd() { render::DirtyMarkScreen(); }

void LoopFinish() {
  g.ended = true;
  // Jobs still queued finish first (they take the render lock per step), then the thread is
  // joined: no job can touch task data once it is freed.
  WorkStop();
  // Each uninit exactly once; an uninit may free other tasks itself.
  RenderHold lock;
  for (;;) {
    std::vector<uint32_t> hs = Tasks().Handles();
    if (hs.empty()) break;
    FreeTask(hs.front());
  }
}

void HeadlessAdvance(uint32_t ms) { ManualTimeAdvance(ms); }

}  // namespace vel

using vel::g;

VEL_API void VelDefaultCreate(VelInitParams* p) {
  if (p == nullptr) return;
  *p = VelInitParams{};
  std::snprintf(p->szTitle, sizeof p->szTitle, "sorvane");
  std::snprintf(p->szClassName, sizeof p->szClassName, "sorvane");
  p->nFrameRate = 60;
  p->nWindowWidth = p->nScreenWidth = 1280;
  p->nWindowHeight = p->nScreenHeight = 720;
  VelPoint c{};
  VelWindowGetPosCenter(&c, p->nWindowWidth, p->nWindowHeight);
  p->nWindowX = c.x;
  p->nWindowY = c.y;
  p->dwRenderFlags = 0x9;
  p->dwExtra[0] = 0;
  p->dwExtra[1] = 0;
  p->dwExtra[2] = 1;
  p->dwExtra[3] = 0;
}

VEL_API int VelInit(const VelInitParams* p) {
  if (p == nullptr) {
    std::fprintf(stderr, "vel: VelInit: no parameters\n");
    return 0;
  }
  if (g.initialised) VelUninit();
  g.params = *p;
  if (g.params.nScreenWidth <= 0 || g.params.nScreenHeight <= 0 || g.params.nScreenWidth > 8192 ||
      g.params.nScreenHeight > 8192) {
    std::fprintf(stderr, "vel: VelInit: bad screen size %dx%d\n", g.params.nScreenWidth, g.params.nScreenHeight);
    return 0;
  }
  bool headless = g.headless_requested || vel::EnvOn("VEL_HEADLESS");
  g.present = headless ? &vel::HeadlessPresentDriver() : &vel::SdlPresentDriver();
  g.clock = headless ? &vel::ManualClock() : &vel::MonotonicClock();
  if (!g.present->init(g.params)) {
    g.present = nullptr;
    g.clock = nullptr;
    return 0;
  }
  g.frame_rate = g.params.nFrameRate == -1 ? -1 : 60;
  g.frames = 0;
  g.ended = false;
  g.window_mode = g.params.bFullScreen ? 1 : 0;
  g.window_mode_time = 0;
  g.effects_enabled = 1;
  if (g.params.dwExtra[0] > 3) g.params.dwExtra[0] = 0;  // an aspect mode VEL does not know
  vel::CursorReset();
  vel::MachineReset();
  const char* frames = std::getenv("VEL_FRAMES");
  g.frame_limit = frames ? static_cast<uint32_t>(std::strtoul(frames, nullptr, 10)) : 0;
  const char* shots = std::getenv("VEL_SHOTS");
  g.shot_dir = shots ? shots : "";
  const char* every = std::getenv("VEL_SHOT_EVERY");
  g.shot_every = every ? static_cast<uint32_t>(std::strtoul(every, nullptr, 10)) : 1;
  if (g.shot_every == 0) g.shot_every = 1;
  vel::g_frame.width = g.params.nScreenWidth;
  vel::g_frame.height = g.params.nScreenHeight;
  vel::g_frame.pixels.assign(static_cast<size_t>(g.params.nScreenWidth) * g.params.nScreenHeight, 0xFF000000u);
  vel::g_presented = vel::g_frame;
  ++vel::g_presented_serial;
  vel::TimeRefresh();
  vel::InputReset();
  vel::GestureReset();
  if (headless) {
    vel::LocalTimeInit();
    vel::InputReplayLoad();
    // A scripted player sees the same game every run: background jobs (voices opened on the work
    // thread) finish within the frame they were started in, as they would on an idle machine.
    const char* input = std::getenv("VEL_INPUT");
    if (input != nullptr && *input != 0 && !g.work_sync) g.work_sync = g.work_sync_replay = true;
  }
  if (g.present->set_vsync) g.present->set_vsync(g.frame_rate > 0 && g.params.dwExtra[2] != 0);
  g.initialised = true;
  vel::AudioStart(headless);
  vel::WorkStart();
  return 1;
}

VEL_API int VelRun() {
  if (!g.initialised) return 0;
  if (vel::LoopStart()) {
    bool headless = vel::HeadlessActive();
    while (vel::RunOneFrame()) {
      if (headless) vel::ManualTimeAdvance(16);
    }
  }
  vel::LoopFinish();
  return 1;
}

VEL_API void VelUninit() {
  if (g.work_sync_replay) g.work_sync = g.work_sync_replay = false;
  if (!g.initialised) return;
  vel::LoopFinish();
  vel::video::ShutdownAll();  // movie threads end before the sound output and sprites go
  vel::AudioStop();  // the output closes before the sounds are freed
  vel::ButtonSetsReset();  // their sounds go with the sound family
  vel::ui::FieldsReset();
  vel::RenderShutdown();
  vel::GestureReset();
  vel::ListsClear();
  if (g.present) g.present->shutdown();
  g.present = nullptr;
  g.clock = nullptr;
  g.initialised = false;
  g.window_mode_locked = false;
  g.window_change_enabled = true;
  g.task_data = nullptr;
}

VEL_API void VelGetSystemParameters(VelInitParams* p) {
  if (p == nullptr) return;
  *p = g.params;
  if (g.initialised && vel::Present().get_window_rect) {
    vel::Present().get_window_rect(&p->nWindowX, &p->nWindowY, &p->nWindowWidth, &p->nWindowHeight);
  }
  p->bFullScreen = g.window_mode;
  p->nFrameRate = g.frame_rate;
}

VEL_API void VelFrameRateSet(int fps) {
  int rate = fps == -1 ? -1 : 60;
  if (rate == g.frame_rate) return;
  g.frame_rate = rate;
  if (g.initialised && vel::Present().set_vsync) vel::Present().set_vsync(rate > 0 && g.params.dwExtra[2] != 0);
}

VEL_API int VelFrameRateGet() { return g.frame_rate; }

VEL_API void VelFrameIdle(uint32_t wake_ms) {
  if (g.current_task == 0) return;  // only a frame function speaks for its frame
  g.task_idle = true;
  g.task_wake = wake_ms;
}

VEL_API void VelEnd() { g.ended = true; }
VEL_API int VelEndIs() { return g.ended ? 1 : 0; }

VEL_API int VelIsHeadless() { return vel::HeadlessActive() ? 1 : 0; }

// ---- tasks ---------------------------------------------------------------------------------

VEL_API VelHandle VelTaskCreate(VelTaskFunc init, VelTaskFunc uninit, size_t size, void** out, int priority,
                                int reserved, const char* name) {
  (void)reserved;
  if (out) *out = nullptr;
  if (vel::AllocShouldFail()) return 0;
  void* block = std::calloc(1, size ? size : 1);
  if (block == nullptr) return 0;
  auto t = std::make_unique<vel::Task>();
  t->init = init;
  t->uninit = uninit;
  t->block = block;
  t->priority = priority;
  t->name = name ? name : "";
  VelHandle h = vel::Tasks().Add(std::move(t));
  if (out) *out = block;
  if (init) {
    VelHandle saved = g.current_task;
    g.current_task = h;
    init(block);
    g.current_task = saved;
  }
  return h;
}

VEL_API void VelTaskSetTaskData(VelHandle task) {
  VEL_RESOLVE(t, vel::Tasks(), task, );
  g.task_data.store(t->block);
}

VEL_API void* VelTaskGetTaskData(VelHandle task) {
  if (task == 0) return g.task_data.load();
  VEL_RESOLVE(t, vel::Tasks(), task, nullptr);
  return t->block;
}

VEL_API void VelTaskChangeNext(VelTaskFunc frame) { VelTaskChangeNextOf(g.current_task, frame); }

VEL_API void VelTaskChangeNextOf(VelHandle task, VelTaskFunc frame) {
  VEL_RESOLVE(t, vel::Tasks(), task, );
  t->frame = frame;
}

VEL_API void VelTaskFree(VelHandle task) { vel::FreeTask(task); }

// VelTaskFree frees at once; the frame loop already skips tasks gone mid-frame.
VEL_API void VelTaskReProcess() {}

// ---- window and switches -------------------------------------------------------------------

VEL_API void VelWindowChangeMode(int mode) {
  if (g.window_mode_locked) return;
  int m = mode ? 1 : 0;
  if (m == g.window_mode) return;
  g.window_mode = m;
  g.window_mode_time = VeltimeGetTime();
  if (g.initialised && vel::Present().set_fullscreen) vel::Present().set_fullscreen(m == 1);
}

VEL_API int VelCheckWindowMode() { return g.window_mode; }

VEL_API void VelWindowChangeEnable(int on) { g.window_change_enabled = on != 0; }
VEL_API int VelWindowChangeEnableIs() { return g.window_change_enabled ? 1 : 0; }

VEL_API void VelChangeAspectMode(int mode) {
  if (mode < 0 || mode > 3) return;
  if (g.params.dwExtra[0] == static_cast<uint32_t>(mode)) return;
  g.params.dwExtra[0] = static_cast<uint32_t>(mode);
  vel::render::DirtyMarkScreen();  // the whole window is drawn anew in its new place
}

VEL_API int VelCheckAspectMode() {
  const uint32_t m = g.params.dwExtra[0];
  return m <= 3 ? static_cast<int>(m) : 0;
}
VEL_API uint32_t VelGetChangeWindowModeTime() { return g.window_mode_time; }

VEL_API void VelDisableChangeWindowMode(int disable) { g.window_mode_locked = disable != 0; }

VEL_API void VelEffectEnable(int enable) { g.effects_enabled = enable ? 1 : 0; }
VEL_API int VelEffectEnableIs() { return g.effects_enabled; }

VEL_API void VelCursorSetAutoHideTime(int ms) { vel::InputSetCursorHide(ms); }

VEL_API const char* VelHeadlessWindowTitle() { return g.params.szTitle; }

VEL_API void VelWindowSetTitle(const char* title) {
  if (title == nullptr) return;
  std::snprintf(g.params.szTitle, sizeof g.params.szTitle, "%s", title);
  if (g.initialised && vel::Present().set_title) vel::Present().set_title(platform::Cp932ToUtf8(title).c_str());
}
