// The end of a history skip, reached when pc arrives at the skip's target.
#pragma once

struct EngineContext;

void AdvHistorySkipEnd(EngineContext* ctx);
