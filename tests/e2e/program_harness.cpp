/*
 * Builds a throwaway game directory, plays the real executable in it through the shell, and turns
 * what the run leaves on disk into values a test can compare. The GameFolder constructor lays out
 * the tree, Assemble and Put fill it, and Run blocks until the process ends; Frame and Sound then
 * decode the files it wrote. The free functions at the end pick values out of a finished run and
 * build input media in memory. A missing screenshot, recording or read-back file comes back as an
 * empty result, not as a failure, so callers check for that.
 */
#include "tests/e2e/program_harness.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"
#include "tests/support/wav_fixture.h"
#include "tools/sasm/sasm.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using sorvane_test::PutLe;

}  // namespace

// The box is clamped to the picture, so an empty shot counts 0. At() drops alpha, so rgb must have
// a zero top byte or every pixel would differ.
int Shot::CountNot(int x0, int y0, int x1, int y1, uint32_t rgb) const {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) n += At(x, y) != rgb;
  return n;
}

// Alpha is ignored. The casts to int keep the difference signed: 0x20 against 0x28 gives -8, which
// passes with tol 8 and fails with tol 7.
bool Near(uint32_t a, uint32_t b, int tol) {
  for (int sh = 0; sh < 24; sh += 8)
    if (std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)) > tol) return false;
  return true;
}

int Shot::CountNear(int x0, int y0, int x1, int y1, uint32_t rgb, int tol) const {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(w, x1); ++x) n += Near(At(x, y), rgb, tol);
  return n;
}

double Audio::Level(double from, double to, double hz) const {
  // Seconds become sample indices, so `from` must not be negative. A window running past the end
  // is shortened to the samples there are; only one with nothing left gives -1.
  const size_t a = static_cast<size_t>(from * rate), b = std::min(left.size(), static_cast<size_t>(to * rate));
  if (rate == 0 || a >= b) return -1;
  // Goertzel on the sum of both channels: the amplitude of the one frequency.
  const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    const double s0 = 0.5 * (left[i] + right[i]) + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Squared magnitude of the signal at hz. Rounding can push it slightly below zero, hence the
  // clamp before the square root.
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  // A sine of amplitude A over N samples has magnitude A*N/2. For 0.4 over 960 samples that is
  // 192, and 2 * 192 / 960 gives 0.4 back.
  return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(b - a);
}

double Audio::Rms(double from, double to) const {
  const size_t a = static_cast<size_t>(from * rate), b = std::min(left.size(), static_cast<size_t>(to * rate));
  if (rate == 0 || a >= b) return -1;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += left[i] * left[i] + right[i] * right[i];
  // Each index added two squares, one per channel, so the mean divides by twice the window length.
  return std::sqrt(sum / static_cast<double>(2 * (b - a)));
}

GameFolder::GameFolder(const std::string& tag) {
  root_ = sorvane_test::MakeTempDir(tag);
  game_ = root_ + "/game";
  const std::string build = SORVANE_BUILD_DIR;
  fs::create_directories(game_ + "/data");
  // Run passes this folder as XDG_RUNTIME_DIR, which is expected to be open to its owner only.
  fs::create_directories(root_ + "/run");
  ::chmod((root_ + "/run").c_str(), 0700);
  fs::copy_file(build + "/sorvane", game_ + "/sorvane");
  fs::copy(build + "/dll", game_ + "/dll", fs::copy_options::recursive);
  Put("sorvane.ver", std::string("CompanyName=sorvane/e2e\nProductName=sorvane-e2e\nOriginalFilename=sorvane\n"
                                 "Comments=\n"));
}

// E2E_KEEP set to anything, even nothing, leaves the folder for inspection. The error_code
// overload keeps a failed removal from throwing out of the destructor.
GameFolder::~GameFolder() {
  std::error_code ec;
  if (std::getenv("E2E_KEEP") == nullptr) fs::remove_all(root_, ec);
}

