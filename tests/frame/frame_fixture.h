// Frame tests run the engine frame on a harness context from a headless VEL task, one frame
// per step of the manual clock (16 ms unless told).
#pragma once

#include <functional>
#include <memory>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/frame/engine_frame.h"
#include "engine/frame/skip_state.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_state.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace frame_test {

inline EngineContext* g_ctx = nullptr;
inline bool g_engine_on = true;  // off: frames only pump input

inline void TaskFrame(void*) {
  if (g_engine_on && g_ctx) AdvEngineFrame(g_ctx);
}
inline void TaskInit(void*) { VelTaskChangeNext(TaskFrame); }
inline int Start() {
  void* block = nullptr;
  VelTaskCreate(TaskInit, nullptr, 16, &block, 1, 0, "frame test");
  return 1;
}

constexpr uint32_t kT0 = 0x20000000;

class FrameTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    ClearLogs();  // table tests set up again per case
    AdvCommandRegisterAll();  // as the engine init does; it also links the dispatch tables
    InitVel(vel_width_, vel_height_, Start);
    VelHeadlessSetTime(kT0);
    h = std::make_unique<sorvane_test::EngineHarness>();
    g_ctx = h->ctx();
    g_engine_on = true;
    AdvanceLatch = {0, 0, 1, 0};
    AdvTextWaitFinishedClear();
    ScriptPassId = kPassMain;
    AsyncLineCallback = nullptr;
    ScriptFramePollOverride = {};
    ASSERT_EQ(VelHeadlessStart(), 1);
  }
  void TearDown() override {
    VelHeadlessFinish();
    ScriptFramePollOverride = {};
    AsyncLineCallback = nullptr;
    g_ctx = nullptr;
    h.reset();
    VelFixture::TearDown();
  }

 public:
  EngineContext* ctx() { return h->ctx(); }
  int32_t R(int n) { return ctx()->script.RegisterFile[n]; }
  // One frame; the first one runs at kT0.
  void Step(uint32_t ms = 16) {
    VelHeadlessStep(frames_ == 0 ? 0 : ms);
    ++frames_;
  }
  // Steps until done() holds; the number of the frame it first held on (1 = the first frame),
  // or 0 when it did not within `max` frames.
  int StepUntil(const std::function<bool()>& done, int max = 200) {
    for (int i = 0; i < max; ++i) {
      Step();
      if (done()) return frames_;
    }
    return 0;
  }
  // Points the message handler at a label and posts slot `slot`.
  void PostMessage(const char* label, int slot = 3) {
    ScriptMessageBlock& m = ctx()->messageBlock;
    m.dwHandlerOffset = AdvLabelOffsetGet(ctx(), static_cast<int32_t>(h->Symbol(label)));
    m.slots[slot].bFlag = 1;
    m.bPending = 1;
  }
  uint32_t LabelPc(const char* label) {
    return ctx()->script.runner.dwCodeBase + AdvLabelOffsetGet(ctx(), static_cast<int32_t>(h->Symbol(label)));
  }

  std::unique_ptr<sorvane_test::EngineHarness> h;
  int frames_ = 0;
  int vel_width_ = 640, vel_height_ = 480;  // the screen VEL opens; set before SetUp
};

}  // namespace frame_test
