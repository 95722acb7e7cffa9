// Headless control: for tests and headless runs only (engine code never includes this).
// The headless drivers are real production code: a manual clock, no window, no audio device,
// injected input, the composed frame readable, log lines capturable.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/api.h>

// Chooses the headless drivers at the next VelInit (as VEL_HEADLESS=1 does).
VEL_API void VelHeadlessEnable(int on);

// Manual clock. The clock starts at 0x10000000 unless set; VeltimeGetTime shows the new value
// after the next frame start or VelUpdateTime.
VEL_API void VelHeadlessSetTime(uint32_t ms);
VEL_API void VelHeadlessAdvanceTime(uint32_t ms);
VEL_API uint32_t VelHeadlessGetTime();

// Frame stepping without VelRun: Start calls the start function (as VelRun does first),
// Step runs one frame with the clock advanced by `advance_ms` first, Finish frees every task
// (each uninit once). Step returns 0 once the loop has ended (VelEnd), else 1.
VEL_API int VelHeadlessStart();
VEL_API int VelHeadlessStep(uint32_t advance_ms);
VEL_API void VelHeadlessFinish();
VEL_API uint32_t VelHeadlessFrameCount();

// With sync on, every frame ends by waiting until the work queue is empty, so background
// jobs finish deterministically between frames.
VEL_API void VelHeadlessSetWorkSync(int on);

// Input injection, delivered at the next frame's pump (in order).
VEL_API void VelHeadlessKeyDown(uint32_t bits);
VEL_API void VelHeadlessKeyUp(uint32_t bits);
VEL_API void VelHeadlessKeyRepeat(uint32_t bits);  // an auto-repeat pulse of a held key
VEL_API void VelHeadlessMouseMove(int x, int y);  // base-screen pixels
VEL_API void VelHeadlessMouseLeave();             // the pointer leaves the window
// A touch-screen finger: action 0 down, 1 move, 2 up; finger a number (0..65535) naming it;
// base-screen pixels, placed on the desktop through the window. The run then reports a touch
// device.
VEL_API void VelHeadlessFinger(int action, int finger, int x, int y);
VEL_API void VelHeadlessWheel(int toward_user);
VEL_API void VelHeadlessWindowModeKey();          // Alt+Enter (dropped while window change is off)
VEL_API void VelHeadlessQuit();                   // as if the window was closed

// Headless displays (desktop pixels), at most 8; count 0 gives back the one 1920x1080 display.
struct VelRect;
VEL_API void VelHeadlessSetMonitors(const VelRect* rects, int count);
// The cursor VelSetCursor set last (the system arrow at start): its system number (0 for an
// image), the image's file name (CP932), size and hot spot, and a count of the cursors set.
struct VelHeadlessCursor {
  int nSystemId;
  char szName[64];
  int nWidth, nHeight;
  int nHotX, nHotY;
  uint32_t dwSetCount;
};
VEL_API void VelHeadlessCursorGet(VelHeadlessCursor* out);
// Touch devices a headless run reports (0 unless set). Any thread.
VEL_API void VelHeadlessSetTouchDevices(int count);
// The byte VelSetPow last kept. Any thread.
VEL_API uint8_t VelHeadlessPow();
// Text for a focused text field: a commit (UTF-8), an input method's composition ("" ends it;
// start and length in characters), an editing key (VEL_FIELD_KEY_*). Backspace, Left and
// Right key-downs edit a focused field as well.
VEL_API void VelHeadlessTextInput(const char* utf8);
VEL_API void VelHeadlessTextEditing(const char* utf8, int start, int length);
VEL_API void VelHeadlessFieldKey(int key);
// Beeps sounded since the program started (VelBeep), and the live text fields.
VEL_API uint32_t VelHeadlessBeepCount();
VEL_API int VelHeadlessTextFieldCount();
// A field's composition as UTF-8; its length, -1 for a bad handle or buffer.
VEL_API int VelHeadlessTextFieldComposition(uint32_t field, char* utf8, int size);

// The last composed frame: XRGB8888, pitch = width. Composes now when nothing was composed.
VEL_API const uint32_t* VelHeadlessFrame(int* width, int* height);
// Composes the current sprites now (without running a frame).
VEL_API void VelHeadlessCompose();
// Debug run on (1) or off (0) in place of VEL_DEBUG; -1 reads VEL_DEBUG again. Any thread.
VEL_API void VelHeadlessSetDebug(int on);
// The window title last set (VelWindowSetTitle), CP932, as a window would show it.
VEL_API const char* VelHeadlessWindowTitle();
// Composes everything from scratch into out (capacity in pixels, at least width x height),
// leaving the frame and the change tracking alone: what the dirty composition must equal.
// 1 on success.
VEL_API int VelHeadlessComposeFull(uint32_t* out, size_t capacity);
// Counts since start-up: compositions that changed something, and frames handed to the
// driver (a frame with nothing changed is neither).
VEL_API uint32_t VelHeadlessComposedFrames();
VEL_API uint32_t VelHeadlessPresentedFrames();
// The next composition recomposes all of the frame (benchmarks of a full composition).
VEL_API void VelHeadlessMarkScreenDirty();
// Pixels the last composition recomposed (the area of its boxes).
VEL_API int64_t VelHeadlessComposedArea();
// Idle sleeps of a window's frame loop since start-up, and the length (ms) the last one was
// given (it ends sooner on an event).
VEL_API uint32_t VelHeadlessIdleSleeps();
VEL_API uint32_t VelHeadlessIdleSleepMs();

