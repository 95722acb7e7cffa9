/*
 * Brackets the frame: one list walk empties block B, the other pushes the sums.
 */
#include "graphics/graph_object_update.h"

#include "graphics/graph_object.h"

void AdvGraphObjectFrameClear() {
  for (GraphObject* o = AdvGraphObjectFirst(); o; o = o->lpNext) o->b = {};
}

void AdvGraphObjectUpdateAll() {
  for (GraphObject* o = AdvGraphObjectFirst(); o; o = o->lpNext) AdvGraphObjectUpdate(o);
}
