// Voice tests: a game folder with voice files, a harness context whose engine frame runs from a
// headless VEL task (16 ms per step), and VEL's sound call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_state.h"
#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/frame/engine_frame.h"
#include "engine/frame/skip_state.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_state.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/wav_fixture.h"
#include "tests/support/engine_harness.h"
#include "tests/support/game_folder.h"
#include "vel/headless/control.h"

namespace voice_test {

// Gives each voice test a running headless VEL, an engine context at full volume and the means to
// step time and read back sound calls. SetUp publishes the context through g_ctx, since the VEL
// task callbacks are given no fixture pointer, and TaskFrame runs the engine frame only while
// g_engine_on is set. Script sets that flag after assembling, so tests that call the voice
// functions directly can step VEL with no script running. Calls empties the log as it reads it, so
// a test calls it once to drop earlier lines and again after the act.
inline EngineContext* g_ctx = nullptr;
inline bool g_engine_on = false;

inline void TaskFrame(void*) {
  if (g_engine_on && g_ctx) AdvEngineFrame(g_ctx);
}
inline void TaskInit(void*) { VelTaskChangeNext(TaskFrame); }
inline int Start() {
  void* block = nullptr;
  VelTaskCreate(TaskInit, nullptr, 16, &block, 1, 0, "voice test");
  return 1;
}

// A 16-bit mono 48 kHz WAV of `frames` frames at a quarter of full scale.
inline std::vector<uint8_t> Wav(uint32_t frames) { return sorvane_test::QuarterWav(frames); }

constexpr uint32_t kT0 = 0x20000000;
constexpr uint32_t kVoiceFrames = 9600;  // 200 ms

class VoiceTest : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    Assemble(sorvane_test::kMinimalGame);
    for (const char* n : {"VO_MIO0001", "VO_MIO0002", "VO_SORAHIKOKU0001", "VO01_A", "VO_KEI0001"})
      Put(std::string(n) + ".wav", Wav(kVoiceFrames));
    AdvCommandRegisterAll();
    VelHeadlessSoundRecord(record_);
    InitVel(1280, 720, Start);
    VelHeadlessSetTime(kT0);
    h = std::make_unique<sorvane_test::EngineHarness>();
    g_ctx = h->ctx();
    g_engine_on = false;
    // These are globals outside the context, so a value left by an earlier test would carry over
    // into this one.
    AdvanceLatch = {0, 0, 1, 0};
    AdvTextWaitFinishedClear();
    ScriptPassId = kPassMain;
    saved_width_ = ScreenWidth;
    ScreenWidth = 1280;
    saved_hero_ = bHeroVoicePresent;
    SoundState& s = ctx()->soundState;
    for (int i = 0; i < kVolCount; ++i) {
      s.nVolume[i] = 10000;
      s.bSoundOn[i] = 1;
    }
    AdvVoiceFileCheck(ctx()) = 0;
    ASSERT_EQ(VelHeadlessStart(), 1);
    VelHeadlessSoundCallLog(1);
  }
  void TearDown() override {
    VelHeadlessSoundCallLog(0);
    // The voices go first, while both the context and VEL still exist; g_ctx is cleared before the
    // harness it points into is freed.
    AdvVoiceStateRelease(ctx());
    VelSetVoiceSpeed(0.0f);
    VelHeadlessFinish();
    g_ctx = nullptr;
    h.reset();
    ScreenWidth = saved_width_;
    bHeroVoicePresent = saved_hero_;
    GameFolderFixture::TearDown();
    VelHeadlessSoundRecord(0);
  }

 public:
  EngineContext* ctx() { return h->ctx(); }
  SoundState& S() { return ctx()->soundState; }
  int32_t R(int n) { return ctx()->script.RegisterFile[n]; }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/data/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The sound calls since the last look.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    char line[256];
    for (int i = 0; i < VelHeadlessSoundCallCount(); ++i)
      if (VelHeadlessSoundCallAt(i, line, sizeof line)) out.push_back(line);
    VelHeadlessSoundCallLog(1);
    return out;
  }
  static int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    int n = 0;
    // Only a match at position 0 counts, so "SetVolume(" does not pick up "SetVolumeChannel(" and
    // "Play(" does not pick up "PlayFade(".
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // Assembles a script and lets the engine frame run it.
  void Script(const std::string& src) {
    h->Assemble(src);
    g_engine_on = true;
  }
  void Step(uint32_t ms = 16) {
    // The first step adds no time, so frame 0 runs at the start time and, with the default, frame
    // 3 runs 48 ms later.
    VelHeadlessStep(frames_ == 0 ? 0 : ms);
    ++frames_;
  }
  // Returns the number of steps taken, or 0 when max runs out. The condition is tested after a
  // step, so one that already holds still costs a frame and gives 1.
  int StepUntil(const std::function<bool()>& done, int max = 200) {
    for (int i = 0; i < max; ++i) {
      Step();
      if (done()) return i + 1;
    }
    return 0;
  }
  // A looping voice-type sound that keeps a channel busy.
  VelHandle Busy() {
    Put("BUSY.wav", Wav(480));
    VelHandle hs = VelSoundLoad("BUSY.wav", kSoundTypeVoice, nullptr);
    // 480 frames last only 10 ms, so the sound must loop to stay busy.
    VelSoundPlay(hs, 1);
    return hs;
  }

  std::unique_ptr<sorvane_test::EngineHarness> h;
  int frames_ = 0;
  int record_ = 0;
  int saved_width_ = 0;
  uint8_t saved_hero_ = 0;
};

}  // namespace voice_test
