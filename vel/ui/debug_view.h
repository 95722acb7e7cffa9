// The debug views: small windows of their own beside the game window in a debug run (never
// headless). The table and the rings take calls from any thread; the windows live on the main
// thread, opened, redrawn and closed from the SDL driver's event pump.
#pragma once

#include "vel/ui/debug_view_model.h"

union SDL_Event;

namespace vel::ui {

DebugViewTable& DebugViews();
DebugLineRing& DebugRing(DebugLineSource source);
// Log lines go to the ring of `source` from now on (a text view showing it exists).
void DebugViewsFeed(DebugLineSource source);
// No more lines go to the rings.
void DebugViewsFeedOff();

// Main thread, SDL driver only.
// True when the event belongs to a view's window: it is taken there and the game never sees it.
bool DebugViewsEvent(const SDL_Event& e);
// Opens, shows, hides and redraws the views' windows: at once after a change, else a few
// times a second.
void DebugViewsTick();
// True while any view has a window (shown or hidden).
bool DebugViewsHaveWindows();
// Before the video goes: the windows close, the views, their data and the rings are dropped.
void DebugViewsShutdown();

}  // namespace vel::ui
