// BGM and sound-effect tests: a game folder whose File.dat names the test sounds, a context with
// those lists loaded, VEL headless with frames stepped by hand, and the sound call log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/bgm_commands.h"
#include "audio/se_commands.h"
#include "audio/sound_blocks.h"
#include "audio/sound_frame.h"
#include "audio/sound_state.h"
#include "save/history_loading.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/wav_fixture.h"
#include "tests/support/game_folder.h"
#include "vel/headless/control.h"

// Declared by hand here. Tests call it between writing a save block and reading it back, so that
// what they find afterwards comes from the block.
void AdvScriptReset(EngineContext* ctx);

namespace bgm_test {

// A 16-bit mono 48 kHz WAV of `frames` frames at a quarter of full scale.
inline std::vector<uint8_t> Wav(uint32_t frames) { return sorvane_test::QuarterWav(frames); }

constexpr uint32_t kT0 = 0x10000000;

// A file id of 0 stands for no music in a record, and some tests store an id as a single byte, so
// the sounds need ids from 1 to 255. NOSUCH is listed but gets no file, which gives the load
// errors.
inline const char* kGame = R"(
.stamp 1
.file unused "AAA_UNUSED"
.file bgm_a "BGMA"
.file bgm_b "BGMB"
.file bgm_c "BGMC"
.file bgm_d "BGMD"
.file bgm_e "BGME"
.file bgm_x "NOSUCH"
.file se_a "SE_A"
.file se_b "SE_B"
.file se_long "SE_LONG"
.file vo_a "VO_A01"
start:
    nop
)";

class BgmTest : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    images_ = Assemble(kGame);
    // 48000 * 4 frames at 48 kHz last 4000 ms. The 4800-frame effects below last 100 ms, so one
    // Frame(200) outlasts them.
    for (const char* n : {"BGMA", "BGMB", "BGMC", "BGMD", "BGME"}) Put(std::string(n) + ".wav", Wav(48000 * 4));
    Put("SE_A.wav", Wav(4800));
    Put("SE_B.wav", Wav(4800));
    Put("SE_LONG.wav", Wav(48000 * 4));
    Put("VO_A01.wav", Wav(4800));
    VelHeadlessSoundRecord(1);
    InitVel();
    VelHeadlessSetTime(kT0);
    ASSERT_EQ(VelHeadlessStart(), 1);
    // calloc runs no constructor, so the context has to work from all-zero bytes, and TearDown
    // pairs it with free.
    d_ = static_cast<RootTaskData*>(std::calloc(1, sizeof(RootTaskData)));
    ctx_ = &d_->ctx;
    const char* err = nullptr;
    ASSERT_EQ(AdvDataListsLoad(ctx_, &err), 1) << (err ? err : "");
    SoundState& s = ctx_->soundState;
    for (int i = 0; i < kVolCount; ++i) {
      // Volumes are held as 0 to 10000 here, while the commands take 0 to 100. Left at zero, the
      // sounds would be silent.
      s.nVolume[i] = 10000;
      s.bSoundOn[i] = 1;
    }
    saved_width_ = ScreenWidth;
    ScreenWidth = 1280;
    // Switched on last, so that a test's first Calls() shows nothing from the setup.
    VelHeadlessSoundCallLog(1);
  }
  // The channels and lists are released while the context and VEL still exist; the context memory
  // goes after its contents.
  void TearDown() override {
    VelHeadlessSoundCallLog(0);
    AdvSeChannelsRelease(ctx_);
    AdvBgmReleaseAll(ctx_);
    AdvDataListsFree(ctx_);
    AdvScriptImageFree(ctx_);
    std::free(d_);
    ScreenWidth = saved_width_;
    VelHeadlessFinish();
    GameFolderFixture::TearDown();
    VelHeadlessSoundRecord(0);
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/data/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // Throws on a name the script does not define, so a misspelt symbol ends the test at once.
  uint32_t F(const char* name) { return images_.mSymbols.at(name); }
  // Pushes the arguments as a call would (last first), runs the handler, gives its result.
  int32_t Call(int (*handler)(EngineContext*), std::initializer_list<int32_t> args, int* ret = nullptr) {
    std::vector<int32_t> v(args);
    // For {0, 40, 1000} the pushes are 1000, 40, 0, which leaves the first argument on top.
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx_, *it);
    ctx_->script.nResultIndex = 0;
    // A marker: a handler that writes no result makes Call return 0x7777.
    ctx_->script.RegisterFile[0] = 0x7777;
    int r = handler(ctx_);
    if (ret) *ret = r;
    // Refused commands must pop their arguments too, or this check fails.
    EXPECT_EQ(ctx_->script.nIntStackCount, 0) << "arguments left on the stack";
    return ctx_->script.RegisterFile[0];
  }
  // Returns the calls logged since the last use and starts an empty log. Tests also call it just
  // to drop earlier entries.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    char line[256];
    for (int i = 0; i < VelHeadlessSoundCallCount(); ++i)
      if (VelHeadlessSoundCallAt(i, line, sizeof line)) out.push_back(line);
    VelHeadlessSoundCallLog(1);
    return out;
  }
  static bool Has(const std::vector<std::string>& calls, const std::string& c) {
    for (const std::string& x : calls)
      if (x == c) return true;
    return false;
  }
  static int CountPrefix(const std::vector<std::string>& calls, const std::string& p) {
    int n = 0;
    for (const std::string& x : calls) n += x.rfind(p, 0) == 0;
    return n;
  }
  // One frame `ms` later (its start renders the sound up to then and opens reservations),
  // followed by the engine's sound upkeep.
  void Frame(uint32_t ms = 16) {
    VelHeadlessStep(ms);
    AdvSeFrame(ctx_);
    AdvBgmFrame(ctx_);
  }
  BgmChannel& Bgm(int i) { return ctx_->soundState.bgmChannels[i]; }
  SeChannel& Se(int i) { return ctx_->soundState.seChannels[i]; }
  // The format must hold exactly one conversion, for an unsigned value such as a handle.
  static std::string S(const char* fmt, uint32_t a) {
    char b[128];
    std::snprintf(b, sizeof b, fmt, a);
    return b;
  }

  sasm::Images images_;
  RootTaskData* d_ = nullptr;
  // Points into d_, so it is dead once d_ is freed.
  EngineContext* ctx_ = nullptr;
  int saved_width_ = 0;
};

}  // namespace bgm_test
