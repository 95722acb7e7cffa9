// The glossary's per-line calls and the hooks the layout calls at link tags.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

// The open routine, once per line: when it has not run, a link armed it and a routine is set,
// a gosub to it (the interpreter runs it next).
void AdvTipsOpenCall(EngineContext* ctx);
// The close routine at a line's end, whenever it is armed and set.
void AdvTipsCloseCall(EngineContext* ctx);

// Layout hooks, in the order the layout calls them (never while the backlog view is open).
// A layout starts: the open call is disarmed.
void AdvTipsLayoutBegin(EngineContext* ctx);
// "<d N>" at the pen (tipId -1 without a number).
void AdvTipsLinkOpen(EngineContext* ctx, int32_t tipId, int32_t penX, int32_t penY);
// The link breaks over a line end: its first line ends at (endX, endY); the second starts at
// (0, secondY) unless the layout stopped at the box height (secondLine false).
void AdvTipsLinkWrap(EngineContext* ctx, int32_t endX, int32_t endY, int32_t secondY, bool secondLine);
// "</d>": word = the link's bytes (wordBytes of them); splitAt = where its second line starts
// (wordBytes when unbroken); the link ends at (endX, endY); colours = the caller's pair.
void AdvTipsLinkClose(EngineContext* ctx, const char* word, size_t wordBytes, size_t splitAt, int32_t endX,
                      int32_t endY, int32_t fontSize, int32_t lineHeight, const uint32_t colours[2]);
