// The message window record.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct MessageWindow {};

// Frees the preview task and releases the window's sprites and fonts.
void AdvMessageWindowRelease(EngineContext* ctx);
