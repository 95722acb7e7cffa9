// Action tests: the engine frame on a harness context, a manual clock stepped by the test, and
// layer objects with real sprites. Sections come from assembled scripts; the script idles on
// wait_frame after its commands so every later frame only runs the actions.
#pragma once

#include <string>

#include "graphics/action.h"
#include "graphics/action_frame.h"
#include "graphics/graph_object.h"
#include "tests/frame/frame_fixture.h"

namespace actions_test {

class ActionTest : public frame_test::FrameTest {
 protected:
  // Layer object n (ImageId n), with a sprite unless told.
  GraphObject* Layer(int n, bool sprite = true) {
    GraphObject* o = AdvGraphObjectAlloc(1, n);
    if (sprite) o->hSprite = VelSpriteCreate(ctx()->hRenderTarget, 16, 16, 0);
    return o;
  }
  // Assembles the commands, then an endless wait_frame loop.
  void Script(const std::string& body) { h->Assemble(body + "idle:\n    call wait_frame\n    goto idle\n"); }

  ActionManager& M() { return ctx()->actions; }
  ActionContext& C(int n) { return ctx()->actions.contexts[n]; }
  // Elapsed ms of context n (as the runner sees it).
  uint32_t E(int n) { return VeltimeGetTime() - C(n).dwStartTime; }

  static int32_t Act(const GraphObject* o) { return o->b.nActPos[0]; }
  static int32_t Commit(const GraphObject* o) { return o->ActCommit.nPos[0]; }
  static int32_t Base(const GraphObject* o) { return o->a.nBasePos[0]; }
};

}  // namespace actions_test
