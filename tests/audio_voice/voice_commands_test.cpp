// The voice commands through assembled scripts, driven frame by frame at 16 ms.
#include <cstring>

#include "audio/sound_frame.h"
#include "engine/script/interpreter.h"
#include "graphics/graph_object.h"
#include "tests/audio_voice/voice_fixture.h"

namespace voice_test {
namespace {

using VoiceCommands = VoiceTest;

// Yields once a frame for ever, so a script that has finished its commands stays alive and later
// Step calls still have something to run. Tests append it after setting r2, which marks that the
// commands before it have completed.
const char* const kIdle = "idle:\n    call wait_frame\n    goto idle\n";

// Flag 2 makes voice_play hold the script, and slot -1 asks for the first free channel. With
// channels 0 and 1 occupied that is channel 2, so r1 is 2 and the wait mask is 1 << 2 = 4. The two
// passes cover the two ways the wait can end: a click or the end of the voice.
TEST_F(VoiceCommands, PlayWithWaitTakesAFreeChannelAndHoldsTheScript) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "voice ends");
    // The framework has already run SetUp once and will run TearDown once at the end, so tearing
    // down first and setting up again keeps the calls paired while each pass gets a fresh engine.
    TearDown();
    frames_ = 0;
    SetUp();
    S().voiceChannels[0].hSound = Busy();
    S().voiceChannels[1].hSound = Busy();
    Script(std::string("    call voice_play(-1, f\"VO_MIO0001\", 2, 0) -> r1\n    mov r2, 1\n") + kIdle);
    // Preset to all ones so that the zero expected later proves that the end of the wait writes
    // this word.
    ctx()->buttonManager.dwInvalidTime = 0xFFFFFFFF;
    Step();
    EXPECT_EQ(R(1), 2);
    const VelHandle hs = S().voiceChannels[2].hSound;
    ASSERT_NE(hs, 0u);
    EXPECT_EQ(S().dwVoiceWaitMask, 4u);
    EXPECT_TRUE(Logged("voice_play  2, VO_MIO0001, 2, 0", 10));
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(R(2), 0);  // parked on the command
    EXPECT_EQ(S().dwVoiceWaitMask, 4u);
    if (click) {
      // Calls hands over the log and empties it, so the count below sees only what the click
      // causes.
      Calls();
      VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
      Step();
      EXPECT_EQ(Count(Calls(), "StopFade(" + std::to_string(hs) + ",1000)"), 1);
      EXPECT_EQ(S().dwVoiceWaitMask, 0u);
      EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0u);
      // The click clears the mask in its own frame; one more frame is given for the script to move
      // past the command and set r2.
      Step();
      EXPECT_EQ(R(2), 1);
      VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
    } else {
      const int n = StepUntil([&] { return R(2) == 1; });
      // 200 ms of voice from the first frame: about 13 frames, 5 of which have passed.
      EXPECT_GE(n, 6);
      // 200 ms at 16 ms a frame is 12.5, so about 13 frames; less the 5 already stepped leaves
      // about 8. The bounds 6 and 12 leave room around that without accepting a wait that ends at
      // once or hangs.
      EXPECT_LE(n, 12);
      EXPECT_EQ(S().voiceChannels[2].hSound, 0u);
      EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0u);
    }
  }
}

// Under skip mode a voice opens only with flag 8; flag 2 alone does not open it. So 0 and 2 stay
// silent while 8 and 10 (8 + 2) play. The channel number is returned in r1 either way, so a script
// cannot tell from it whether a voice started; the "skip :" log line appears exactly when none
// did.
TEST_F(VoiceCommands, PlayWhileSkipping) {
  struct Case {
    int flags;
    bool plays;
  } cases[] = {{0, false}, {8, true}, {2, false}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    TearDown();
    frames_ = 0;
    SetUp();
    // Has to follow SetUp, since the skip word belongs to the context that this pass has just been
    // given.
    ctx()->words.dwSkip = 1;
    Script("    call voice_play(3, f\"VO_MIO0001\", " + std::to_string(c.flags) + ", 0) -> r1\n    mov r2, 1\n" + kIdle);
    Step();
    EXPECT_EQ(R(1), 3);
    EXPECT_EQ(S().voiceChannels[3].hSound != 0, c.plays);
    EXPECT_EQ(Logged("skip : voice_play  3, VO_MIO0001, " + std::to_string(c.flags) + ", 0", 10), !c.plays);
    if (c.flags & 2) {
      // Skip mode is no forced skip: the wait holds, and skipping ends it at the next poll.
      Step();
      Step();
      EXPECT_EQ(R(2), 1);
    }
  }
}

