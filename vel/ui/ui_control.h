// Headless control of message boxes (tests only; engine code never includes this).
#pragma once

#include <vel/api.h>

// The button index every following box answers with; -1 returns to VEL_BOX_ANSWER or the
// box's default button.
VEL_API void VelHeadlessSetBoxAnswer(int answer);
// Sees every box that is answered without being shown (UTF-8 caption and text, the answer
// given); nullptr removes the hook.
using VelHeadlessBoxHook = void (*)(const char* caption_utf8, const char* text_utf8, int answer, void* user);
VEL_API void VelHeadlessSetBoxHook(VelHeadlessBoxHook hook, void* user);
