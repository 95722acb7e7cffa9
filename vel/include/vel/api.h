// Export marker for VEL's public functions (libvel.so is built with hidden visibility).
#pragma once

#if defined(VEL_BUILDING)
#define VEL_API __attribute__((visibility("default")))
#else
#define VEL_API
#endif