// Flags 0x0a are 8 + 2, play even while skipping and wait, so the request to hold is really made.
// Scene skip overrides it: both commands fall through within a single Step and leave no wait bit
// behind.
TEST_F(VoiceCommands, PlayAndWaitUnderSceneSkipDoNotHold) {
  ctx()->words.dwSceneSkip = 1;
  // A forced skip never yields: the script ends instead of idling.
  Script("    call voice_play(0, f\"VO_MIO0001\", 0x0a, 0)\n    call voice_wait(-1)\n    mov r2, 1\n    end\n");
  Step();
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(S().dwVoiceWaitMask, 0u);
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0u);
}

// Slots run from -1 to 8 for these commands. A refused command logs its line and the script
// carries on, which r2 reaching 1 shows. ExpectError has to name each line before the step that
// logs it.
TEST_F(VoiceCommands, NoNameAndSlotsOutsideTheChannels) {
  ExpectError("no name : voice_play  4, , 0, 0");
  ExpectError("voice_play : slot 9 outside -1..8");
  ExpectError("voice_stop : slot 40 outside -1..8");
  ExpectError("voice_wait : slot -2 outside -1..8");
  // r1 and r3 start at 7 so that the expected 0 must have been written by the refused voice_play.
  // The string from string(0) serves as the missing name, hence the gap between the commas in the
  // expected log line.
  Script(std::string("    mov r1, 7\n    mov r3, 7\n    call string(0) -> r5\n") +
         "    call voice_play(4, r5, 0, 0) -> r1\n"
         "    call voice_play(9, f\"VO_MIO0001\", 0, 0) -> r3\n"
         "    call voice_stop(40, 0)\n    call voice_wait(-2)\n    mov r2, 1\n" + kIdle);
  Step();
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(R(3), 0);
  EXPECT_EQ(R(2), 1);
  for (const VoiceChannel& ch : S().voiceChannels) EXPECT_EQ(ch.hSound, 0u);
  EXPECT_TRUE(Logged("no name : voice_play", 0));
  EXPECT_TRUE(Logged("]voice_wait : slot -2", 0));
}

// voice_wait(-1) first marks all eight line channels, 0xFF, without looking at which are in use;
// bit 8 is not included. The next frame's poll drops the idle ones, leaving channels 0 and 1, 1 +
// 2 = 3. The script goes on only when those bits are gone too.
TEST_F(VoiceCommands, WaitHoldsUntilTheVoicesEnd) {
  Script(std::string("    call voice_play(0, f\"VO_MIO0001\", 0, 0)\n    call voice_play(1, f\"VO_MIO0002\", 0, 0)\n") +
         "    call voice_wait(-1)\n    mov r2, 1\n" + kIdle);
  Step();
  EXPECT_EQ(S().dwVoiceWaitMask, 0xFFu);
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0xFFFFFFFFu);
  EXPECT_TRUE(Logged("voice_wait -1", 10));
  Step();
  EXPECT_EQ(S().dwVoiceWaitMask, 3u);  // idle channels have nothing to wait for
  EXPECT_EQ(R(2), 0);
  EXPECT_GT(StepUntil([&] { return R(2) == 1; }), 5);
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0u);
}

// A fade needs both the voice switch and the enable flag of the category entry with the channel's
// own number; if either is off the voice is cut with a plain Stop. Slot -1 reaches channels 0 to 7
// only, so channel 8 must keep both its sound and its wait bit.
TEST_F(VoiceCommands, StopFadesOnlyWithTheVoiceOnAndTheChannelsCategoryEnabled) {
  struct Case {
    uint32_t voice_on, category_enabled;
    bool fades;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.voice_on) + std::to_string(c.category_enabled));
    TearDown();
    frames_ = 0;
    SetUp();
    // Taken after SetUp so that it refers to this pass's state.
    SoundState& s = S();
    s.bSoundOn[kVolVoice] = c.voice_on;
    // Entry i of the table belongs to channel i here, whatever the voice's own category.
    for (int i = 0; i < 8; ++i) s.voiceCategories[i].bEnable = c.category_enabled;
    // Comes after the loop to override it: channel 2 is cut in every case, even the first, where
    // channel 1 fades. That shows the choice is made channel by channel.
    s.voiceCategories[2].bEnable = 0;
    s.voiceChannels[1].hSound = Busy();
    s.voiceChannels[2].hSound = Busy();
    s.voiceChannels[8].hSound = Busy();
    // All nine bits are set; stopping channels 0 to 7 clears the low eight, so 0x1FF becomes
    // 0x100.
    s.dwVoiceWaitMask = 0x1FF;
    Calls();
    Script(std::string("    call voice_stop(-1, 500)\n") + kIdle);
    Step();
    const std::vector<std::string> calls = Calls();
    // Read after the step, so the matches below also require that a stopped channel still holds
    // its handle at this point.
    const std::string h1 = std::to_string(s.voiceChannels[1].hSound), h2 = std::to_string(s.voiceChannels[2].hSound);
    EXPECT_EQ(Count(calls, c.fades ? "StopFade(" + h1 + ",500)" : "Stop(" + h1 + ")"), 1);
    EXPECT_EQ(Count(calls, "Stop(" + h2 + ")"), 1);
    EXPECT_EQ(s.dwVoiceWaitMask, 0x100u);
    EXPECT_NE(VelSoundPlayIs(s.voiceChannels[8].hSound), 0);
  }
}