bool GameFolder::Assemble(const std::string& source, std::string* err) {
  return sasm::Assemble(source, game_ + "/data", err);
}

void GameFolder::Put(const std::string& rel, const std::string& bytes) const {
  const fs::path p = game_ + "/" + rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void GameFolder::Put(const std::string& rel, const std::vector<uint8_t>& bytes) const {
  Put(rel, std::string(bytes.begin(), bytes.end()));
}

std::string GameFolder::Read(const std::string& rel) const { return ReadAll(game_ + "/" + rel); }

bool GameFolder::Exists(const std::string& rel) const { return fs::exists(game_ + "/" + rel); }

// A folder that can't be opened gives an empty list through ec instead of an exception. Directory
// order is unspecified, hence the sort.
std::vector<std::string> GameFolder::List(const std::string& rel) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(game_ + "/" + rel, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Play GameFolder::Run(int frames, const std::string& input, const std::string& env, int shot_every) {
  // Old screenshots go first, so Frame can't return one from an earlier run. The game folder
  // itself stays, which lets a second Run load the first one's saves.
  fs::remove_all(root_ + "/shots");
  fs::create_directories(root_ + "/shots");
  std::ofstream(root_ + "/input.txt") << input;
  std::string cmd = "cd '" + game_ + "' && env HOME='" + root_ + "/home' XDG_CONFIG_HOME='" + root_ +
                    "/cfg' XDG_DATA_HOME='" + root_ + "/share' XDG_RUNTIME_DIR='" + root_ +
                    "/run' VEL_HEADLESS=1 VEL_DEBUG=1 VEL_LOG=10 VEL_BOX_ANSWER=yes VEL_FRAMES=" +
                    std::to_string(frames) + " VEL_AUDIO_WAV='" + root_ + "/audio.wav'";
  if (!input.empty()) cmd += " VEL_INPUT='" + root_ + "/input.txt'";
  if (shot_every > 0) cmd += " VEL_SHOTS='" + root_ + "/shots' VEL_SHOT_EVERY=" + std::to_string(shot_every);
  // env goes in unquoted after the fixed variables, so the shell splits it at spaces and a
  // repeated name overrides the earlier value.
  cmd += " " + env + " ./sorvane 2>'" + root_ + "/log.txt' </dev/null";
  const int status = std::system(cmd.c_str());
  Play p;
  // A program killed by a signal may show as -1 or as the shell's 128 plus the signal number,
  // nonzero either way.
  p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  p.log = ReadAll(root_ + "/log.txt");
  std::istringstream lines(p.log);
  for (std::string l; std::getline(lines, l);) {
    // The prefix is 14 characters long, so "[vel 10] e2e: work 42" is kept as "work 42".
    if (l.rfind("[vel 10] e2e: ", 0) == 0) p.traces.push_back(l.substr(14));
    if (l.rfind("[vel  0] ", 0) == 0) p.errors.push_back(l.substr(9));
    // A sanitizer build's reports count as errors too (UBSan goes on after its line).
    if (l.find("runtime error:") != std::string::npos || l.find("Sanitizer") != std::string::npos)
      p.errors.push_back(l);
  }
  return p;
}

Shot GameFolder::Frame(int n) const {
  char name[64];
  std::snprintf(name, sizeof name, "/shots/frame_%06d.png", n);
  const std::string bytes = ReadAll(root_ + name);
  Shot s;
  uint32_t* px = nullptr;
  if (bytes.empty() || VelImageDecode(bytes.data(), bytes.size(), VEL_IMAGE_ANY, &s.w, &s.h, &px) != 1) return s;
  s.px.assign(px, px + static_cast<size_t>(s.w) * s.h);
  std::free(px);
  return s;
}

Audio GameFolder::Sound() const {
  const std::string b = ReadAll(root_ + "/audio.wav");
  Audio a;
  // Returning here leaves rate at 0, which makes Rms and Level answer -1.
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return a;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    uint32_t size = 0;
    std::memcpy(&size, b.data() + pos + 4, 4);
    const std::string id = b.substr(pos, 4);
    // Offsets count from the chunk's 8-byte header, so 24 covers it and the 16 format bytes. A
    // data chunk met before this one is skipped, as channels is still 0.
    if (id == "fmt " && size >= 16 && pos + 24 <= b.size()) {
      std::memcpy(&channels, b.data() + pos + 10, 2);
      std::memcpy(&rate, b.data() + pos + 12, 4);
      std::memcpy(&bits, b.data() + pos + 22, 2);
    } else if (id == "data" && channels == 2 && bits == 16) {
      // The declared size is limited to the bytes present. A frame is 4 bytes, two 16-bit samples,
      // and a partial last frame is dropped.
      const size_t n = std::min<size_t>(size, b.size() - pos - 8) / 4;
      a.rate = rate;
      a.left.resize(n);
      a.right.resize(n);
      for (size_t i = 0; i < n; ++i) {
        int16_t l, r;
        std::memcpy(&l, b.data() + pos + 8 + 4 * i, 2);
        std::memcpy(&r, b.data() + pos + 10 + 4 * i, 2);
        a.left[i] = l / 32768.0f;
        a.right[i] = r / 32768.0f;
      }
      return a;
    }
    // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    pos += 8 + size + (size & 1);
  }
  return a;
}

// Uses the first occurrence of key; strtol skips blanks after it, and text without digits there
// gives the fallback.
long NumberAfter(const std::string& line, const std::string& key, long fallback) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return fallback;
  const char* s = line.c_str() + at + key.size();
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  return end == s ? fallback : v;
}

