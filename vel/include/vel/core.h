// VEL core: tasks, the frame loop, time, memory, lists, the debug log, window switches, input.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include <vel/api.h>

using VelHandle = uint32_t;

// ---------------------------------------------------------------------------------------------
// Init parameters. Filled by VelDefaultCreate, adjusted by the program, handed to VelInit.
// VelGetSystemParameters returns the live values (the window placement the user left).
struct VelInitParams {
  int bFullScreen;            // start in full screen
  char szTitle[260];          // window title (CP932)
  char szClassName[260];      // window class name (CP932); kept for the program's own use
  int nIconId;
  int nFrameRate;             // 60, or -1 for unlimited (vsync off)
  int nWindowX, nWindowY;     // window position (desktop pixels)
  int nWindowWidth, nWindowHeight;
  int nScreenWidth, nScreenHeight;  // base screen: the size everything is composed at
  uint32_t dwReserved[2];     // set to 0x5FF by the program; unused here
  int (*lpStartFunc)();       // called once by VelRun before the first frame
  uint32_t dwRenderFlags;     // bit 0 filtered scaling, bit 3 accelerated presentation
  uint32_t dwExtra[4];        // further parameters kept in config.dat; dwExtra[2] = vsync
};

// Fills p with defaults: windowed, 1280x720, 60 fps, render flags 0x9, extra {0,0,1,0}, the
// window centred on the display. Main thread.
VEL_API void VelDefaultCreate(VelInitParams* p);
// Opens the window (or the headless drivers, when VEL_HEADLESS=1 or VelHeadlessEnable was
// called). 1 on success, 0 on failure (one line on stderr says why). Main thread.
VEL_API int VelInit(const VelInitParams* p);
// Calls the start function, then runs frames until VelEnd or the window closes. Every task's
// uninit runs exactly once before it returns. Returns 1, or 0 when not initialised. Main thread.
VEL_API int VelRun();
// Closes the window and releases every VEL resource. Safe to call twice. Main thread.
VEL_API void VelUninit();
// Copies the live parameters into p (window position/size as the user left them). Main thread.
VEL_API void VelGetSystemParameters(VelInitParams* p);
// Gives the top-left position that centres a window of w x h on the primary display. Main
// thread.
struct VelPoint { int x, y; };
VEL_API void VelWindowGetPosCenter(VelPoint* out, int w, int h);
// 60, or -1: unlimited with vsync off (presents at most every 16 ms). Main thread.
VEL_API void VelFrameRateSet(int fps);
// The rate in use (60 or -1). Any thread.
VEL_API int VelFrameRateGet();
// Said by a frame function in a frame where it has nothing to do until input comes or the
// VEL clock reaches wake_ms (VEL_IDLE_NO_WAKE: only input wakes it). Once every frame function
// of two frames in a row has said it and VEL itself has nothing timed running (a cell
// animation wakes it for its next cell), a window sleeps until the earliest wake (at most
// 250 ms) or the first event. Holds for the frame it is said in. Main thread.
#define VEL_IDLE_NO_WAKE 0xFFFFFFFFu
VEL_API void VelFrameIdle(uint32_t wake_ms);
// Ends the frame loop after the current frame; no frame function runs after it. Any thread.
VEL_API void VelEnd();
// Nonzero between VelEnd (or the window closing) and the return of VelRun. Any thread.
VEL_API int VelEndIs();
// Nonzero when the headless drivers run or are asked for (VEL_HEADLESS=1 or the headless
// control): nothing may open on the desktop then. Any thread.
VEL_API int VelIsHeadless();
// The usable display area (desktop pixels). Main thread.
struct VelRect { int left, top, right, bottom; };
VEL_API void VelDisplayUsableRect(VelRect* out);
// The system's minimum window size. Any thread.
VEL_API void VelWindowMinSize(int* w, int* h);

// ---------------------------------------------------------------------------------------------
// Tasks. A task has a zero-filled data block owned by VEL, an init run at creation, a frame
// function (set by VelTaskChangeNext) run every frame in priority order (lower first), and an
// uninit run exactly once when the task is freed or the loop ends.
using VelTaskFunc = void (*)(void* block);
// Creates a task with a zero-filled block of `size` bytes; *out gets the block. Runs init(block)
// at once, on the calling thread. Returns the task handle, 0 on failure (*out = nullptr).
// Main thread or under the render lock.
VEL_API VelHandle VelTaskCreate(VelTaskFunc init, VelTaskFunc uninit, size_t size, void** out,
                                int priority, int reserved, const char* name);
