#include "tests/demo/demo_play.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "audio/sound_frame.h"
#include "engine/data/data_lists.h"
#include "engine/root_task.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "vel/file/file_control.h"

namespace demo_test {

namespace fs = std::filesystem;

void DemoPlay::SetUp() {
  AdvStartupGlobalsReset();
  bMovieSkip = 1;  // the input files count their frames from the title, not the intro
  GameFolderFixture::SetUp();
  const std::string build = SORVANE_BUILD_DIR;
  for (const fs::directory_entry& e : fs::directory_iterator(build + "/data"))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir_ + "/data/" + e.path().filename().string());
  fs::copy_file(build + "/voice.pac", dir_ + "/voice.pac");
  ScreenWidth = 1280;
  ScreenHeight = 720;
  ExpectError("[file open error]");  // the first start has no system.dat
  // Frames run on the manual clock: only the instruction count may stop a run, not the wall
  // time a loaded test machine takes for the title's first frame.
  ScriptRunTimeLimitMs = 600000;
}

void DemoPlay::TearDown() {
  if (running_) Finish();
  ScriptRunTimeLimitMs = kScriptRunTimeLimitMs;
  unsetenv("VEL_INPUT");
  bMovieSkip = 0;
  GameFolderFixture::TearDown();
}

void DemoPlay::Start(const std::string& input) {
  const std::string path = std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/" + input + ".txt";
  ASSERT_TRUE(fs::exists(path)) << path;
  setenv("VEL_INPUT", path.c_str(), 1);
  lines_.clear();
  scenes_.clear();
  notes_.clear();
  frame_ = 0;
  ended_ = false;
  logs_seen_ = Logs().size();
  VelHeadlessSoundRecord(1);
  InitVel(1280, 720, StartFunc);
  // As the program's start does before the loop: the archives archive.dat names.
  ASSERT_EQ(AdvArchiveDataLoad(0), 1);
  ASSERT_EQ(VelHeadlessStart(), 1);
  running_ = true;
}

EngineContext* DemoPlay::Ctx() {
  auto* d = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  return d ? &d->ctx : nullptr;
}

void DemoPlay::Steps(int frames) {
  for (int i = 0; i < frames && running_ && !ended_; ++i) {
    // The first frame runs at the start time, as VelRun's does.
    if (VelHeadlessStep(frame_ == 0 ? 0 : 16) == 0) {
      ended_ = true;  // the game ended (Quit)
      break;
    }
    ++frame_;
    EngineContext* ctx = Ctx();
    if (ctx == nullptr) continue;
    const MessageWindow& w = ctx->messageWindow;
    const std::string text = w.szText;
    if (!text.empty() && (lines_.empty() || lines_.back().text != text)) lines_.push_back({frame_, text});
    notes_.push_back({static_cast<int>(lines_.size()) - 1, w.TextState & 0xFFFF, AdvVoicePlayingIs(ctx) != 0,
                      ctx->words.dwSkip, ctx->words.dwAuto, w.nIconIndex});
    const std::vector<sorvane_test::LogLine> logs = Logs();
    for (; logs_seen_ < logs.size(); ++logs_seen_) {
      const std::string& l = logs[logs_seen_].text;
      if (logs[logs_seen_].level == 10 && l.rfind("save_point ", 0) == 0)
        scenes_.push_back({frame_, std::atoi(l.c_str() + 11)});
    }
  }
}

void DemoPlay::Finish() {
  running_ = false;
  VelHeadlessFinish();
  VelUninit();
  vel_initialised_ = false;
  VelHeadlessSoundRecord(0);
}

void DemoPlay::Play(const std::string& input, int frames) {
  Start(input);
  Steps(frames);
  Finish();
}

std::vector<int> DemoPlay::SceneOrder() const {
  std::vector<int> out;
  for (const SceneReached& s : scenes_) out.push_back(s.scene);
  return out;
}

int DemoPlay::LineFrame(const std::string& part) const {
  for (const LineShown& l : lines_)
    if (l.text.find(part) != std::string::npos) return l.frame;
  return 0;
}

}  // namespace demo_test
