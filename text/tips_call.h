// The glossary's calls: the close call, and the hooks the layout calls at link tags.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

// Runs the glossary close label when one is armed.
void AdvTipsCloseCall();
// Runs the glossary open label when one is armed (links are not recorded yet: nothing).
void AdvTipsOpenCall();

// Layout hooks, in the order the layout calls them. Until the glossary links are built they
// record nothing (logged once) and the link text simply draws.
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
