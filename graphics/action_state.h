// Action contexts.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct ActionManager {};

void AdvActionReleaseAll(EngineContext* ctx);
