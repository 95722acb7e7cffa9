// Empty until the graph-object pool is built: the engine frame calls these in its order.
#include "graphics/graph_object_update.h"

void AdvGraphObjectDeltaClearAll() {}

void AdvGraphObjectUpdateAll() {}
