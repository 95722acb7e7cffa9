// Background voices: the automatic pause under matching voices, the eight commands, and block 17
// reopening looping voices after a load. Checked through VEL's sound call log.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/bgv_commands.h"
#include "audio/sound_frame.h"
#include "audio/voice_snapshot.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_variable_state.h"
#include "tests/audio_voice/voice_fixture.h"

namespace voice_test {
namespace {

const char* const kFiles = u8R"(
.file bgv_a "BGV_A"
.file bgv_b "BGV_B"
.file bgv_gone "BGV_GONE"
.file key_a "vo_a"
.file key_31 "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"
idle:
    call wait_frame
    goto idle
)";

class Bgv : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    for (const char* n : {"BGV_A", "BGV_B", "BGV_GONE"}) Put(std::string(n) + ".wav", Wav(48000));
    for (const char* n : {"VO_A001", "VO_B001"}) Put(std::string(n) + ".wav", Wav(kVoiceFrames));
    Script(kFiles);
  }
  uint32_t File(const char* name) { return h->Symbol(name); }
  // Pushes args (first popped first), runs the handler; returns the handler's result and
  // leaves the result register (r1) to R(1).
  int Cmd(int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
    std::vector<int32_t> v(args);
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx(), *it);
    ctx()->script.nResultIndex = 1;
    ctx()->script.RegisterFile[1] = 0x5A5A5A5A;
    const int r = handler(ctx());
    EXPECT_EQ(ctx()->script.nIntStackCount, 0) << "wrong number of pops";
    return r;
  }
  // A looping background voice in `slot` with the automatic key "vo_a".
  VelHandle AutoVoice(int slot) {
    Cmd(AdvCmdBgvPlay, {slot, static_cast<int32_t>(File("bgv_a")), 1, 0});
    Cmd(AdvCmdSetBgvAutoVolume, {slot, static_cast<int32_t>(File("key_a"))});
    EXPECT_EQ(S().bgvChannels[slot].bAuto, 1u);
    return S().bgvChannels[slot].hSound;
  }
  static std::string Pause(VelHandle hs, int pause, int ms) {
    return "Pause(" + std::to_string(hs) + "," + std::to_string(pause) + "," + std::to_string(ms) + ")";
  }
};

TEST_F(Bgv, MatchingVoicesPauseAndEndedVoicesResume) {
  Step();
  const VelHandle hs = AutoVoice(2);
  ASSERT_NE(hs, 0u);
  Calls();
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_A001", 0, 0, 1), 2);
  EXPECT_EQ(Count(Calls(), Pause(hs, 1, 100)), 1) << "the key folds case";
  ASSERT_EQ(AdvVoicePlay(ctx(), 1, "VO_B001", 0, 0, 1), 2);
  EXPECT_EQ(Count(Calls(), "Pause("), 0);
  // Both voices end (200 ms); the upkeep reaps them and resumes every automatic voice, even
  // while another voice still plays (kept as it is).
  const int n = StepUntil([&] { return S().voiceChannels[0].hSound == 0; }, 60);
  ASSERT_GT(n, 0);
  EXPECT_GE(Count(Calls(), Pause(hs, 0, 1000)), 1);

  // An empty key pauses under every voice.
  std::memset(S().bgvChannels[2].szAutoKey, 0, kSoundNameBytes);
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_B001", 0, 0, 1), 2);
  EXPECT_EQ(Count(Calls(), Pause(hs, 1, 100)), 1);
}

TEST_F(Bgv, APauseByCommandIsLeftAloneUntilResumed) {
  Step();
  const VelHandle hs = AutoVoice(2);
  Cmd(AdvCmdBgvPause, {2, 1, 0});
  EXPECT_EQ(Count(Calls(), Pause(hs, 1, 0)), 1);
  Cmd(AdvCmdBgvPause, {2, 1, 0});
  EXPECT_EQ(Count(Calls(), "Pause("), 0) << "the same pause again does nothing";
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_A001", 0, 0, 1), 2);
  AdvVoiceChannelRelease(ctx(), -1);
  EXPECT_EQ(Count(Calls(), "Pause("), 0);
  Cmd(AdvCmdBgvPause, {2, 0, 0});
  Calls();
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_A001", 0, 0, 1), 2);
  EXPECT_EQ(Count(Calls(), Pause(hs, 1, 100)), 1) << "automatic again";
  EXPECT_TRUE(Logged("bgv_pause 2, 0, 0", 10));
}

