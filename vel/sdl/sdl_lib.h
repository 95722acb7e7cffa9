// SDL, opened when a window, a sound device or a message box is first wanted rather than at
// start: its libraries (X11, Wayland, PulseAudio, ...) are most of a headless start's time.
// Code of the SDL backend includes this header instead of <SDL2/SDL.h>: the SDL names it calls
// then go through the table below (sdl_lib.cpp alone sees the real ones).
#pragma once

#include <SDL2/SDL.h>

namespace vel::sdl {

// Every SDL function VEL calls.
#define VEL_SDL_FUNCTIONS(X) \
  X(SDL_CloseAudioDevice) \
  X(SDL_ConvertPixels) \
  X(SDL_CreateColorCursor) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateRenderer) \
  X(SDL_CreateSystemCursor) \
  X(SDL_CreateTexture) \
  X(SDL_CreateWindow) \
  X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) \
  X(SDL_DestroyWindow) \
  X(SDL_FillRect) \
  X(SDL_FreeCursor) \
  X(SDL_FreeSurface) \
  X(SDL_GL_GetProcAddress) \
  X(SDL_GetClipboardText) \
  X(SDL_GetCurrentDisplayMode) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDefaultCursor) \
  X(SDL_GetDisplayBounds) \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetHint) \
  X(SDL_GetKeyboardState) \
  X(SDL_GetMouseState) \
  X(SDL_GetNumTouchDevices) \
  X(SDL_GetNumVideoDisplays) \
  X(SDL_GetRendererInfo) \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetTouchDeviceType) \
  X(SDL_GetWindowDisplayIndex) \
  X(SDL_GetWindowFlags) \
  X(SDL_GetWindowPosition) \
  X(SDL_GetWindowSize) \
  X(SDL_GetWindowSurface) \
  X(SDL_InitSubSystem) \
  X(SDL_IsTextInputActive) \
  X(SDL_MapRGB) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_PeepEvents) \
  X(SDL_PumpEvents) \
  X(SDL_QuitSubSystem) \
  X(SDL_RenderClear) \
  X(SDL_RenderCopy) \
  X(SDL_RenderPresent) \
  X(SDL_RenderSetVSync) \
  X(SDL_SetCursor) \
  X(SDL_SetHint) \
  X(SDL_SetRenderDrawColor) \
  X(SDL_SetTextInputRect) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowSize) \
  X(SDL_SetWindowTitle) \
  X(SDL_ShowCursor) \
  X(SDL_ShowMessageBox) \
  X(SDL_SoftStretchLinear) \
  X(SDL_StartTextInput) \
  X(SDL_StopTextInput) \
  X(SDL_UpdateTexture) \
  X(SDL_UpdateWindowSurface) \
  X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_UpperBlitScaled) \
  X(SDL_WaitEventTimeout) \
  X(SDL_WarpMouseInWindow) \
  X(SDL_free) \
  X(SDL_strcasecmp) \
  X(SDL_GetTicks) \
  X(SDL_GetWindowID) \
  X(SDL_HideWindow) \
  X(SDL_LockSurface) \
  X(SDL_ShowWindow) \
  X(SDL_UnlockSurface) \
  X(SDL_WasInit)           \
  X(SDL_GetError)

// One pointer per name in the list above, which also drives the loader's symbol lookups. A new
// name there gains its field and its lookup by itself, but its redirect at the end of this header
// has to be added by hand; without it, callers would name the real SDL function and need it at
// link time.
struct SdlApi {
// The pointer type comes from SDL's own declaration, so a call with wrong arguments still fails to
// compile. decltype does not evaluate its operand, so this makes no link-time reference to SDL.
#define VEL_SDL_FIELD(name) decltype(&::name) name = nullptr;
  // This has to expand before the redirects below are defined: after them each name would already
  // have turned into a table access and could not name a field.
  VEL_SDL_FUNCTIONS(VEL_SDL_FIELD)
#undef VEL_SDL_FIELD
};

// Opens the library once (any thread); false when it cannot be had (SDL_GetError says why).
bool SdlLoad();
// True once a load has succeeded (never loads).
bool SdlLoaded();
// The functions; only after SdlLoad returned true.
const SdlApi& Sdl();
// Safe before any load: nothing is initialised then, and the error is the load's.
Uint32 SdlWasInit(Uint32 flags);
// The text belongs to the loader or to SDL, so callers do not free it.
const char* SdlGetError();

}  // namespace vel::sdl

