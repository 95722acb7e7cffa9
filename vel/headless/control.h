// Headless control: for tests and headless runs only (engine code never includes this).
// The headless drivers are real production code: a manual clock, no window, no audio device,
// injected input, the composed frame readable, log lines capturable.
#pragma once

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
VEL_API void VelHeadlessMouseMove(int x, int y);  // base-screen pixels
VEL_API void VelHeadlessWheel(int toward_user);
VEL_API void VelHeadlessWindowModeKey();          // Alt+Enter
VEL_API void VelHeadlessQuit();                   // as if the window was closed

// The last composed frame: XRGB8888, pitch = width. Composes now when nothing was composed.
VEL_API const uint32_t* VelHeadlessFrame(int* width, int* height);
// Composes the current sprites now (without running a frame).
VEL_API void VelHeadlessCompose();

// Log capture: every line (before the level filter) goes to hook as well; nullptr removes it.
using VelHeadlessLogHook = void (*)(int level, const char* line_cp932, void* user);
VEL_API void VelHeadlessSetLogHook(VelHeadlessLogHook hook, void* user);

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
