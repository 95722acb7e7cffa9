// Choices.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct SelectState {};

void AdvSelectReset(EngineContext* ctx);
