// Synthesis of the demo sounds. Everything is made from sines, a little noise and simple
// envelopes, so nothing binary is kept in the repository.
#include "tools/demo_assets/demo_sounds.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Equal temperament counted from A4 at 440 Hz: twelve semitones double the frequency, so 12 gives
// 880 Hz and -24 gives 110 Hz.
double NoteHz(int semitone_from_a4) { return 440.0 * std::pow(2.0, semitone_from_a4 / 12.0); }

// Closes the file whatever fwrite did, and counts a failing fclose as a failed write, because
// buffered bytes may reach the disk only then.
bool FileWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Appends the low n bytes of v, lowest first: v = 0x1234 with n = 2 gives 34 12. n must not pass
// 4, the width of v.
void Le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Wav16(const std::vector<float>& s, int channels, int rate) {
  std::vector<uint8_t> b;
  uint32_t data = static_cast<uint32_t>(s.size() * 2);
  for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
  // chunk's head, then the samples. The 40 ms click at 48 kHz has 1920 samples, so data is 3840
  // and this field 3876.
  Le(b, 36 + data, 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  Le(b, 16, 4);
  Le(b, 1, 2);
  Le(b, static_cast<uint32_t>(channels), 2);
  Le(b, static_cast<uint32_t>(rate), 4);
  Le(b, static_cast<uint32_t>(rate * channels * 2), 4);
  Le(b, static_cast<uint32_t>(channels * 2), 2);
  Le(b, 16, 2);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  Le(b, data, 4);
  for (float v : s) {
    // Clamped before scaling, since a sample beyond 1 would not fit int16_t. The signed value is
    // then widened and Le keeps its low two bytes, so the integer -1 is stored as FF FF.
    double c = std::fmax(-1.0, std::fmin(1.0, v));
    Le(b, static_cast<uint32_t>(static_cast<int16_t>(std::lround(c * 32767.0))), 2);
  }
  return b;
}

// A looping piece: four bars of broken chords over a bass; every note has died away before
// the loop point, so the loop is seamless.
std::vector<float> Bgm(int rate, const int (*chords)[3], double bpm, double bright) {
  const int beats = 16;
  const double beat = 60.0 / bpm;
  // At 100 bpm a beat lasts 0.6 s, so 16 beats make 9.6 s, or 423360 stereo frames at 44.1 kHz.
  const size_t frames = static_cast<size_t>(std::lround(beats * beat * rate));
  std::vector<float> out(frames * 2, 0.0f);
  // Adds a note into the mix, so overlapping notes sum. A pan of -0.4 scales left by 1.4 and right
  // by 0.6. The bound on a + i keeps the writes inside out.
  auto note = [&](double start, double length, double hz, double level, double pan) {
    size_t a = static_cast<size_t>(start * rate);
    size_t n = static_cast<size_t>(length * rate);
    for (size_t i = 0; i < n && a + i < frames; ++i) {
      double t = static_cast<double>(i) / rate;
      // A 10 ms rise avoids a click at the start. The exponential falls to about 5 percent over
      // the length, and the linear factor takes the rest down to zero.
      double env = std::fmin(1.0, t / 0.01) * std::exp(-3.0 * t / length) * (1.0 - static_cast<double>(i) / n);
      double v = level * env * (std::sin(2 * kPi * hz * t) + bright * std::sin(4 * kPi * hz * t));
      out[2 * (a + i)] += static_cast<float>(v * (1.0 - pan));
      out[2 * (a + i) + 1] += static_cast<float>(v * (1.0 + pan));
    }
  };
  for (int bar = 0; bar < 4; ++bar) {
    const int* c = chords[bar];
    note(bar * 4 * beat, 4 * beat * 0.95, NoteHz(c[0] - 24), 0.22, 0.0);
    for (int k = 0; k < 8; ++k) {
      // Climbs the chord, repeats it an octave up, then starts again: 3, 7, 10 gives 3, 7, 10, 15,
      // 19, 22, 3, 7. Notes start half a beat apart but last 0.9 beat, so neighbours overlap.
      int pitch = c[k % 3] + (k >= 3 && k < 6 ? 12 : 0);
      note((bar * 4 + k * 0.5) * beat, beat * 0.9, NoteHz(pitch), 0.12, k % 2 ? 0.4 : -0.4);
    }
  }
  return out;
}

// A voice-like line: a buzzing source with a pitch contour through two formant resonators,
// syllable by syllable.
std::vector<float> Voice(int rate, double pitch, int syllables, unsigned seed) {
  static const double kFormants[5][2] = {{800, 1200}, {350, 2300}, {300, 800}, {500, 1900}, {450, 900}};
  const double syl = 0.16, gap = 0.05;
  // Seven syllables of 0.21 s plus a 0.2 s tail give 1.67 s, 36823 frames at 22.05 kHz. In the
  // tail the source is silent and the resonators ring out.
  size_t frames = static_cast<size_t>((syllables * (syl + gap) + 0.2) * rate);
  std::vector<float> out(frames, 0.0f);
  double phase = 0;
  // The last two outputs of both resonators; they carry over from syllable to syllable, so the
  // sound does not break at a vowel change.
  double y1[2] = {0, 0}, y2[2] = {0, 0};
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    int s = static_cast<int>(t / (syl + gap));
    double in_syl = t - s * (syl + gap);
    double amp = 0;
    // Half a sine: the level is zero at both ends of a syllable and full at 0.08 s, and stays zero
    // in the gaps.
    if (s < syllables && in_syl < syl) amp = std::sin(kPi * in_syl / syl);
    // The pitch sways by 15 percent at 0.7 Hz and sinks by a tenth over the line. Adding hz / rate
    // to a running phase keeps the sawtooth continuous while hz changes.
    double hz = pitch * (1.0 + 0.15 * std::sin(2 * kPi * 0.7 * t) - 0.1 * t / (frames / static_cast<double>(rate)));
    phase += hz / rate;
    phase -= std::floor(phase);
    double src = (2.0 * phase - 1.0) * amp;
    // Steps through the vowels by 7 modulo 5: seed 1 picks rows 1, 3, 0, 2, 4, then 1 again, so
    // neighbouring syllables differ.
    const double* f = kFormants[(s * 7 + seed) % 5];
    double v = 0;
    for (int k = 0; k < 2; ++k) {
      double r = 0.97, w = 2 * kPi * f[k] / rate;
      // A two-pole resonator tuned to f[k]. r must stay below 1 or the output would grow without
      // end; nearer to 1 it rings longer and narrower.
      double y = src * (1 - r) + 2 * r * std::cos(w) * y1[k] - r * r * y2[k];
      y2[k] = y1[k];
      y1[k] = y;
      v += y * (k == 0 ? 1.0 : 0.5);
    }
    out[i] = static_cast<float>(v * 2.5);
  }
  // The resonators' gain depends on pitch and vowels, so the line is scaled to a peak of 0.7; a
  // silent one is left alone to avoid dividing by zero.
  float peak = 0;
  for (float v : out) peak = std::fmax(peak, std::fabs(v));
  if (peak > 0)
    for (float& v : out) v *= 0.7f / peak;
  return out;
}