// Makes the task's block the one VelTaskGetTaskData(0) returns. 0/stale: no-op. Any thread.
VEL_API void VelTaskSetTaskData(VelHandle task);
// task 0: the block set by VelTaskSetTaskData; else that task's block. nullptr when none. The
// block stays the task's: it is freed with the task. Any thread.
VEL_API void* VelTaskGetTaskData(VelHandle task);
// Sets the frame function of the task that is running now (from its init or frame function),
// or of `task` with VelTaskChangeNextOf (0/stale: no-op). nullptr = no frame function. Main
// thread or under the render lock.
VEL_API void VelTaskChangeNext(VelTaskFunc frame);
VEL_API void VelTaskChangeNextOf(VelHandle task, VelTaskFunc frame);
// Runs the task's uninit (on the calling thread) and frees its block. 0/stale: no-op. Main
// thread or under the render lock.
VEL_API void VelTaskFree(VelHandle task);
// Lets the task list settle after tasks were freed from a frame function. VelTaskFree already
// frees at once and the frame loop re-reads the list per task, so there is nothing left to do:
// it only returns. Main thread.
VEL_API void VelTaskReProcess();

// ---------------------------------------------------------------------------------------------
// Time: milliseconds, wrapping uint32. Cached per frame; compare as uint32 differences. Any
// thread.
VEL_API uint32_t VeltimeGetTime();
// Refreshes the cached time from the clock (the live clock for polling waits). Any thread.
VEL_API void VelUpdateTime();
// The clock read live rather than the frame's cached time: the monotonic clock, headless the
// manual one. Any thread.
VEL_API uint32_t VelTimeGetSystem();
// Blocks the calling thread for ms. Headless, the manual clock moves on by ms at once instead,
// so runs stay fast and repeatable. Any thread.
VEL_API void VelSleep(uint32_t ms);

// ---------------------------------------------------------------------------------------------
// Memory. kind 1: zero-filled lasting block; kind 0: raw buffer. 0 on failure or size 0. The
// caller owns the block. Any thread.
VEL_API void* VelMemoryAlloc(size_t size, int kind);
// Accepts nullptr. Any thread.
VEL_API void VelMemoryFree(void* p);
// The number of live VelMemoryAlloc blocks (allocated and not yet freed). Any thread.
VEL_API int VelGetAllocCount();

// ---------------------------------------------------------------------------------------------
// Lists of data pointers, each with numbered sub-lists (0..255). The list holds pointers; it
// never owns or frees the data. The contents are not locked: a list is used by one thread at a
// time (any thread), and 0/stale handles give 0 / nullptr.
// A new empty list; 0 when memory is short. Any thread.
VEL_API VelHandle VelListCreate();
// Releases the list (never its data). 0/stale: no-op. Any thread.
VEL_API void VelListRelease(VelHandle list);
// Adds data at the head (Push) or the tail (PushLast) of sub-list `sub`. 1, or 0 on failure.
// Any thread, one list at a time.
VEL_API int VelListPush(VelHandle list, void* data, int sub);
VEL_API int VelListPushLast(VelHandle list, void* data, int sub);
// Removes and returns the head of sub-list `sub`, nullptr when empty. Any thread, one list at
// a time.
VEL_API void* VelListPop(VelHandle list, int sub);
// Removes and returns an entry of any sub-list (for draining), nullptr when all are empty. Any
// thread, one list at a time.
VEL_API void* VelListPopFirst(VelHandle list);
// Entry count of sub-list `sub`; 0 for 0/stale. Any thread, one list at a time.
VEL_API int VelListGetDataCount(VelHandle list, int sub);
// Entry i of sub-list `sub` counted from the head (0 = head); nullptr when out of range. Any
// thread, one list at a time.
VEL_API void* VelListGetData(VelHandle list, int sub, int i);
// Removes the first entry equal to data from sub-list `sub`. 1 when found. Any thread, one
// list at a time.
VEL_API int VelListRemove(VelHandle list, void* data, int sub);
// Iteration from the head: Find fills *pos and returns the head's data (nullptr when empty);
// FindNext advances *pos and returns the next data (nullptr at the end). The list must not
// change while iterating. Any thread, one list at a time.
struct VelListPos { VelHandle list; int sub; int index; };
VEL_API void* VelListFind(VelHandle list, int sub, VelListPos* pos);
VEL_API void* VelListFindNext(VelListPos* pos);