// Script volumes are stored a hundredfold: 40 becomes 4000, and the autopan range 70 becomes 7000.
// Entry 5 is never given to set_voice_info, so the commands that change it are refused as "not
// init". Index -1 addresses the default category, and a file of -1 gives it an empty key.
TEST_F(VoiceCommands, VolumesCategoriesAndSwitches) {
  ExpectError("voice_enable not init : 5");
  ExpectError("set_voice_ex_volume not init : 5");
  ExpectError("set_voice_info : index 64 outside -1..63");
  ExpectError("is_voice_enable : index -2 outside -1..63");
  ExpectError("get_voice_ex_volume : index 99 outside -1..63");
  Script(std::string(
             "    call voice_set_volume(40)\n    call voice_get_volume -> r1\n    call voice_mute(1)\n"
             "    call set_voice_info(2, f\"VO_MIO\", 30, 1)\n    call set_voice_info(-1, -1, 60, 0)\n"
             "    call voice_play(0, f\"VO_MIO0001\", 0, 0)\n    call voice_play(1, f\"VO_KEI0001\", 0, 0)\n"
             "    call voice_ex_volume_enable(1)\n    call voice_enable(2, 0, 1)\n    call is_voice_enable(2) -> r3\n"
             "    call set_voice_ex_volume(2, 80, 0)\n    call get_voice_ex_volume(2) -> r4\n"
             "    call voice_enable(5, 1, 1)\n    call set_voice_ex_volume(5, 1, 1)\n"
             "    call set_voice_info(64, -1, 1, 1)\n    call is_voice_enable(-2) -> r5\n"
             "    call get_voice_ex_volume(99) -> r6\n    call voice_check_enable(1)\n"
             "    call voice_autopan_initialize(70)\n    call voice_autopan_enable(1)\n"
             "    call is_voice_autopan_enable -> r7\n    mov r2, 1\n") +
         kIdle);
  // Registers 5 and 6 start at 9 so that a 0 afterwards shows that the out-of-range queries still
  // write a result.
  ctx()->script.RegisterFile[5] = 9;
  ctx()->script.RegisterFile[6] = 9;
  Step();
  ASSERT_EQ(R(2), 1);
  const SoundState& s = S();
  EXPECT_EQ(R(1), 40);
  // Muting switches the category off and drives the type volume to 0 but leaves the stored level
  // alone, so unmuting has a value to return to.
  EXPECT_EQ(s.nVolume[kVolVoice], 4000);
  EXPECT_EQ(s.bSoundOn[kVolVoice], 0u);
  EXPECT_EQ(VelHeadlessSoundTypeVolume(kSoundTypeVoice), 0);
  EXPECT_STREQ(s.voiceCategories[2].szKey, "VO_MIO");
  EXPECT_EQ(s.defaultVoiceCategory.nVolume, 60);
  EXPECT_EQ(s.defaultVoiceCategory.bInit, 1u);
  EXPECT_STREQ(s.defaultVoiceCategory.szKey, "");
  // Applied now to every line voice, whatever their names.
  EXPECT_EQ(VelSoundGetVolumeChannel(s.voiceChannels[0].hSound), 0);
  EXPECT_EQ(VelSoundGetVolumeChannel(s.voiceChannels[1].hSound), 0);
  EXPECT_EQ(R(3), 0);
  EXPECT_EQ(R(4), 80);
  EXPECT_EQ(R(5), 0);
  EXPECT_EQ(R(6), 0);
  EXPECT_EQ(AdvVoiceFileCheck(ctx()), 1u);
  EXPECT_EQ(s.nAutopanRange, 7000);
  EXPECT_EQ(R(7), 1);
  EXPECT_EQ(s.bVoiceCategoryOn, 1u);
  EXPECT_TRUE(Logged("set_voice_info  2, VO_MIO, 30, 1", 10));
  EXPECT_TRUE(Logged("[40] voice_get_volume", 10));
}