#ifndef VEL_SDL_NO_REDIRECT
#undef SDL_BlitScaled
// SDL's headers already define this name as a macro, hence the #undef. The result is expanded
// again, so a scaled blit ends at the table's SDL_UpperBlitScaled.
#define SDL_BlitScaled SDL_UpperBlitScaled
// Goes to the wrapper, not the table, because callers such as SdlAsyncKey ask before any load,
// when the table's pointer is still null.
#define SDL_WasInit ::vel::sdl::SdlWasInit
// A wrapper as well: when the load itself fails, the message printed by the caller is the
// loader's, as no SDL exists to ask.
#define SDL_GetError ::vel::sdl::SdlGetError
// From here on a name becomes a table field: SDL_ShowWindow(w) turns into
// (::vel::sdl::Sdl().SDL_ShowWindow)(w). The inner name stays as it is, since a macro is not
// expanded within its own expansion. The pointer is null until SdlLoad has succeeded.
#define SDL_CloseAudioDevice (::vel::sdl::Sdl().SDL_CloseAudioDevice)
#define SDL_UnlockSurface (::vel::sdl::Sdl().SDL_UnlockSurface)
#define SDL_ShowWindow (::vel::sdl::Sdl().SDL_ShowWindow)
#define SDL_LockSurface (::vel::sdl::Sdl().SDL_LockSurface)
#define SDL_HideWindow (::vel::sdl::Sdl().SDL_HideWindow)
#define SDL_GetWindowID (::vel::sdl::Sdl().SDL_GetWindowID)
#define SDL_GetTicks (::vel::sdl::Sdl().SDL_GetTicks)
#define SDL_ConvertPixels (::vel::sdl::Sdl().SDL_ConvertPixels)
#define SDL_CreateColorCursor (::vel::sdl::Sdl().SDL_CreateColorCursor)
// The surface borrows the caller's pixels, so the buffer must outlive it; SDL_FreeSurface leaves
// that buffer alone.
#define SDL_CreateRGBSurfaceWithFormatFrom (::vel::sdl::Sdl().SDL_CreateRGBSurfaceWithFormatFrom)
#define SDL_CreateRenderer (::vel::sdl::Sdl().SDL_CreateRenderer)
#define SDL_CreateSystemCursor (::vel::sdl::Sdl().SDL_CreateSystemCursor)
#define SDL_CreateTexture (::vel::sdl::Sdl().SDL_CreateTexture)
#define SDL_CreateWindow (::vel::sdl::Sdl().SDL_CreateWindow)
#define SDL_DestroyRenderer (::vel::sdl::Sdl().SDL_DestroyRenderer)
// Called before SDL_DestroyRenderer at shutdown, because destroying a renderer also frees its
// textures and would leave a stale pointer.
#define SDL_DestroyTexture (::vel::sdl::Sdl().SDL_DestroyTexture)
#define SDL_DestroyWindow (::vel::sdl::Sdl().SDL_DestroyWindow)
#define SDL_FillRect (::vel::sdl::Sdl().SDL_FillRect)
#define SDL_FreeCursor (::vel::sdl::Sdl().SDL_FreeCursor)
#define SDL_FreeSurface (::vel::sdl::Sdl().SDL_FreeSurface)
// Needs the GL that a renderer has set up, so the software check runs only after
// SDL_CreateRenderer.
#define SDL_GL_GetProcAddress (::vel::sdl::Sdl().SDL_GL_GetProcAddress)
#define SDL_GetClipboardText (::vel::sdl::Sdl().SDL_GetClipboardText)
#define SDL_GetCurrentDisplayMode (::vel::sdl::Sdl().SDL_GetCurrentDisplayMode)
#define SDL_GetCurrentVideoDriver (::vel::sdl::Sdl().SDL_GetCurrentVideoDriver)
#define SDL_GetDefaultCursor (::vel::sdl::Sdl().SDL_GetDefaultCursor)
#define SDL_GetDisplayBounds (::vel::sdl::Sdl().SDL_GetDisplayBounds)
#define SDL_GetDisplayUsableBounds (::vel::sdl::Sdl().SDL_GetDisplayUsableBounds)
#define SDL_GetHint (::vel::sdl::Sdl().SDL_GetHint)
#define SDL_GetKeyboardState (::vel::sdl::Sdl().SDL_GetKeyboardState)
#define SDL_GetMouseState (::vel::sdl::Sdl().SDL_GetMouseState)
#define SDL_GetNumTouchDevices (::vel::sdl::Sdl().SDL_GetNumTouchDevices)
#define SDL_GetNumVideoDisplays (::vel::sdl::Sdl().SDL_GetNumVideoDisplays)
#define SDL_GetRendererInfo (::vel::sdl::Sdl().SDL_GetRendererInfo)
#define SDL_GetRendererOutputSize (::vel::sdl::Sdl().SDL_GetRendererOutputSize)
#define SDL_GetTouchDeviceType (::vel::sdl::Sdl().SDL_GetTouchDeviceType)
#define SDL_GetWindowDisplayIndex (::vel::sdl::Sdl().SDL_GetWindowDisplayIndex)
#define SDL_GetWindowFlags (::vel::sdl::Sdl().SDL_GetWindowFlags)
#define SDL_GetWindowPosition (::vel::sdl::Sdl().SDL_GetWindowPosition)
#define SDL_GetWindowSize (::vel::sdl::Sdl().SDL_GetWindowSize)
// The surface belongs to the window and a resize invalidates it, so the driver asks again for each
// frame and does not free it.
#define SDL_GetWindowSurface (::vel::sdl::Sdl().SDL_GetWindowSurface)
#define SDL_InitSubSystem (::vel::sdl::Sdl().SDL_InitSubSystem)
#define SDL_IsTextInputActive (::vel::sdl::Sdl().SDL_IsTextInputActive)
#define SDL_MapRGB (::vel::sdl::Sdl().SDL_MapRGB)
#define SDL_OpenAudioDevice (::vel::sdl::Sdl().SDL_OpenAudioDevice)
#define SDL_PauseAudioDevice (::vel::sdl::Sdl().SDL_PauseAudioDevice)
// Taking events this way does not gather new ones, so SDL_PumpEvents has to run first.
#define SDL_PeepEvents (::vel::sdl::Sdl().SDL_PeepEvents)
#define SDL_PumpEvents (::vel::sdl::Sdl().SDL_PumpEvents)
// Stops a subsystem but does not close the library: the table stays valid, and video can be
// started again later.
#define SDL_QuitSubSystem (::vel::sdl::Sdl().SDL_QuitSubSystem)
#define SDL_RenderClear (::vel::sdl::Sdl().SDL_RenderClear)
#define SDL_RenderCopy (::vel::sdl::Sdl().SDL_RenderCopy)
#define SDL_RenderPresent (::vel::sdl::Sdl().SDL_RenderPresent)
// The loader demands every name in the list, so a libSDL2 too old to export this one fails the
// whole load, even for a program that never sets vsync.
#define SDL_RenderSetVSync (::vel::sdl::Sdl().SDL_RenderSetVSync)
#define SDL_SetCursor (::vel::sdl::Sdl().SDL_SetCursor)
// Hints that SDL reads at start-up, such as those for the input method, are set before
// SDL_InitSubSystem.
#define SDL_SetHint (::vel::sdl::Sdl().SDL_SetHint)
#define SDL_SetRenderDrawColor (::vel::sdl::Sdl().SDL_SetRenderDrawColor)
#define SDL_SetTextInputRect (::vel::sdl::Sdl().SDL_SetTextInputRect)
#define SDL_SetWindowFullscreen (::vel::sdl::Sdl().SDL_SetWindowFullscreen)
#define SDL_SetWindowSize (::vel::sdl::Sdl().SDL_SetWindowSize)
#define SDL_SetWindowTitle (::vel::sdl::Sdl().SDL_SetWindowTitle)
#define SDL_ShowCursor (::vel::sdl::Sdl().SDL_ShowCursor)
#define SDL_ShowMessageBox (::vel::sdl::Sdl().SDL_ShowMessageBox)
// A nonzero result means nothing usable was drawn; the surface path then falls back to
// SDL_BlitScaled.
#define SDL_SoftStretchLinear (::vel::sdl::Sdl().SDL_SoftStretchLinear)
#define SDL_StartTextInput (::vel::sdl::Sdl().SDL_StartTextInput)
#define SDL_StopTextInput (::vel::sdl::Sdl().SDL_StopTextInput)
#define SDL_UpdateTexture (::vel::sdl::Sdl().SDL_UpdateTexture)
#define SDL_UpdateWindowSurface (::vel::sdl::Sdl().SDL_UpdateWindowSurface)
#define SDL_UpdateWindowSurfaceRects (::vel::sdl::Sdl().SDL_UpdateWindowSurfaceRects)
#define SDL_UpperBlitScaled (::vel::sdl::Sdl().SDL_UpperBlitScaled)
// Given a null event it leaves what arrived in the queue, where the pump that follows finds it.
#define SDL_WaitEventTimeout (::vel::sdl::Sdl().SDL_WaitEventTimeout)
#define SDL_WarpMouseInWindow (::vel::sdl::Sdl().SDL_WarpMouseInWindow)
// Clipboard text and extended editing text come from SDL's allocator, so they go back through the
// same library copy, not through free().
#define SDL_free (::vel::sdl::Sdl().SDL_free)
#define SDL_strcasecmp (::vel::sdl::Sdl().SDL_strcasecmp)
#endif