TEST_F(Bgv, AutoVolumeKeysAndSlots) {
  Step();
  EXPECT_EQ(Cmd(AdvCmdSetBgvAutoVolume, {1, static_cast<int32_t>(File("key_31"))}), 1);
  EXPECT_EQ(R(1), 1);
  EXPECT_STREQ(S().bgvChannels[1].szAutoKey, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_TRUE(Logged("set_bgv_auto_volume 1, ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 10));

  // String keys: 31 bytes pass, 32 are refused before any copy.
  char* slot = ctx()->stringVariables.szSlots[3];
  std::memset(slot, 0, kStringSlotBytes);
  std::memset(slot, 'K', 32);
  ExpectError("size over");
  ExpectError("failed ch");
  EXPECT_EQ(Cmd(AdvCmdSetBgvAutoVolume, {4, static_cast<int32_t>(kStringRefBit | 3)}), 0);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(S().bgvChannels[4].bAuto, 0u);
  EXPECT_TRUE(Logged("set_bgv_auto_volume_key : size over[" + std::string(32, 'K') + "]", 0));
  slot[31] = 0;
  EXPECT_EQ(Cmd(AdvCmdSetBgvAutoVolume, {4, static_cast<int32_t>(kStringRefBit | 3)}), 1);
  EXPECT_EQ(std::string(S().bgvChannels[4].szAutoKey), std::string(31, 'K'));

  for (int bad : {-1, 8}) {
    EXPECT_EQ(Cmd(AdvCmdSetBgvAutoVolume, {bad, static_cast<int32_t>(File("key_a"))}), 0) << bad;
    EXPECT_EQ(R(1), 0);
    EXPECT_TRUE(Logged("set_bgv_auto_volume error : failed ch " + std::to_string(bad), 0));
  }
}

TEST_F(Bgv, StopReleasesFadesAndReaps) {
  Step();
  // Off-flag 0: every voice released at once, no fade.
  Cmd(AdvCmdBgvPlay, {0, static_cast<int32_t>(File("bgv_a")), 1, 0});
  Cmd(AdvCmdBgvPlay, {1, static_cast<int32_t>(File("bgv_b")), 1, 0});
  const VelHandle h0 = S().bgvChannels[0].hSound;
  S().bSoundOn[kVolBgv] = 0;
  Calls();
  Cmd(AdvCmdBgvStop, {-1, 1000});
  auto calls = Calls();
  EXPECT_EQ(Count(calls, "Release("), 2);
  EXPECT_EQ(Count(calls, "StopFade("), 0);
  EXPECT_TRUE(Logged("bgv_stop  -1, 0", 10));
  EXPECT_EQ(S().bgvChannels[0].hSound, 0u);

  // On-flag 1: a fade; bAuto, loop and the pause mark cleared; reaped after the fade, its first
  // 48 bytes zero and the key kept.
  S().bSoundOn[kVolBgv] = 1;
  const VelHandle hs = AutoVoice(2);
  Cmd(AdvCmdBgvPause, {2, 1, 0});
  Calls();
  Cmd(AdvCmdBgvStop, {2, 300});
  EXPECT_EQ(Count(Calls(), "StopFade(" + std::to_string(hs) + ",300)"), 1);
  const BgvChannel& c = S().bgvChannels[2];
  EXPECT_EQ(c.bAuto, 0u);
  EXPECT_EQ(c.nPaused, 0);
  EXPECT_EQ(c.dwFlags & kBgvFlagLoop, 0u);
  EXPECT_EQ(c.hSound, hs) << "kept until the upkeep reaps it";
  ASSERT_GT(StepUntil([&] { return c.hSound == 0; }, 60), 0);
  const BgvChannel zero{};
  EXPECT_EQ(std::memcmp(&c, &zero, kBgvReapBytes), 0);
  EXPECT_STREQ(c.szAutoKey, "VO_A");

  // Under Ctrl: released, no fade.
  Cmd(AdvCmdBgvPlay, {3, static_cast<int32_t>(File("bgv_a")), 1, 0});
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  Calls();
  Cmd(AdvCmdBgvStop, {3, 1000});
  EXPECT_EQ(Count(Calls(), "Release("), 1);
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  Step();

  // An empty slot: its first 48 bytes zeroed all the same.
  std::memset(S().bgvChannels[5].reserved, 0x7F, sizeof S().bgvChannels[5].reserved);
  S().bgvChannels[5].dwFileId = 99;
  Cmd(AdvCmdBgvStop, {5, 0});
  EXPECT_EQ(std::memcmp(&S().bgvChannels[5], &zero, kBgvReapBytes), 0);
  (void)h0;
}

TEST_F(Bgv, PlayTakesSlotsAndStartsOver) {
  Step();
  // Over an automatic voice: a plain one. Key first, then play: automatic.
  AutoVoice(0);
  Cmd(AdvCmdBgvPlay, {0, static_cast<int32_t>(File("bgv_b")), 1, 0});
  EXPECT_EQ(S().bgvChannels[0].bAuto, 0u);
  EXPECT_EQ(S().bgvChannels[0].szAutoKey[0], 0);
  Cmd(AdvCmdSetBgvAutoVolume, {6, static_cast<int32_t>(File("key_a"))});
  Cmd(AdvCmdBgvPlay, {6, static_cast<int32_t>(File("bgv_a")), 1, 0});
  EXPECT_EQ(S().bgvChannels[6].bAuto, 1u);
  // Pause, stop, play: the new voice is not marked paused.
  Cmd(AdvCmdBgvPause, {6, 1, 0});
  Cmd(AdvCmdBgvStop, {6, 0});
  Cmd(AdvCmdBgvPlay, {6, static_cast<int32_t>(File("bgv_a")), 1, 0});
  EXPECT_EQ(S().bgvChannels[6].nPaused, 0);

  // -1: the first free slot; with all busy, slot 0 replaced.
  Cmd(AdvCmdBgvStop, {-1, 0});
  Cmd(AdvCmdBgvPlay, {0, static_cast<int32_t>(File("bgv_a")), 1, 0});
  Cmd(AdvCmdBgvPlay, {1, static_cast<int32_t>(File("bgv_a")), 1, 0});
  Cmd(AdvCmdBgvPlay, {-1, static_cast<int32_t>(File("bgv_b")), 1, 0});
  EXPECT_EQ(R(1), 2);
  for (int i = 3; i < kBgvChannelCount; ++i) Cmd(AdvCmdBgvPlay, {i, static_cast<int32_t>(File("bgv_a")), 1, 0});
  const VelHandle old0 = S().bgvChannels[0].hSound;
  Calls();
  Cmd(AdvCmdBgvPlay, {-1, static_cast<int32_t>(File("bgv_b")), 5, 250});
  EXPECT_EQ(R(1), 0);
  auto calls = Calls();
  EXPECT_EQ(Count(calls, "Release(" + std::to_string(old0) + ")"), 1);
  EXPECT_EQ(Count(calls, "PlayFade(" + std::to_string(S().bgvChannels[0].hSound) + ",1,250)"), 1);
  EXPECT_TRUE(Logged("bgv_play 0, BGV_B, 5, 250", 10));

  // Under Ctrl the fade flag plays at once.
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  Calls();
  Cmd(AdvCmdBgvPlay, {1, static_cast<int32_t>(File("bgv_b")), 5, 250});
  EXPECT_EQ(Count(Calls(), "Play(" + std::to_string(S().bgvChannels[1].hSound) + ",1)"), 1);
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  Step();

  // Scene skip opens nothing and logs no load error.
  ctx()->words.dwSceneSkip = 1;
  Calls();
  Cmd(AdvCmdBgvPlay, {2, static_cast<int32_t>(File("bgv_b")), 1, 0});
  EXPECT_EQ(S().bgvChannels[2].hSound, 0u);
  EXPECT_EQ(Count(Calls(), "Load("), 0);
  EXPECT_FALSE(Logged("sound load error", 0));
  ctx()->words.dwSceneSkip = 0;

  // Slots outside -1..7: a line and nothing done.
  ExpectError("outside -1..7");
  Cmd(AdvCmdBgvPlay, {8, static_cast<int32_t>(File("bgv_b")), 1, 0});
  EXPECT_EQ(R(1), -1);
  Cmd(AdvCmdBgvStop, {-2, 0});
  Cmd(AdvCmdBgvEnable, {9, 1});
  Cmd(AdvCmdBgvPause, {8, 1, 0});
  EXPECT_TRUE(Logged("bgv_pause : slot 8 outside -1..7", 0));
}

TEST_F(Bgv, VolumeAndMute) {
  Step();
  Calls();
  Cmd(AdvCmdSetBgvVolume, {60});
  EXPECT_EQ(Count(Calls(), "SetVolume(6000,2)"), 1);
  EXPECT_TRUE(Logged("set_bgv_volume 6000", 10));
  Cmd(AdvCmdBgvMute, {1});
  EXPECT_EQ(Count(Calls(), "SetVolume(0,2)"), 1);
  Cmd(AdvCmdGetBgvVolume, {});
  EXPECT_EQ(R(1), 60);
  Cmd(AdvCmdBgvMute, {0});
  EXPECT_EQ(Count(Calls(), "SetVolume(6000,2)"), 1);
  Cmd(AdvCmdBgvEnable, {-1, 0});
  for (const BgvChannel& c : S().bgvChannels) EXPECT_EQ(c.bEnable, 0u);
}

// Four voices at a save point: a looping automatic one paused by command, a looping plain one,
// a one-shot one and a looping one whose file is gone by the load.
TEST_F(Bgv, ALoadReopensLoopingVoicesFadingIn) {
  Step();
  AutoVoice(0);
  Cmd(AdvCmdBgvPause, {0, 1, 0});
  Cmd(AdvCmdBgvPlay, {1, static_cast<int32_t>(File("bgv_b")), 1, 0});
  Cmd(AdvCmdBgvPlay, {2, static_cast<int32_t>(File("bgv_b")), 0, 0});
  Cmd(AdvCmdBgvPlay, {3, static_cast<int32_t>(File("bgv_gone")), 1, 0});
  SoundState saved = S();
  platform::ByteWriter w;
  AdvVoiceSnapshotWrite(w, ctx());
  const std::vector<uint8_t> bytes = w.Vector();
  std::remove((dir_ + "/data/BGV_GONE.wav").c_str());
  for (BgvChannel& c : S().bgvChannels) {
    if (c.hSound) VelSoundRelease(c.hSound);
    c = {};
  }
  Calls();
  platform::ByteReader check(bytes.data(), bytes.size());
  ASSERT_EQ(AdvVoiceSnapshotRead(check, ctx(), false), 1);
  EXPECT_TRUE(Calls().empty()) << "the check pass opens nothing";

  AdvVoiceFileCheck(ctx()) = 1;
  ExpectError("sound load error");
  ExpectError("voice file read : BGV_GONE");
  platform::ByteReader in(bytes.data(), bytes.size());
  ASSERT_EQ(AdvVoiceSnapshotRead(in, ctx(), true), 1);
  const auto calls = Calls();
  for (int i : {0, 1}) {
    const BgvChannel& c = S().bgvChannels[i];
    ASSERT_NE(c.hSound, 0u) << i;
    EXPECT_EQ(Count(calls, "PlayFade(" + std::to_string(c.hSound) + ",1,2000)"), 1) << i;
    EXPECT_EQ(c.nPaused, saved.bgvChannels[i].nPaused);
    EXPECT_EQ(c.bAuto, saved.bgvChannels[i].bAuto);
    EXPECT_STREQ(c.szAutoKey, saved.bgvChannels[i].szAutoKey);
  }
  EXPECT_EQ(Count(calls, "Pause("), 0) << "a saved pause is not applied again";
  EXPECT_EQ(S().bgvChannels[2].hSound, 0u);
  EXPECT_EQ(S().bgvChannels[2].dwFileId, saved.bgvChannels[2].dwFileId);
  EXPECT_EQ(S().bgvChannels[3].hSound, 0u);
  EXPECT_TRUE(Logged("voice file read : BGV_GONE", 0));
  // Written again, the block differs from the saved one only in the handle words.
  platform::ByteWriter again;
  AdvVoiceSnapshotWrite(again, ctx());
  std::vector<uint8_t> a = again.Vector(), b = bytes;
  for (int i = 0; i < kBgvChannelCount; ++i) {
    std::memset(a.data() + 640 + 92 * i, 0, 4);
    std::memset(b.data() + 640 + 92 * i, 0, 4);
  }
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace voice_test