// Covers a plain target, an image number that is converted to an index, clearing by target -1, an
// index out of range and a key that is too long. Entry 1 is filled first and then cleared, so its
// zeros come from the second command, which does not store its own key VO_X either.
TEST_F(VoiceCommands, SetVoiceAutopan) {
  // 31 characters is the longest key that fits with its terminator; the file record is lengthened
  // to 32 further down to go one over.
  const std::string k31(31, 'K');
  ExpectError("set_voice_autopan : size over[" + k31 + "K]");
  ExpectError("set_voice_autopan : index 16 outside 0..15");
  ExpectError("内部エラー");  // the refused command's own line
  Script("    call set_voice_autopan(0, 4, f\"VO_A\", 2) -> r1\n"
         "    call set_voice_autopan(2, 0x2000005, f\"VO_C\", 0)\n"
         "    call set_voice_autopan(1, 0x2000005, f\"VO_B\", 0)\n"
         "    call set_voice_autopan(1, -1, f\"VO_X\", 0)\n"
         "    call set_voice_autopan(16, 4, f\"VO_A\", 2)\n"
         "    call set_voice_autopan(3, 6, f\"" + k31 + "\", 1)\n    mov r2, 1\n" + kIdle);
  // A stored file name may fill all 32 bytes of its record.
  DataListState& d = ctx()->dataLists;
  // Built with an explicit size because the list holds zero bytes, at which a plain C string would
  // end.
  std::string list(reinterpret_cast<const char*>(d.lpFileList), d.dwFileListSize);
  const size_t at = list.find(k31);
  ASSERT_NE(at, std::string::npos);
  // Overwrites the terminator of the stored name. This has to happen after Script has loaded the
  // list and before Step runs the command that reads it.
  d.lpFileList[at + 31] = 'K';
  Step();
  ASSERT_EQ(R(2), 1);
  const SoundState& s = S();
  EXPECT_EQ(s.autopan[0].dwTarget, 4u);
  EXPECT_EQ(s.autopan[0].nMode, 2);
  EXPECT_STREQ(s.autopan[0].szKey, "VO_A");
  EXPECT_EQ(s.autopan[2].dwTarget, static_cast<uint32_t>(AdvImageNoToIndex(0x2000005)));
  EXPECT_EQ(s.autopan[1].dwTarget, 0u);  // zeroed by target -1
  EXPECT_STREQ(s.autopan[1].szKey, "");
  // Refused for its key, with target and mode already stored.
  EXPECT_EQ(s.autopan[3].dwTarget, 6u);
  EXPECT_EQ(s.autopan[3].nMode, 1);
  EXPECT_STREQ(s.autopan[3].szKey, "");
  EXPECT_TRUE(Logged("set_voice_autopan  0, 4, VO_A, 2", 10));
}

// voice_set_speed returns the speed it replaces: 100 at first, then 150. The library takes the
// difference from normal speed, so 75 reaches it as 75 - 100 = -25. The play queries already
// answer 1 in the same frame as the voice_play before them.
TEST_F(VoiceCommands, SpeedAndQueries) {
  Script(std::string("    call voice_set_speed(150) -> r1\n    call voice_get_speed -> r3\n"
                     "    call is_voice_play -> r4\n    call voice_play(0, f\"VO_MIO0001\", 0, 0)\n"
                     "    call is_voice_play -> r5\n    call is_voice_audible -> r6\n"
                     "    call voice_set_speed(75) -> r7\n    mov r2, 1\n") +
         kIdle);
  // Starts at 9 so that the 0 for "nothing playing" is known to come from the query.
  ctx()->script.RegisterFile[4] = 9;
  Step();
  ASSERT_EQ(R(2), 1);
  EXPECT_EQ(R(1), 100);
  EXPECT_EQ(R(3), 150);
  EXPECT_EQ(R(4), 0);
  EXPECT_EQ(R(5), 1);
  EXPECT_EQ(R(6), 1);
  EXPECT_EQ(R(7), 150);
  EXPECT_FLOAT_EQ(VelGetVoiceSpeed(), -25.0f);
  EXPECT_FALSE(Logged("voice_set_speed"));
}

// Entries 0 and 3; the line's voice matches only entry 3's key.
const char* const kCallScript = R"(
    call voice_call(0, f"VO_SORA", s0, e0)
    call voice_call(3, f"vo_mio", s3, e3)
    call voice_call(8, f"VO_X", s0, e0)
    mov r2, 1