std::vector<float> Click(int rate) {
  size_t n = static_cast<size_t>(0.04 * rate);
  std::vector<float> out(n);
  // A fixed start value makes the noise the same on each run; the unsigned arithmetic may wrap
  // freely.
  unsigned r = 12345;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    r = r * 1103515245u + 12345u;
    double noise = ((r >> 16) & 0x7FFF) / 16384.0 - 1.0;
    out[i] = static_cast<float>((0.6 * std::sin(2 * kPi * 2200 * t) + 0.3 * noise) * std::exp(-t / 0.006));
  }
  return out;
}

// A shop door's bell: two bright strikes a little apart.
std::vector<float> DoorBell(int rate) {
  size_t n = static_cast<size_t>(1.0 * rate);
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    double v = 0;
    for (double start : {0.0, 0.14}) {
      double t = static_cast<double>(i) / rate - start;
      // Before its strike a bell adds nothing; with a negative t the decay would be a growing
      // exponential instead. The second strike sounds over the ringing first.
      if (t < 0) continue;
      v += 0.3 * std::sin(2 * kPi * 1568 * t) * std::exp(-t / 0.3) + 0.15 * std::sin(2 * kPi * 3951 * t) * std::exp(-t / 0.1);
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

std::vector<float> Chime(int rate) {
  size_t n = static_cast<size_t>(1.2 * rate);
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    // The higher partials, 2.76 and 5.4 times 880 Hz, start weaker and fade sooner, as in a struck
    // bell. The levels sum to 0.65, so the chime cannot clip.
    double v = 0.35 * std::sin(2 * kPi * 880 * t) * std::exp(-t / 0.5) + 0.2 * std::sin(2 * kPi * 2428.8 * t) * std::exp(-t / 0.25) +
               0.1 * std::sin(2 * kPi * 4752 * t) * std::exp(-t / 0.12);
    out[i] = static_cast<float>(v * std::fmin(1.0, t / 0.002));
  }
  return out;
}

}  // namespace

