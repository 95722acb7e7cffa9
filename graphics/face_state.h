// Face slots.
// Plain data: zero is the initial state.
#pragma once

struct FaceSlot {};