idle:
    call wait_frame
    goto idle
s0:
    add r10, 1
    ret
e0:
    add r11, 1
    ret
s3:
    add r12, 1
    ret
e3:
    add r13, 1
    ret
)";

// Each routine adds to its own register, so r12 and r13 count the start and end runs of entry 3,
// while r10 and r11 must stay 0 because entry 0's key does not match. Registration stores "vo_mio"
// in capitals and refuses index 8 with an "over" line.
TEST_F(VoiceCommands, VoiceCallRunsTheMatchingEntrysRoutines) {
  Script(kCallScript);
  Step();
  ASSERT_EQ(R(2), 1);
  EXPECT_TRUE(Logged("over voice_call 8, VO_X", 16));
  SoundState& s = S();
  EXPECT_STREQ(s.voiceCalls[3].szKey, "VO_MIO");
  std::strcpy(ctx()->messageWindow.szVoice, "VO_MIO0001");
  EXPECT_EQ(VoiceCallFind(ctx()), 3);

  // As the line does: the voice starts, then the start routine runs at once.
  const uint32_t pc = ctx()->script.runner.dwPc;
  // The voice must already be playing before the start hook; the first AdvVoiceCallEnd below
  // relies on that to find a reason to hold back.
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_MIO0001", 0, 0, 1), 2);
  AdvVoiceCallStart(ctx());
  EXPECT_EQ(R(12), 1);
  EXPECT_EQ(R(10), 0);
  EXPECT_EQ(s.voiceCalls[3].bActive, 1u);
  EXPECT_EQ(ctx()->script.runner.dwPc, pc);  // back where it was

  // The end routine waits until every line voice has ended, then runs once.
  AdvVoiceCallEnd(ctx());
  // The voice is still sounding, so the first call does nothing and leaves the entry active. Of
  // the two calls after the voice ends, the first runs the routine and clears bActive, and the
  // second then finds nothing to end.
  EXPECT_EQ(R(13), 0);
  StepUntil([&] { return !AdvVoicePlayingIs(ctx()); });
  AdvVoiceCallEnd(ctx());
  AdvVoiceCallEnd(ctx());
  EXPECT_EQ(R(13), 1);
  EXPECT_EQ(R(11), 0);
  EXPECT_EQ(s.voiceCalls[3].bActive, 0u);

  // The release before a new voice ends the hook too; a cleared entry keeps its key.
  AdvVoiceCallStart(ctx());
  AdvVoiceChannelRelease(ctx(), -1);
  // The second run of the end routine, this time from inside the release and without a separate
  // AdvVoiceCallEnd.
  EXPECT_EQ(R(13), 2);
  Script(std::string("    call voice_call_clear(-1)\n") + kIdle);
  Step();
  EXPECT_EQ(s.voiceCalls[3].dwStartOffset, 0u);
  EXPECT_STREQ(s.voiceCalls[3].szKey, "VO_MIO");
  AdvVoiceCallStart(ctx());
  // Still 2 from the start before the release: the key remains and matches, but with a start
  // offset of 0 no routine runs. The count also carries over because loading the second script
  // leaves the registers alone.
  EXPECT_EQ(R(12), 2);
}

// Matching goes by key: a line without a voice, a voice that no key fits, and an entry with an
// empty key all give -1.
TEST_F(VoiceCommands, VoiceCallWithoutAVoiceOrAnEmptyKeyMatchesNothing) {
  Script(kCallScript);
  Step();
  EXPECT_EQ(VoiceCallFind(ctx()), -1);  // no voice on the line
  std::strcpy(ctx()->messageWindow.szVoice, "VO_KEI0001");
  EXPECT_EQ(VoiceCallFind(ctx()), -1);
  // The entry has nonzero words but an empty key, so the key alone keeps it out. If an empty key
  // matched, this entry would be picked for every voice.
  S().voiceCalls[5] = {0, 4, 4, ""};
  EXPECT_EQ(VoiceCallFind(ctx()), -1);
  std::memset(ctx()->messageWindow.szVoice, 'V', sizeof ctx()->messageWindow.szVoice);  // no NUL
  std::strcpy(S().voiceCalls[6].szKey, "VVVV");
  // The name fills its whole buffer without a terminator, so the search has to stay within the
  // buffer's size. Only the key of entry 6 is written here, four characters against a much longer
  // run of V, and that is enough for a match.
  EXPECT_EQ(VoiceCallFind(ctx()), 6);
}

}  // namespace
}  // namespace voice_test
