// Button groups and the system button (hotkey) slots.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct ButtonManager {};

void AdvButtonReleaseAll(EngineContext* ctx);
