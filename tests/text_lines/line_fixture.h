// Text line tests: the engine frame on a harness context (headless, manual clock, 16 ms a
// frame), the cell face at size 24, a read-mark bitmap, and the window settings restored.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "tests/frame/frame_fixture.h"
#include "tests/text/text_test_util.h"
#include "graphics/graph_object.h"
#include "text/message_window_state.h"
#include "text/text_line.h"

namespace lines_test {

// The window every script starts with: size 24 at (160, 560), 960 x 150, no ruby.
constexpr const char* kInit = "    call text_init(24, 160, 560, 960, 150, 160, 522, 0)\n    call _text_show(0)\n";

class LineTest : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    VelHeadlessFontCellFace(1);
    text_test::ResetFont(24);
    text_test::ResetTextGlobals();
    settings_ = MessageWindowSettings(ctx());
    saved_ = *settings_;
    settings_->nTextSpeed = 50;
    settings_->nAutoSpeed = 50;
    settings_->bSkipUnread = 0;
    std::memset(bitmap_, 0, sizeof bitmap_);
    files_ = {};
    files_.lpReadFlagBitmap = bitmap_;
    files_.dwReadFlagBitmapSize = sizeof bitmap_;
    AdvSystemFilesBind(&files_);
    bTextVoiceAsync = 0;
  }
  void TearDown() override {
    AdvTextAsyncCancel(ctx());
    MessageWindowRelease(ctx());
    AdvSystemFilesBind(nullptr);
    *settings_ = saved_;
    text_test::ResetFont(24);
    text_test::ResetTextGlobals();
    VelHeadlessFontCellFace(0);
    bTextVoiceAsync = 0;
    FrameTest::TearDown();
  }

  // Assembles the window set-up, then body, then `mov r1, 1` and an endless frame loop.
  void Script(const std::string& texts, const std::string& body) {
    h->Assemble(texts + "\n" + kInit + body + "    mov r1, 1\nidle:\n    call wait_frame\n    goto idle\n");
  }
  MessageWindow& W() { return ctx()->messageWindow; }
  uint32_t Phase() { return W().TextState & 0xFFFF; }
  int Depth() { return ctx()->script.runner.nScriptPointDepth; }
  // The read-mark index the assembler gave a text.
  int32_t Id(const char* name) { return static_cast<int32_t>(h->Symbol(name)); }
  bool ReadBit(int32_t i) { return (bitmap_[i >> 3] >> (i & 7)) & 1; }
  // Steps until the script has run the window set-up and the first line (r1 untouched).
  void StartLine() {
    StepUntil([&] { return W().TextState != 0 || R(1) == 1; }, 20);
  }

  SystemSettings* settings_ = nullptr;
  SystemSettings saved_{};
  SystemFileRecords files_{};
  uint8_t bitmap_[64]{};
};

}  // namespace lines_test
