// The message window's per-frame step and the click wait it shares with wait_click.
#pragma once

struct EngineContext;

// Starts the click wait of the current line: the mode icon shown (restarted while an advance
// key is down), phase 2, click latch cleared, the auto-mode wait timed from now.
void MessageWindowClickWaitBegin(EngineContext* ctx);
// The end of a line's wait: the voice cut, the mode icon hidden (the skip icon stays), the
// voice call ended, no line.
void MessageWindowWaitEnd(EngineContext* ctx);
// Steps the current line's wait; ends it (pops its script point) at a click, a skip key or
// when its time has passed.
void AdvMessageWindowUpdate(EngineContext* ctx);
// Nonzero when a voice of channels 0..7 plays but cannot be heard.
int AdvVoiceMutedIs(EngineContext* ctx);
