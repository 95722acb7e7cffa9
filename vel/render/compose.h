// The compositor entry (vel::ComposeFrame calls it once per frame).
#pragma once

#include "vel/core/internal.h"

namespace vel::render {
void ComposeSprites(FrameBuffer& frame);
}  // namespace vel::render
