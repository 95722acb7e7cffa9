// Sound through the real program, heard in the mix it wrote: music on a BGM channel (lowered
// while a voice speaks), a sound effect (again at a lower volume setting), voices from an archive, a background voice that falls
// silent under the voices named with its key, and a line whose voice opens on the work thread.
// Each sound is a sine of its own frequency, so each is measured apart in the mix.
#include <gtest/gtest.h>

#include "tests/e2e/program_harness.h"
#include "tests/support/zip_builder.h"

namespace {

using e2e::Audio;
using e2e::GameFolder;
using e2e::Play;

const std::vector<std::string> kFirstStart = {"[file open error]"};

constexpr double kMusicHz = 250, kChimeHz = 1000, kVoiceHz = 600, kMurmurHz = 400, kLineHz = 800;

const char* const kSoundScript = u8R"(
.stamp 0x5EED0301
.file music "music"
.file chime "chime"
.file murmur "murmur"
.file voice_a "VO_E2E0001"
.file voice_line "VO_E2E0002"
.file voice_key "VO_E2E"
start:
    ; 0 s: the music loops; voices lower it to 30 percent.
    call bgm_play(-1, music, 1, 0, 0, 0, 0) -> r9
    call bgm_set_auto_volume(1, 30)
    call mute_bgm_auto_volume(0)
    call debug_trace("e2e: music", 0, 0, 0, 0, 0, 0, 0)
    call wait(1000, 0)
    ; 1 s: an effect over the music.
    call se_play_ex(-1, chime, 0, 0, 0) -> r9
    call wait(1000, 0)
    ; 2 s: a voice from voice.pac; the music steps back under it.
    call voice_play(-1, voice_a, 0, 0) -> r9
    call wait(1200, 0)
    ; 3.2 s: the music ends; the murmur loops, pausing for the voices with the key.
    call bgm_stop(-1, 0)
    call bgv_play(-1, murmur, 1, 0) -> r9
    call set_bgv_auto_volume(0, voice_key)
    call wait(1000, 0)
    ; 4.2 s: the voice again: the murmur falls silent under it and comes back after it.
    call voice_play(-1, voice_a, 0, 0) -> r9
    call wait(1600, 0)
    call bgv_stop(-1, 0)
    call wait(400, 0)
    ; 6.2 s: a voiced line, its voice opened on the work thread; a click ends the line.
    call set_font_type(0)
    call text_init(24, 100, 560, 1080, 120, 100, 520, 12)
    call _text_show(0)
    call text_set_voice_async(1) -> r9
    call text(voice_line, "Aki", "聞こえる？", 0)
    call debug_trace("e2e: line read", 0, 0, 0, 0, 0, 0, 0)
    ; The effects' volume down to 25 (a fresh game starts them at 50): the chime again, quieter.
    call se_set_volume(25, 0)
    call se_play_ex(-1, chime, 0, 0, 0) -> r9
idle:
    call wait_frame
    goto idle
)";

TEST(ProgramSound, EachSoundIsHeardInTheMixWhenTheScriptPlaysIt) {
  GameFolder g("e2e_sound");
  std::string err;
  ASSERT_TRUE(g.Assemble(kSoundScript, &err)) << err;
  g.Put("data/archive.dat", std::string("data|voice"));
  g.Put("data/music.wav", e2e::ToneWav(2.0, 0.4, static_cast<int>(kMusicHz)));
  g.Put("data/chime.wav", e2e::ToneWav(0.4, 0.4, static_cast<int>(kChimeHz)));
  g.Put("data/murmur.wav", e2e::ToneWav(1.0, 0.4, static_cast<int>(kMurmurHz)));
  const std::vector<uint8_t> a = e2e::ToneWav(0.8, 0.4, static_cast<int>(kVoiceHz));
  const std::vector<uint8_t> line = e2e::ToneWav(0.8, 0.4, static_cast<int>(kLineHz));
  g.Put("voice.pac", vel_file_test::BuildZip({{"VO_E2E0001.wav", std::string(a.begin(), a.end()), true},
                                              {"VO_E2E0002.wav", std::string(line.begin(), line.end())}}));
  // The line's click comes well after its voice.
  const Play p = g.Run(560, "after e2e: music\n470 click 640 600\n");
  ASSERT_EQ(p.status, 0) << p.log;
  EXPECT_EQ(e2e::UnexpectedErrors(p, kFirstStart), "") << p.log;
  EXPECT_EQ(p.traces, (std::vector<std::string>{"music", "line read"})) << p.log;

  const Audio s = g.Sound();
  ASSERT_EQ(s.rate, 48000u);
  // The start: the music's first loud 20 ms.
  double t0 = -1;
  for (double t = 0; t < 2 && t0 < 0; t += 0.02)
    if (s.Level(t, t + 0.02, kMusicHz) > 0.05) t0 = t;
  ASSERT_GE(t0, 0) << "no music";
  const auto level = [&](double from, double to, double hz) { return s.Level(t0 + from, t0 + to, hz); };
  const double music = level(0.2, 0.9, kMusicHz);
  EXPECT_GT(music, 0.05);
  EXPECT_LT(level(0.2, 0.9, kChimeHz), 0.01);
  // The chime rings over the music for its 0.4 s, then stops.
  EXPECT_GT(level(1.05, 1.3, kChimeHz), 0.05);
  EXPECT_LT(level(1.6, 1.9, kChimeHz), 0.01);
  EXPECT_NEAR(level(1.05, 1.3, kMusicHz), music, 0.2 * music);
  // The voice, from the archive; the music lowered under it, back after it.
  EXPECT_GT(level(2.1, 2.6, kVoiceHz), 0.05);
  const double ducked = level(2.2, 2.6, kMusicHz);
  EXPECT_LT(ducked, 0.6 * music);
  EXPECT_GT(ducked, 0.05 * music);
  EXPECT_GT(level(2.95, 3.15, kMusicHz), 0.8 * music);
  // The music stopped; the murmur alone.
  EXPECT_LT(level(3.4, 4.1, kMusicHz), 0.01);
  const double murmur = level(3.4, 4.1, kMurmurHz);
  EXPECT_GT(murmur, 0.05);
  // Under the keyed voice the murmur pauses; it comes back after the voice.
  EXPECT_GT(level(4.3, 4.9, kVoiceHz), 0.05);
  EXPECT_LT(level(4.4, 4.9, kMurmurHz), 0.3 * murmur);
  EXPECT_GT(level(5.55, 5.8, kMurmurHz), 0.4 * murmur);
  EXPECT_LT(level(6.0, 6.15, kMurmurHz), 0.01);
  // The voiced line's voice plays once the line shows.
  double line_at = -1;
  for (double t = 6.0; t < 8 && line_at < 0; t += 0.02)
    if (level(t, t + 0.02, kLineHz) > 0.05) line_at = t;
  ASSERT_GT(line_at, 6.0) << "the line's voice was not heard";
  EXPECT_LT(line_at, 6.6);
  EXPECT_GT(level(line_at + 0.1, line_at + 0.6, kLineHz), 0.05);
  // The second chime, after the click, at the lowered volume.
  double chime_at = -1;
  for (double t = line_at + 0.8; t < 8.8 && chime_at < 0; t += 0.02)
    if (level(t, t + 0.02, kChimeHz) > 0.01) chime_at = t;
  ASSERT_GT(chime_at, 0) << "the second chime was not heard";
  const double quiet = level(chime_at + 0.05, chime_at + 0.3, kChimeHz);
  EXPECT_LT(quiet, 0.75 * level(1.05, 1.3, kChimeHz));
  EXPECT_GT(quiet, 0.01);
}

}  // namespace
