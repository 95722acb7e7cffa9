// VEL message boxes and debug windows.
#pragma once

#include <cstdint>

#include <vel/api.h>

// Button sets and icons of VelMessageBox.
enum : int { VEL_BOX_OK = 0, VEL_BOX_YESNO = 1 };
enum : int { VEL_ICON_NONE = 0, VEL_ICON_ERROR = 1, VEL_ICON_QUESTION = 2, VEL_ICON_WARNING = 3, VEL_ICON_INFORMATION = 4 };
// Answers are button indexes: 0 the first button (OK, Yes), 1 the second (No).
enum : int { VEL_BOX_YES = 0, VEL_BOX_NO = 1 };

// Shows a modal box (CP932 caption and text) and returns the button index chosen; closing the
// box picks the last button. Headless, or when no box can be shown, caption and text go to
// stderr and the answer is the test's (VelHeadlessSetBoxAnswer), else VEL_BOX_ANSWER=yes|no,
// else default_button. Main thread; may be called before VelInit.
VEL_API int VelMessageBox(const char* caption, const char* text, int buttons, int icon, int default_button);
// A box with two buttons labelled first and second (CP932); returns 0 or 1 as above. Main
// thread; may be called before VelInit.
VEL_API int VelMessageBoxChoice(const char* caption, const char* text, const char* first, const char* second,
                                int icon, int default_button);

// Debug views. There are no debug windows here: each call is a no-op that logs once (level 10)
// and keeps nothing it is given, except the window state, one stored word. Any thread.
VEL_API void VelDebugWindowCreate(int id, const char* title, int kind);
VEL_API int VelDebugWindowGetState();
VEL_API void VelDebugWindowSetState(int state);
VEL_API void VelDebugSetData(int view, void* address_of_pointer, int words);
VEL_API void VelDebugSetEBP(void* address);
VEL_API void VelDebugSetESP(void* address);
