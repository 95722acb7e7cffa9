// The VEL operations the engine calls. This is the only VEL header engine code includes;
// each family lives in its own file below so the families can grow apart.
//
// Conventions for every function declared here:
// - Handles are 32-bit, 0 = failure/none, generational and never reused. A call with 0 or a
//   stale handle is a harmless no-op that returns the fallback its comment names.
// - Unless a comment says otherwise a function is for the main thread.
// - Strings are CP932 bytes, NUL-terminated.
#pragma once

#include <vel/core.h>
#include <vel/effect.h>
#include <vel/file.h>
#include <vel/sound.h>
#include <vel/sprite.h>
#include <vel/ui.h>
