// Choices.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct SelectState {};

void AdvSelectReset(EngineContext* ctx);
// Shows (1) or hides the choice sprites with the window (stand-in until choices are built).
void SelectVisibleSet(EngineContext* ctx, int show);
// Hides the choice sprites for text_hide: colour 0 and the shown flag cleared.
void SelectSpritesHide(EngineContext* ctx);
