// VEL internals shared by its families and backends. Never included by engine code.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <vel/core.h>

namespace vel {

// ---- drivers, chosen at VelInit ----------------------------------------------------------
// Raw input as a backend delivers it; the input model turns it into per-frame words.
struct InputSink {
  void (*key_down)(uint32_t bits);
  void (*key_up)(uint32_t bits);
  void (*key_repeat)(uint32_t bits);  // the OS's auto-repeat of a held key
  void (*mouse_move)(int screen_x, int screen_y);  // base-screen pixels
  void (*mouse_leave)();  // the pointer left the window
  void (*wheel)(int toward_user);
  void (*window_mode_key)();  // Alt+Enter
  void (*quit)();             // the window was closed
  // Text for the focused text field (nothing happens without one): a commit (UTF-8), an
  // input method's composition ("" ends it; start and length in characters) and an editing
  // key (VEL_FIELD_KEY_*).
  void (*text_input)(const char* utf8);
  void (*text_editing)(const char* utf8, int start, int length);
  void (*field_key)(int key);
  // A touch-screen finger (VEL_FINGER_*) at a desktop position, for the gesture recogniser.
  void (*finger)(int action, uint64_t id, double desktop_x, double desktop_y);
};

struct PresentDriver {
  const char* name;
  bool (*init)(const VelInitParams& p);
  void (*shutdown)();
  // Pumps pending window events into the input sink.
  void (*pump)(const InputSink& sink);
  // Shows a composed frame: XRGB8888, w x h, pitch w. Only the `count` boxes changed since
  // the last present (count 0: all of it).
  void (*present)(const uint32_t* xrgb, int w, int h, const struct FrameRect* rects, int count);
  void (*set_fullscreen)(bool on);
  void (*set_title)(const char* utf8);
  void (*set_cursor_visible)(bool on);
  void (*get_window_rect)(int* x, int* y, int* w, int* h);
  void (*set_vsync)(bool on);
  // Moves the pointer to base-screen (x, y); null: the input model's mouse moves instead.
  void (*warp_cursor)(int x, int y);
  // Waits for window events until the steady-clock deadline (ns), pumping any that come into
  // the sink; null: the loop sleeps instead.
  void (*wait_until)(int64_t deadline_ns, const InputSink& sink);
  // The windowed client size (kept for the return to a window while full screen).
  void (*set_window_size)(int w, int h);
  // The mouse cursor: a system one (SDL's kind, below) or a straight ARGB image w x h with its
  // hot spot. false: it could not be made, and the old cursor stays.
  bool (*set_cursor)(int system_kind, const uint32_t* argb, int w, int h, int hot_x, int hot_y);
  // Sleeps until the steady-clock deadline (ns) or the first window event, which it pumps
  // into the sink; null: the loop never sleeps past a frame.
  void (*idle_wait)(int64_t deadline_ns, const InputSink& sink);
};

// System cursor kinds handed to PresentDriver::set_cursor (the values of SDL_SystemCursor).
enum CursorKind : int {
  kCursorArrow = 0, kCursorIBeam, kCursorWait, kCursorCross, kCursorWaitArrow, kCursorSizeNwSe,
  kCursorSizeNeSw, kCursorSizeWe, kCursorSizeNs, kCursorSizeAll, kCursorNo, kCursorHand,
  kCursorImage = -1,
};

struct ClockDriver {
  const char* name;
  uint32_t (*now)();  // ms, wrapping
};

// Sound output: the mixer's frames go to a device (SDL), are dropped on time (null) or kept
// (recording). The mixer runs in the device's callback, or at each frame start for the others.
struct AudioDriver {
  const char* name;
  bool (*open)(int rate);                // false: no device
  void (*close)();
  void (*frame_start)(uint32_t now_ms);  // null and recording: render up to now
  int (*rate)();                         // the output rate while open
};

// The drivers in use (valid between VelInit and VelUninit).
const PresentDriver& Present();
const ClockDriver& Clock();
bool HeadlessActive();

// The audio output (sound family): chosen at VelInit (headless: null or recording; a window:
// SDL, else null), closed at VelUninit before the sounds are freed; frame start feeds it.
const AudioDriver& Audio();
const AudioDriver& SdlAudioDriver();
const AudioDriver& NullAudioDriver();
const AudioDriver& RecordingAudioDriver();
void AudioStart(bool headless);
void AudioStop();
void AudioFrameStart();

// Driver tables of the two backends.
const PresentDriver& SdlPresentDriver();
const PresentDriver& HeadlessPresentDriver();
const ClockDriver& MonotonicClock();
const ClockDriver& ManualClock();

// ---- frame ---------------------------------------------------------------------------------
// A box of frame pixels [x0, x1) x [y0, y1).
struct FrameRect {
  int x0, y0, x1, y1;
};
// The composed frame at the base-screen size (XRGB8888), owned by the core.
struct FrameBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
FrameBuffer& Frame();
// Recomposes what changed since the last composition into the frame (the render family
// implements it). Returns false when nothing changed (the frame is as it was); else the boxes
// recomposed go to *rects (merged, clipped to the frame, never empty).
bool ComposeFrame(FrameBuffer& frame, std::vector<FrameRect>* rects);
// Composes everything into `frame` from scratch, leaving the change tracking alone (tests).
void ComposeFrameFull(FrameBuffer& frame);
// Steps the sprite cell animations (the render family implements it); before composing.
void AnimationsStep();
// Ends every cell animation (VelUninit).
void AnimationsClear();
// Releases every render target and sprite (the render family implements it; VelUninit).
void RenderShutdown();
// The last presented frame (for back-buffer copies and screen effects). The main thread
// replaces it under the render lock; read it there.
const FrameBuffer& LastPresented();
// Counts the frames handed over as presented (read under the render lock): caches of things
// made from the presented frame key on it.
uint32_t PresentedSerial();
// Tells the thumbnail cache which boxes of the presented frame changed with that serial
// (the render family implements it; under the render lock).
void ThumbnailNoteChanged(const std::vector<FrameRect>& rects, uint32_t serial);

// One frame of the loop: pump, sample input, tasks, compose, present. Returns false once the
// loop has ended.
bool RunOneFrame();
// Starts the loop (start function); false when it failed.
bool LoopStart();
// Frees every task (uninit once each).
void LoopFinish();
// One pass of a modal loop nested in a frame (a dialog): the clock (headless: +16 ms) and the
// sound advance, the replay lines due and the window's events go to `sink`, `draw` paints over
// a copy of the last presented frame, which is presented whole (and kept for VEL_SHOTS). It
// counts as a frame. False once the loop must end (VelEnd, VEL_FRAMES reached).
bool ModalTick(const InputSink& sink, void (*draw)(FrameBuffer& frame, void* user), void* user);
// After a modal loop: the game's picture is presented whole again.
void ModalEnd();

// The render lock: the main thread holds it while the frame's tasks run, the frame is
// composed and handed over as the presented one; the work thread around each piece of
// engine work.
std::recursive_mutex& RenderLock();
// Holds the render lock for a scope, counted so that VelWorkWaitFor can let go of it.
struct RenderHold {
  RenderHold();
  ~RenderHold();
  RenderHold(const RenderHold&) = delete;
  RenderHold& operator=(const RenderHold&) = delete;
};

// ---- input model ---------------------------------------------------------------------------
const InputSink& InputModelSink();
void InputSampleFrame();  // once per frame, after the pump
// Idle queries of the frame loop: true when the part has nothing that changes with time
// alone; *wake (VEL clock) is lowered to when it next will, if it will.
inline void WakeLower(uint32_t now, uint32_t at, uint32_t* wake) {
  if (*wake == VEL_IDLE_NO_WAKE || at - now < *wake - now) *wake = at;
}
bool InputQuiet(uint32_t now, uint32_t* wake);  // no event since the last sample, no key held
bool AnimationsQuiet(uint32_t now, uint32_t* wake);
bool SoundsQuiet();   // no sound that ends or fades by itself
bool GestureQuiet();  // no finger down, no gesture pending
uint32_t IdleSleeps();  // the frame loop's idle sleeps so far, and the last one's length
uint32_t IdleSleepMs();
namespace video {
bool MoviesQuiet();  // no movie playing
}  // namespace video
// Alt+Enter counts only while window change is on and window mode changes are not disabled.
bool WindowModeKeyAllowed();
// The cursor back to the system arrow (VelInit).
void CursorReset();
void InputReset();
// The window gained (true) or lost the keyboard focus (SDL focus events).
void InputFocusSet(bool focused);
// Headless replay of VEL_INPUT: read at VelInit, fed to the input model before each pump.
void InputReplayLoad();
void InputReplayFrame(uint32_t frame);
// The same into another sink (a modal dialog's).
void InputReplayFrame(uint32_t frame, const InputSink& sink);
// True while a started section still has lines, or the next one is about to start.
bool InputReplayPending();
// Every log line, before the level filter: an "after" section of the replay may wait for it.
void InputReplayLogLine(const char* line);
// Gestures (core/gesture_feed.cpp). Finger actions:
enum : int { VEL_FINGER_DOWN = 0, VEL_FINGER_MOVE = 1, VEL_FINGER_UP = 2 };
void FingerEvent(int action, uint64_t id, double desktop_x, double desktop_y);
// A finger in base-screen pixels (headless input): placed on the desktop through the window.
void FingerFromBase(int action, uint64_t id, int x, int y);
// Once per frame under the render lock, after the pump: the records recognised since the last
// frame go to the callback.
void GestureFrame();
void GestureReset();  // VelInit and VelUninit
void GestureNoteInjected();  // VelHeadlessFinger was called
// Touch devices a headless run reports: 1 once its VEL_INPUT file has finger lines or a test
// injected a finger, else 0 (for the touch-device count).
int HeadlessTouchDevices();
bool InputReplayHasFingers();
// Button sets: updated once per frame after the input sample, under the render lock.
void ButtonSetsFrame();
void ButtonSetsReset();  // VelUninit

// ---- logging -------------------------------------------------------------------------------
// Capture hook for tests (the headless control sets it). Lines are CP932 as given.
using LogHook = void (*)(int level, const char* line, void* user);
void SetLogHook(LogHook hook, void* user);
// Every line after the repeat filter, before the level filter, to the debug views (null: off).
void SetLogViewFeed(LogHook feed);
// Ends the log's frame: summarises the repeated error lines left out (the frame loop calls it).
void LogFrameEnd();

// ---- memory failure injection ----------------------------------------------------------------
// Returns true when this allocation must fail (tests).
bool AllocShouldFail();

// The machine and touch switches back to their defaults (touch on, mode off, pow 0): VelInit.
void MachineReset();

// Params as VelInit got them (and as the window left them).
VelInitParams& Params();

}  // namespace vel
