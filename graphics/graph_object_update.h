// The per-frame passes over the graph-object pool.
#pragma once

// Zeroes the per-frame block (action, animation and shake deltas) of every live object;
// ActCommit and AniAccum stay. The first graphics step of every engine frame.
void AdvGraphObjectFrameClear();
// Pushes every live object's sums to its sprite, newest first (also objects without a
// sprite). The last step of every engine frame.
void AdvGraphObjectUpdateAll();