// Feeds the samples to the Vorbis encoder in chunks, puts its packets into an Ogg stream and
// appends the finished pages to out. More than two channels or settings the encoder refuses give
// false with out empty.
bool DemoOggEncode(const std::vector<float>& samples, int channels, int rate, std::vector<uint8_t>* out) {
  out->clear();
  if (channels < 1 || channels > 2) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x50A4D);
  ogg_packet header, comm, code;
  // A Vorbis stream opens with these three packets in this order. They are flushed before the
  // audio, so that the first audio packet begins a new page.
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  auto page_out = [&](const ogg_page& p) {
    out->insert(out->end(), p.header, p.header + p.header_len);
    out->insert(out->end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &og) != 0) page_out(og);
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  size_t at = 0;
  bool eos = false;
  while (!eos) {
    // 2500 frames go in as 1024, 1024 and 452; the next round finds none left, and writing 0 tells
    // the encoder that the stream ends.
    size_t n = frames - at < 1024 ? frames - at : 1024;
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = samples[(at + i) * channels + c];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    // Drained after each write, as one chunk may complete no block or several.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          page_out(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // If the end was signalled but no page marked as last came out, the remaining pages are forced
    // out and the loop is ended here.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) page_out(og);
      eos = true;
    }
  }
  // Torn down in reverse of the setup, since the block depends on the dsp state and that on vi.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return !out->empty();
}

bool DemoSoundsWrite(const std::string& dataDir) {
  static const int kBgm1[4][3] = {{3, 7, 10}, {-2, 2, 5}, {0, 3, 7}, {-4, 0, 3}};  // C, G, Am, F
  // Semitones from A4 as in kBgm1: A minor, F, D and E major.
  static const int kBgm2[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-7, -3, 0}, {-5, -1, 2}};
  struct Line {
    const char* name;
    double pitch;
    int syllables;
  };
  // Ren (VO_SORAHIKOKU, the hero) speaks low, Aki (VO01_MIO) high: each speaker has a voice of its own.
  static const Line kVoices[] = {
      {"VO_SORAHIKOKU0001", 190, 7}, {"VO_SORAHIKOKU0002", 200, 5}, {"VO_SORAHIKOKU0003", 185, 4},
      {"VO_SORAHIKOKU0004", 195, 6}, {"VO_SORAHIKOKU0005", 180, 4}, {"VO_SORAHIKOKU0006", 205, 8},
      {"VO_SORAHIKOKU0007", 190, 6}, {"VO01_MIO0001", 260, 6}, {"VO01_MIO0002", 250, 9},
      {"VO01_MIO0003", 270, 7}, {"VO01_MIO0004", 255, 6}, {"VO01_MIO0005", 265, 8},
      {"VO01_MIO0006", 275, 7}, {"VO01_MIO0007", 260, 8}};
  // An empty dataDir stays empty, so the names are then relative to the current directory.
  const std::string dir = dataDir.empty() || dataDir.back() == '/' ? dataDir : dataDir + "/";
  std::vector<uint8_t> ogg;
  // The title music is brought up to a peak of 0.8: it plays alone, with no voice over it.
  std::vector<float> title = Bgm(44100, kBgm1, 100, 0.3);
  float peak = 0;
  for (float v : title) peak = std::fmax(peak, std::fabs(v));
  if (peak > 0)
    for (float& v : title) v *= 0.8f / peak;
  if (!DemoOggEncode(title, 2, 44100, &ogg) || !FileWrite(dir + "BGM01.ogg", ogg)) return false;
  if (!DemoOggEncode(Bgm(44100, kBgm2, 80, 0.1), 2, 44100, &ogg) || !FileWrite(dir + "BGM02.ogg", ogg)) return false;
  if (!FileWrite(dir + "SE_CLICK.wav", Wav16(Click(48000), 1, 48000))) return false;
  if (!FileWrite(dir + "SE_CHIME.wav", Wav16(Chime(22050), 1, 22050))) return false;
  if (!DemoOggEncode(DoorBell(44100), 1, 44100, &ogg) || !FileWrite(dir + "SE_BELL.ogg", ogg)) return false;
  // The seed follows the place in kVoices, so inserting a line changes the vowels of those after
  // it.
  unsigned seed = 1;
  for (const Line& v : kVoices) {
    if (!DemoOggEncode(Voice(22050, v.pitch, v.syllables, seed++), 1, 22050, &ogg) ||
        !FileWrite(dir + v.name + ".ogg", ogg))
      return false;
  }
  // A .mix list: two characters speaking at once, one 32-byte NUL-padded name per record.
  std::vector<uint8_t> mix(64, 0);
  // The lengths leave out the NUL; the zero fill ends and pads both names.
  std::memcpy(mix.data(), "VO01_MIO0002", 12);
  std::memcpy(mix.data() + 32, "VO_SORAHIKOKU0002", 17);
  return FileWrite(dir + "VO_DUET0001.mix", mix);
}