// Log capture: every line (before the level filter) goes to hook as well; nullptr removes it.
// Error lines repeated within a frame past the first 200 come as one summary at its end.
using VelHeadlessLogHook = void (*)(int level, const char* line_cp932, void* user);
VEL_API void VelHeadlessSetLogHook(VelHeadlessLogHook hook, void* user);
// 1: log lines go to the hook only, none to stderr. Any thread.
VEL_API void VelHeadlessSetLogQuiet(int on);

// Allocation failure injection: the n-th VelMemoryAlloc from now (1 = the next) fails;
// 0 turns it off.
VEL_API void VelHeadlessFailAllocAt(int n);

// Writes a PNG of the last composed frame (XRGB -> RGB). 1 on success.
VEL_API int VelHeadlessSavePng(const char* native_path);

// ---- fonts ---------------------------------------------------------------------------------
// The cell face: every font type draws each character as a solid box of its cell (size x size
// for double-byte units, size / 2 x size for the rest) less 1 px on the right and bottom, and
// advances by the cell; blanks (spaces, unmapped codes) draw nothing. 0 returns to real faces.
VEL_API void VelHeadlessFontCellFace(int on);

// ---- sound ------------------------------------------------------------------------------------
// Headless runs mix on the null output: each frame start renders up to the clock's now and
// drops the frames. The recording output keeps them; VEL_AUDIO_WAV=path writes them at
// VelUninit as a 16-bit stereo WAV.
// Output rate of the next headless VelInit (48000 unless set).
VEL_API void VelHeadlessSoundSetRate(int rate);
// The null and recording outputs take samples ppm parts per million faster (+) or slower (-)
// than the clock, as a sound card whose crystal runs off does; 0 by default.
VEL_API void VelHeadlessSoundSetSkew(int ppm);
// With on, the next VelInit opens the SDL output even headless (SDL_AUDIODRIVER picks it).
VEL_API void VelHeadlessSoundUseSdl(int on);
// Recording on/off for this and later VelInits; either way the kept frames are cleared.
VEL_API void VelHeadlessSoundRecord(int on);
// The kept frames, stereo interleaved float; valid until the next render, record or VelUninit.
VEL_API const float* VelHeadlessSoundFrames(uint32_t* frames);
// Mixes now, apart from the clock (not on the SDL output): ms at the output rate, or frames.
VEL_API void VelHeadlessSoundRender(uint32_t ms);
VEL_API void VelHeadlessSoundRenderFrames(uint32_t frames);
VEL_API int VelHeadlessSoundRate();
VEL_API const char* VelHeadlessSoundOutput();  // "null", "recording" or "sdl"
// Volumes as VEL holds them (0..10000); -1 for a type outside 0..7.
VEL_API int VelHeadlessSoundPrimaryVolume();
VEL_API int VelHeadlessSoundTypeVolume(int type);
struct VelHeadlessSoundInfo {
  int nType;
  int nVolume;  // channel volume
  int nPan;
  float fGain;                  // primary x type x channel, linear
  float fGainLeft, fGainRight;  // with the pan
  int nRate;
  int nChannels;
  uint64_t qwFrames;  // length at the file's rate
  int bStreamed;      // decoded while it plays
  uint64_t qwPlayedFrames;  // output frames since its last start
};
// 1 and *out filled for a live sound, else 0.
VEL_API int VelHeadlessSoundGetInfo(uint32_t h, VelHeadlessSoundInfo* out);
// The log of every public sound call with its arguments ("SetVolume(5000,3)"); on clears it.
VEL_API void VelHeadlessSoundCallLog(int on);
VEL_API int VelHeadlessSoundCallCount();
VEL_API int VelHeadlessSoundCallAt(int i, char* out, int size);
// Reads bytes as a sound file and decodes all of it (fuzzing). 1 when it is a sound we play.
VEL_API int VelHeadlessSoundDecode(const void* bytes, uint32_t size, int* rate, int* channels, uint32_t* frames);

// ---- buttons ------------------------------------------------------------------------------------
// Runs the button sets' per-frame update now, from this frame's input (benchmarks).
VEL_API void VelHeadlessButtonSetsUpdate();

// ---- input focus and local time -------------------------------------------------------------
// The window focus VelIsActive reports headless (1 at start; it stays as set across VelInits).
VEL_API void VelHeadlessSetActive(int on);
// Fixes the local time at t from now on, advancing with the manual clock; nullptr returns to
// the real clock. Fields are taken as given (the weekday is worked out). 1, or 0 for a time
// that does not exist (nothing changed). VelHeadlessSetTime moves the clock, not the local
// time; steps and VelHeadlessAdvanceTime advance both.
struct VelLocalTime;
VEL_API int VelHeadlessSetLocalTime(const VelLocalTime* t);
