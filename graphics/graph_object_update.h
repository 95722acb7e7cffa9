// The per-frame passes over the graph-object pool.
#pragma once

// Clears the per-frame (action and animation) delta components of every graph object.
void AdvGraphObjectDeltaClearAll();
// Pushes every graph object's summed attributes to its VEL sprite.
void AdvGraphObjectUpdateAll();