std::string TraceStarting(const Play& p, const std::string& prefix) {
  for (const std::string& t : p.traces)
    if (t.rfind(prefix, 0) == 0) return t;
  return "";
}

// Returns the lines that match nothing in `allowed`, so comparing with "" prints the offenders
// when a test fails.
std::string UnexpectedErrors(const Play& p, const std::vector<std::string>& allowed) {
  std::string out;
  for (const std::string& e : p.errors) {
    bool ok = false;
    for (const std::string& a : allowed) ok = ok || e.find(a) != std::string::npos;
    if (!ok) out += e + "\n";
  }
  return out;
}

std::vector<uint8_t> ToneWav(double seconds, double level, int hz) {
  const uint32_t frames = static_cast<uint32_t>(seconds * 48000);
  std::vector<uint8_t> b = sorvane_test::MonoWavHeader(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = hz > 0 ? level * std::sin(2 * M_PI * hz * i / 48000.0) : level;
    // level must stay within 1 for the sample to fit 16 bits: a peak of 0.4 becomes 13107. The
    // cast to unsigned keeps a negative sample's bit pattern.
    PutLe(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
  }
  return b;
}

std::vector<uint8_t> SolidBmp(int w, int h, uint32_t rgb) {
  // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
  const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  std::vector<uint8_t> b = {'B', 'M'};
  PutLe(b, 54 + row * h, 4);
  PutLe(b, 0, 4);
  PutLe(b, 54, 4);
  PutLe(b, 40, 4);
  PutLe(b, static_cast<uint32_t>(w), 4);
  PutLe(b, static_cast<uint32_t>(h), 4);  // bottom-up
  PutLe(b, 1, 2);
  PutLe(b, 24, 2);
  PutLe(b, 0, 4);
  PutLe(b, row * h, 4);
  PutLe(b, 2835, 4);
  PutLe(b, 2835, 4);
  PutLe(b, 0, 4);
  PutLe(b, 0, 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Pixels are stored blue, green, red, so the low byte goes first.
      b.push_back(static_cast<uint8_t>(rgb));
      b.push_back(static_cast<uint8_t>(rgb >> 8));
      b.push_back(static_cast<uint8_t>(rgb >> 16));
    }
    for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

}  // namespace e2e
