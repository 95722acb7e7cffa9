// A game made in the test and played by the real program: a temporary folder holding sorvane,
// dll/, sorvane.ver and data/ (assembled by sasm, plus pictures, sounds and archives the test
// writes), run headless with a scripted player, its own runtime folder, screenshots and the
// sound it played written beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// One screenshot, straight ARGB.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  bool Empty() const { return px.empty(); }
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; }
  // Pixels in the box [x0, x1) x [y0, y1) whose colour is not `rgb`.
  int CountNot(int x0, int y0, int x1, int y1, uint32_t rgb) const;
  // Pixels in the box whose every channel is within tol of rgb's.
  int CountNear(int x0, int y0, int x1, int y1, uint32_t rgb, int tol) const;
};

// Each channel of a within tol of b's.
bool Near(uint32_t a, uint32_t b, int tol);

// What a run left: the exit status, the log (UTF-8), and the lines the script traced with the
// "e2e: " prefix, in order, the prefix cut off.
struct Play {
  int status = -1;
  std::string log;
  std::vector<std::string> traces;
  std::vector<std::string> errors;  // level-0 lines and sanitizer reports
};

// A 16-bit stereo WAV as the program writes it, as floats in -1..1.
struct Audio {
  uint32_t rate = 0;
  std::vector<float> left, right;
  // RMS of both channels over [from, to) seconds; -1 when out of range.
  double Rms(double from, double to) const;
  // Amplitude of the sine at hz in the mono mix over [from, to) seconds; -1 when out of range.
  double Level(double from, double to, double hz) const;
};

class GameFolder {
 public:
  explicit GameFolder(const std::string& tag);
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // Assembles the UTF-8 source into data/; false with the assembler's message in *err.
  bool Assemble(const std::string& source, std::string* err);
  // Writes bytes to a file under the game folder ("data/x.wav", "e2e.pac").
  void Put(const std::string& rel, const std::string& bytes) const;
  void Put(const std::string& rel, const std::vector<uint8_t>& bytes) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
  // Names of the files in a folder of the game, sorted.
  std::vector<std::string> List(const std::string& rel) const;

  // Plays `frames` frames with the input file text (empty: no player) and extra environment
  // ("NAME=value ..."); a debug run (VEL_DEBUG=1) printing traces (VEL_LOG=10), every
  // `shot_every`-th frame written as PNG, the sound written as a WAV.
  Play Run(int frames, const std::string& input, const std::string& env = "", int shot_every = 0);
  // The screenshot of frame n of the last run (empty when it was not written).
  Shot Frame(int n) const;
  Audio Sound() const;

  const std::string& game() const { return game_; }

 private:
  std::string root_, game_;
};

// "a: 1 b: 2" -> the number after `key` in the line, or `fallback`.
long NumberAfter(const std::string& line, const std::string& key, long fallback = -999999);
// The trace starting with prefix, or "" (the first one).
std::string TraceStarting(const Play& p, const std::string& prefix);
// Every level-0 line of the run contains one of the allowed substrings.
std::string UnexpectedErrors(const Play& p, const std::vector<std::string>& allowed);

// A 16-bit mono 48 kHz PCM WAV of a sine at `hz` with amplitude `level` (0..1), or constant
// when hz is 0.
std::vector<uint8_t> ToneWav(double seconds, double level, int hz);
// A solid ARGB picture as a 24-bit BMP (no alpha).
std::vector<uint8_t> SolidBmp(int w, int h, uint32_t rgb);

}  // namespace e2e
