// Screen effects: shake, snow and petals, fades, flush and raster fx.
// Plain data: zero is the initial state.
#pragma once

struct ScreenEffectState {};
