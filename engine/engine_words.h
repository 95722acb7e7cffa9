// Engine words shared by several modules (priority base, key cancel, latches, skip words...).
// Plain data: zero is the initial state.
#pragma once

struct EngineWords {};
