// vel_showcase: a gradient background, a card that turns and sways, a panel that fades in and
// out, a looping chord and a click that follows the card from side to side.
// Ends after VEL_FRAMES frames (default 240) or when the window is closed.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <vel/vel.h>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

constexpr float kSway = 360.0f;  // pixels either side of the centre

// The memory block of the task, handed to Init, Frame and Uninit as a plain pointer.
struct Scene {
  VelHandle hRender, hBack, hCard, hPanel;
  VelHandle hLoop, hClick;
  uint32_t dwStart;
  uint32_t dwFrames;
  int nClicks;
};

// The sounds are made here and written as WAV files for VelSoundLoad.
std::string g_sound_dir;

// Appends the low n bytes of v, lowest first, as WAV requires: 0x1234 with n = 2 gives 34 12.
void Le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes 16-bit PCM at 48 kHz. Samples of several channels are interleaved in s, and values must
// stay within -1 to 1 to fit 16 bits.
std::string WriteWav(const char* name, const std::vector<float>& s, int channels) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, plus two per
  // sample.
  Le(b, static_cast<uint32_t>(36 + s.size() * 2), 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  // Format length 16, then PCM (1) and the channel count packed into one word, the sample rate and
  // the bytes per second, which is 192000 for stereo.
  for (uint32_t v : {16u, 1u | static_cast<uint32_t>(channels) << 16, 48000u, 48000u * 2 * channels})
    Le(b, v, 4);
  // Bytes per sample frame in the low half, bits per sample in the high half.
  Le(b, static_cast<uint32_t>(2 * channels) | 16u << 16, 4);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  Le(b, static_cast<uint32_t>(s.size() * 2), 4);
  for (float v : s) Le(b, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 32767.0f))), 2);
  std::string path = g_sound_dir + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  return path;
}

// Four seconds of a soft major chord that swells and fades within itself, so it loops cleanly.
std::vector<float> Chord() {
  const int n = 4 * 48000;
  std::vector<float> s(2 * n);
  for (int i = 0; i < n; ++i) {
    // The swell is 0 at both ends and 1 after two seconds. The tones do not complete whole cycles
    // in four seconds, so only this silence hides the seam of the loop.
    double t = i / 48000.0, swell = 0.5 - 0.5 * std::cos(2 * M_PI * t / 4.0);
    // C4 and G4 go to the left, E4 and C5 to the right. The peak is at most 0.12 * 1.7 = 0.204,
    // well inside the sample range.
    double l = std::sin(2 * M_PI * 261.63 * t) + 0.7 * std::sin(2 * M_PI * 392.0 * t);
    double r = std::sin(2 * M_PI * 329.63 * t) + 0.7 * std::sin(2 * M_PI * 523.25 * t);
    s[2 * i] = static_cast<float>(0.12 * swell * l);
    s[2 * i + 1] = static_cast<float>(0.12 * swell * r);
  }
  return s;
}

std::vector<float> Click() {
  // 1920 samples, or 40 ms. The decay below has a time constant of 8 ms, so the level has fallen
  // to e^-5, under one percent, where the sound is cut off.
  std::vector<float> s(48000 / 25);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = i / 48000.0;
    s[i] = static_cast<float>(0.6 * std::sin(2 * M_PI * 1800 * t) * std::exp(-t / 0.008));
  }
  return s;
}

// Calls colour for each pixel with the sprite's real size, so the painters need no fixed
// dimensions. A sprite that cannot be locked is left as it is.
void Fill(VelHandle sprite, uint32_t (*colour)(int x, int y, int w, int h)) {
  int w = 0, h = 0;
  uint32_t* px = VelSpriteLock(sprite, &w, &h);
  if (px == nullptr) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = colour(x, y, w, h);
  VelSpriteUnlock(sprite);
}

