// Touch gestures.
// Plain data: zero is the initial state.
#pragma once

struct GestureState {};
