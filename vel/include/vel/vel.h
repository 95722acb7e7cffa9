// The VEL operations the engine calls. This is the only VEL header engine code includes;
// each family lives in its own file below so the families can grow apart.
//
// Conventions for every function declared here:
// - Handles are 32-bit, 0 = failure/none, generational and never reused. A call with 0 or a
//   stale handle is a harmless no-op that returns the fallback its comment names.
// - Each function's comment ends with who may call it:
//     "Main thread."  the thread that called VelInit (the window, SDL and the frame loop live
//                     there);
//     "Main thread or under the render lock."  also another thread while it holds the render
//                     lock (VelRenderLockEnter); the main thread holds it while the frame's
//                     tasks run and the frame is composed;
//     "Any thread."   no lock needed.
//   A handle released on one thread while another thread is still inside a call with it
//   never leaves that call on freed memory: the call finishes on the object it found.
// - Strings are CP932 bytes, NUL-terminated.
#pragma once

#include <vel/button.h>
#include <vel/core.h>
#include <vel/effect.h>
#include <vel/file.h>
#include <vel/filter.h>
#include <vel/font.h>
#include <vel/sound.h>
#include <vel/sprite.h>
#include <vel/ui.h>
#include <vel/video.h>