uint32_t Gradient(int x, int y, int w, int h) {
  // Multiplies before dividing, since x / w alone would be 0 in integers. Red runs from 40 to 159
  // across a width of 1280.
  uint32_t r = static_cast<uint32_t>(40 + 120 * x / w), g = static_cast<uint32_t>(30 + 60 * y / h), b = 140;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

uint32_t Card(int x, int y, int w, int h) {
  bool border = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
  // Squares of 40 pixels, eight along each side of the 320 pixel card; the border covers the outer
  // edge of the outermost ones.
  bool check = ((x / 40) + (y / 40)) % 2 == 0;
  return border ? 0xFFFFFFFFu : (check ? 0xFFE8B040u : 0xFF305080u);
}

uint32_t Panel(int, int, int, int) { return 0xCC101018u; }

void Frame(void* block) {
  auto* s = static_cast<Scene*>(block);
  // Everything below follows from the seconds since Init, not from a frame count, so a slow frame
  // does not slow the movement.
  float t = static_cast<float>(VeltimeGetTime() - s->dwStart) / 1000.0f;
  float sway = kSway * std::sin(t * 0.9f);
  VelSpriteSetPos(s->hCard, (kWidth - 320) / 2.0f + sway, (kHeight - 320) / 2.0f - 60.0f, 0.0f);
  VelSpriteSetRotateExFloat(s->hCard, 0.0f, 0.0f, t * 45.0f);
  // A click on every quarter turn, heard where the card is.
  int clicks = static_cast<int>(t * 45.0f / 90.0f);
  // At 45 degrees a second a quarter turn takes two seconds. Comparing with the stored count gives
  // one click per change, even if a long frame skips several turns.
  if (clicks != s->nClicks) {
    s->nClicks = clicks;
    // Scales the sway to -10000 to 10000: 180 pixels to the right gives 5000. Set before playing,
    // so the click starts in its place.
    VelSoundSetPanChannel(s->hClick, static_cast<int>(sway / kSway * 10000.0f));
    VelSoundPlay(s->hClick, 0);
  }
  VelSpriteSetScale(s->hCard, 1.0f + 0.2f * std::sin(t * 2.0f));
  // The sine moves this between 0 and 255, so it fits the top byte after the shift.
  uint32_t alpha = static_cast<uint32_t>(127.5f + 127.5f * std::sin(t * 1.5f));
  VelSpriteSetColor(s->hPanel, alpha << 24 | 0xFFFFFFu);
  ++s->dwFrames;
}

void Init(void* block) {
  auto* s = static_cast<Scene*>(block);
  s->hRender = VelRenderInit();
  VelRenderSetActive(s->hRender);
  s->hBack = VelSpriteCreate(s->hRender, kWidth, kHeight, 1000);
  Fill(s->hBack, Gradient);
  s->hCard = VelSpriteCreate(s->hRender, 320, 320, 500);
  Fill(s->hCard, Card);
  // The place Frame gives the card at zero sway, so it does not jump on the first frame.
  VelSpriteSetPos(s->hCard, (kWidth - 320) / 2.0f, (kHeight - 320) / 2.0f - 60.0f, 0.0f);
  s->hPanel = VelSpriteCreate(s->hRender, kWidth - 80, 180, 100);
  Fill(s->hPanel, Panel);
  VelSpriteSetPos(s->hPanel, 40.0f, kHeight - 220.0f, 0.0f);
  for (VelHandle h : {s->hBack, s->hCard, s->hPanel}) VelSpriteViewCtrl(h, 1);
  s->hLoop = VelSoundLoad(WriteWav("loop.wav", Chord(), 2).c_str(), 3, nullptr);
  s->hClick = VelSoundLoad(WriteWav("click.wav", Click(), 1).c_str(), 5, nullptr);
  VelSoundPlayFade(s->hLoop, 1, 500);
  // Taken after the sounds are computed and written, so that work does not eat into the animation.
  s->dwStart = VeltimeGetTime();
  VelTaskChangeNext(Frame);
}

void Uninit(void* block) {
  auto* s = static_cast<Scene*>(block);
  // The sprites were created on this render, so they go before it.
  for (VelHandle h : {s->hBack, s->hCard, s->hPanel}) VelSpriteRelease(s->hRender, h);
  VelRenderUninit(s->hRender);
  VelSoundRelease(s->hLoop);
  VelSoundRelease(s->hClick);
}

int Start() {
  void* block = nullptr;
  return VelTaskCreate(Init, Uninit, sizeof(Scene), &block, 1, 0, "showcase") != 0;
}

}  // namespace

int main() {
  // A value given by the user wins; the default must be in place before VelInit.
  if (std::getenv("VEL_FRAMES") == nullptr) setenv("VEL_FRAMES", "240", 1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = kWidth;
  p.nScreenHeight = p.nWindowHeight = kHeight;
  p.lpStartFunc = Start;
  const char* tmp = std::getenv("TMPDIR");
  // The process id keeps two runs at the same time from sharing files. Init writes here, so the
  // folder must exist before the task starts.
  g_sound_dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vel_showcase_" + std::to_string(getpid());
  mkdir(g_sound_dir.c_str(), 0700);
  if (!VelInit(&p)) return 1;
  VelRun();
  VelUninit();
  // rmdir only removes an empty folder, so the files go first.
  for (const char* name : {"loop.wav", "click.wav"}) std::remove((g_sound_dir + "/" + name).c_str());
  rmdir(g_sound_dir.c_str());
  return 0;
}