// ---------------------------------------------------------------------------------------------
// Debug log. Levels: 0 error, 10 trace, 16 warning. Output: stderr in UTF-8 for levels enabled
// by VEL_LOG (a number: levels up to it; default only 0 and 16). Any thread.
VEL_API void VelDebugPrintf(int level, uint32_t channel, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
VEL_API void VelDebugVPrintf(int level, uint32_t channel, const char* fmt, va_list ap);
// The error log (allocation failures and the like): always written, logged as level 0. Any
// thread.
VEL_API void VelErrorLogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Nonzero in a debug run (VEL_DEBUG=1). Any thread.
VEL_API int VelDebugIs();
// Nonzero when the level would be printed (lets callers skip building trace text). Any thread.
VEL_API int VelDebugLevelIs(int level);

// ---------------------------------------------------------------------------------------------
// Window and switches.
// mode 0 window, 1 full screen. Refused (no-op) after VelDisableChangeWindowMode(1). Main
// thread.
VEL_API void VelWindowChangeMode(int mode);
// 0 window, 1 full screen. Any thread.
VEL_API int VelCheckWindowMode();
// VeltimeGetTime at the last switch between window and full screen; 0 before any. Any thread.
VEL_API uint32_t VelGetChangeWindowModeTime();
// The window's client size and its top-left on the desktop; in full screen the display's size
// and origin. Headless: the init rectangle (the base screen when none), or 1920x1080 at 0,0 in
// full screen. Any thread.
VEL_API void VelGetWindowSize(int* w, int* h);
VEL_API void VelWindowGetPos(int* x, int* y);
// 1 refuses window mode changes from then on, 0 allows them again. Any thread.
VEL_API void VelDisableChangeWindowMode(int disable);
// Screen effects on/off (off makes effects end at once). Any thread.
VEL_API void VelEffectEnable(int enable);
VEL_API int VelEffectEnableIs();
// Hides the mouse cursor after ms without movement; 0 or less = never. Main thread.
VEL_API void VelCursorSetAutoHideTime(int ms);
// Sets the window title (CP932). Main thread.
VEL_API void VelWindowSetTitle(const char* title);
// Sets the windowed client size, clamped between VelWindowMinSize and the usable display area
// (a clamp logs a level-16 line). In full screen the size is kept for the return to a window;
// VelGetSystemParameters reports it. 0 and nothing changed for w or h <= 0, 2 when clamped,
// else 1. Main thread.
VEL_API int VelChangeWindowSize(int w, int h);
// How the picture fits a window of another shape: 0 keeps its aspect (letterbox or pillarbox),
// 1 stretches it to the window, 2 takes the largest whole multiple that fits, centred (fitted as
// 0 in a window smaller than the picture), 3 draws it unscaled and centred, cut when the window
// is smaller. Kept in VelInitParams::dwExtra[0] (so config.dat carries it); other values are
// ignored. Main thread.
VEL_API void VelChangeAspectMode(int mode);
// The aspect mode in force (0..3). Any thread.
VEL_API int VelCheckAspectMode();
// Alt+Enter reports the window-mode key (VelInputGetKeyEx 8) only while this is on (the default)
// and window mode changes are not disabled; VelWindowChangeMode itself is not affected. Any
// thread.
VEL_API void VelWindowChangeEnable(int on);
VEL_API int VelWindowChangeEnableIs();
// The mouse cursor. system_id != 0: a system cursor by its Windows number (32512 arrow, 32513
// I-beam, 32514 wait, 32515 cross, 32642-32646 sizes, 32648 no, 32649 hand, 32650 app-starting;
// another number gives the arrow and a level-16 line). 0: the image file `name` (CP932, through
// the search paths), at most 256x256, its hot spot clamped into it. The auto-hide hides whichever
// cursor is set. 1 when set; 0 when it cannot be (level 16), and the old cursor stays. Main thread.
VEL_API int VelSetCursor(const char* name, int system_id, int hot_x, int hot_y);

// ---------------------------------------------------------------------------------------------
// Input, sampled once per frame. Key bits:
enum : uint32_t {
  VEL_KEY_ESC = 0x1, VEL_KEY_ENTER = 0x2, VEL_KEY_SPACE = 0x4, VEL_KEY_CTRL = 0x8,
  VEL_KEY_SHIFT = 0x10, VEL_KEY_ALT = 0x20, VEL_KEY_BACKSPACE = 0x40, VEL_KEY_UP = 0x80,
  VEL_KEY_DOWN = 0x100, VEL_KEY_LEFT = 0x200, VEL_KEY_RIGHT = 0x400,
  VEL_KEY_F1 = 0x800,  // F(k+1) = 0x800 << k, k = 0..11
  VEL_KEY_MOUSE_LEFT = 0x800000, VEL_KEY_MOUSE_RIGHT = 0x1000000, VEL_KEY_MOUSE_MIDDLE = 0x2000000,
  VEL_KEY_DECIDE = 0x800006,
};
// Keys that went down since the previous frame (down & ~prev, plus a press and release
// inside one frame). Any thread.
VEL_API uint32_t VelInputGetKeyPush();
// Keys that went up since the previous frame. Any thread.
VEL_API uint32_t VelInputGetKeyPull();
// Keys held now. Any thread.
VEL_API uint32_t VelInputGetKeyOn();
// This frame's pushed keys plus the OS's auto-repeat pulses of held keyboard keys (never Ctrl,
// Shift, Alt or the mouse buttons). Any thread.
VEL_API uint32_t VelInputGetKeyOnEx();
// 8 on the frame Alt+Enter was pressed (the window-mode key), else 0. Any thread.
VEL_API uint32_t VelInputGetKeyEx();
// Wheel movement of this frame, signed 16-bit, positive toward the user. Any thread.
VEL_API int VelInputGetWheel();
// Mouse position in base-screen pixels (scaling and letterbox undone). Any thread.
VEL_API void VelInputGetMousePos(int* x, int* y);
// This frame's mouse x / y in base-screen pixels, or -1 while no position is known (no motion
// yet) or the pointer has left the window with no mouse button held. Any thread.
VEL_API int VelInputGetMouseX();
VEL_API int VelInputGetMouseY();

// ---------------------------------------------------------------------------------------------
// Monitors (desktop pixels). Headless: one 1920x1080 monitor. Main thread.
VEL_API int VelMonitorCount();
// Rectangle of monitor i (0-based); 0 when i is out of range (out untouched). Main thread.
VEL_API int VelMonitorRect(int i, VelRect* out);
// Id (index + 1) of the monitor holding the desktop point, else of the nearest one. Main thread.
VEL_API int VelMonitorFromPoint(int x, int y);
// The current display mode of monitor i: size in pixels and refresh rate in Hz (0 when the
// system does not say). 0 when i is out of range (outputs untouched). Headless: the monitor's
// rectangle at 60 Hz. Main thread.
VEL_API int VelMonitorMode(int i, int* w, int* h, int* hz);

// ---------------------------------------------------------------------------------------------
// Gestures: two-finger touch input recognised by VEL (zoom, pan, rotate, two-finger tap, press
// and tap), handed to one callback as records. Locations are desktop pixels.
enum : uint32_t {
  VEL_GESTURE_ZOOM = 3, VEL_GESTURE_PAN = 4, VEL_GESTURE_ROTATE = 5, VEL_GESTURE_TWO_FINGER_TAP = 6,
  VEL_GESTURE_PRESS_AND_TAP = 7,
};
enum : uint32_t { VEL_GESTURE_BEGIN = 1, VEL_GESTURE_END = 4 };  // dwFlags
// One record. Arguments: zoom, pan and two-finger tap the finger distance in px; rotate the
// angle turned since the fingers met, -2 pi..2 pi mapped onto 0..65535; press and tap the
// second finger's x in bits 0-15 and y in bits 16-31 (signed). The location is the fingers'
// midpoint, for press and tap the first finger. A plain in-memory record, not a file one.
struct VelGestureInfo {
  uint32_t cbSize;        // sizeof(VelGestureInfo)
  uint32_t dwFlags;       // VEL_GESTURE_BEGIN on a gesture's first record, _END on its last
  uint32_t dwID;          // VEL_GESTURE_*
  uint32_t hwndTarget;    // always 0
  int16_t ptsLocationX;   // desktop pixels
  int16_t ptsLocationY;
  uint32_t dwInstanceID;  // counts gestures
  uint32_t dwSequenceID;  // counts records
  uint64_t ullArguments;
  uint32_t cbExtraArgs;   // always 0
};
// Called on the main thread, under the render lock, after the frame's event pump, once per
// record in order. The record lives only for the call.
using VelGestureFunc = void (*)(const VelGestureInfo* info, void* user);
// Sets the one gesture callback (nullptr: none). VelInit and VelUninit clear it. Any thread.
VEL_API void VelSetGesture(VelGestureFunc fn, void* user);

// ---------------------------------------------------------------------------------------------
// The work thread: one thread running queued jobs in FIFO order.
using VelWorkFunc = void (*)(void* param);
// Queues fn(param) for the work thread and returns at once. 1, or 0 when VEL is not running.
// Any thread.
VEL_API int VelAttachWorkProcess(VelWorkFunc fn, void* param);
// Nonzero on the work thread. Any thread.
VEL_API int VelIsWorkThreadId();
// The render lock: the main thread holds it while each frame's tasks run and the frame is
// composed and handed over for presenting (the screen is updated after it is left);
// work-thread code takes it around each piece of engine work and leaves it around file
// reads. Recursive; every Enter is matched by a Leave on the same thread. Any thread.
VEL_API void VelRenderLockEnter();
VEL_API void VelRenderLockLeave();

// 1 when this thread is inside VelRenderLockEnter (its own Enter/Leave calls are counted; the
// frame's hold on the main thread is not). Any thread.
VEL_API int VelRenderLockHeldIs();
// Blocks until every queued job has finished (the caller must not hold the render lock
// while jobs still need it); on the work thread it returns at once. Main thread.
VEL_API void VelWorkWaitIdle();
// Blocks until ready(param) is nonzero, tested again after each job ends. While it waits the
// calling thread lets go of every hold it has on the render lock (the frame's too) and takes
// them back after, so jobs queued before the awaited one can run. 1 when ready; 0 when the
// queue ran dry without it, or at once on the work thread (the job would queue behind the
// caller). Main thread.
VEL_API int VelWorkWaitFor(int (*ready)(void* param), void* param);

// ---------------------------------------------------------------------------------------------
// Key cancel, repeat clear, raw key state, focus.
// From the next sample, the keys of mask read 0 in Push, Pull, On and OnEx (and so for the
// button sets) while on is nonzero; on 0 gives every key back. Any thread.
VEL_API void VelInputKeyCancel(uint32_t mask, int on);
// Drops the auto-repeat pulses of the keys held now until each is released. Any thread.
VEL_API void VelInputKeyRepeatClear();
// 1 while the key with this Windows virtual-key number is down as of the last pump, else 0:
// mouse buttons 0x01 0x02 0x04; 0x08 0x09 0x0D; Shift, Ctrl, Alt 0x10-0x12 and their sides
// 0xA0-0xA5; 0x1B; 0x20-0x28; 0x2D 0x2E; '0'-'9'; 'A'-'Z'; keypad 0x60-0x69; F1-F12
// 0x70-0x7B. Other numbers give 0. Headless answers from the held key bits (keys without a
// bit read 0). Key cancel does not apply. Main thread.
VEL_API int VelInputGetAsyncKey(int vk);
// 1 while VEL's window has the keyboard focus. Headless: 1 unless VelHeadlessSetActive(0).
// Any thread.
VEL_API int VelIsActive();

// ---------------------------------------------------------------------------------------------
// Local time: the wall clock in the local time zone. Headless runs read the real clock unless
// VEL_LOCAL_TIME=YYYY-MM-DDTHH:MM:SS[.mmm] (read at VelInit) or VelHeadlessSetLocalTime fixes
// a start, which then advances with the manual clock.
struct VelLocalTime {
  int nYear;          // e.g. 2024
  int nMonth;         // 1..12
  int nDay;           // 1..31
  int nWeekDay;       // 0 Sunday .. 6 Saturday
  int nHour;          // 0..23
  int nMinute;        // 0..59
  int nSecond;        // 0..59 (60 on a leap second)
  int nMilliseconds;  // 0..999
};
// Fills *t (nullptr: no-op). Any thread.
VEL_API void VelGetLocalTime(VelLocalTime* t);
// Machine. Textures live in RAM here, so the free texture memory is the memory the system
// still has available (MemAvailable), in bytes; 0 when it cannot be read. Any thread.
VEL_API uint64_t VelTextureMemoryGet();
// A byte games hand over as a power setting. It changes nothing here; it is only kept. Any
// thread.
VEL_API void VelSetPow(uint8_t value);

// ---------------------------------------------------------------------------------------------
// Touch. Touch input is on by default: gestures are recognised and SDL turns touches into
// mouse events. Headless runs have no touch device unless the test (or the input replay)
// says so. Any thread.
// The number of touch devices the system reports.
VEL_API int VelTouchDeviceCount();
// 1 when a touch device is present and touch input is on, else 0.
VEL_API int VelIsTouch();
// Touch input on (1) or off (0).
VEL_API void VelTouchEnable(int on);
// 1 while touch input is on.
VEL_API int VelTouchEnableIs();
// A mode flag games set for touch play; only kept, it changes nothing in VEL itself.
VEL_API void VelTouchMode(int on);
VEL_API int VelIsTouchMode();
