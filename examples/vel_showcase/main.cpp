// vel_showcase: a gradient background, a card that turns, a panel that fades in and out.
// Ends after VEL_FRAMES frames (default 240) or when the window is closed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include <vel/vel.h>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Scene {
  VelHandle hRender, hBack, hCard, hPanel;
  uint32_t dwStart;
  uint32_t dwFrames;
};

void Fill(VelHandle sprite, uint32_t (*colour)(int x, int y, int w, int h)) {
  int w = 0, h = 0;
  uint32_t* px = VelSpriteLock(sprite, &w, &h);
  if (px == nullptr) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = colour(x, y, w, h);
  VelSpriteUnlock(sprite);
}

uint32_t Gradient(int x, int y, int w, int h) {
  uint32_t r = static_cast<uint32_t>(40 + 120 * x / w), g = static_cast<uint32_t>(30 + 60 * y / h), b = 140;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

uint32_t Card(int x, int y, int w, int h) {
  bool border = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
  bool check = ((x / 40) + (y / 40)) % 2 == 0;
  return border ? 0xFFFFFFFFu : (check ? 0xFFE8B040u : 0xFF305080u);
}

uint32_t Panel(int, int, int, int) { return 0xCC101018u; }

void Frame(void* block) {
  auto* s = static_cast<Scene*>(block);
  float t = static_cast<float>(VeltimeGetTime() - s->dwStart) / 1000.0f;
  VelSpriteSetRotateExFloat(s->hCard, 0.0f, 0.0f, t * 45.0f);
  VelSpriteSetScale(s->hCard, 1.0f + 0.2f * std::sin(t * 2.0f));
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
  VelSpriteSetPos(s->hCard, (kWidth - 320) / 2.0f, (kHeight - 320) / 2.0f - 60.0f, 0.0f);
  s->hPanel = VelSpriteCreate(s->hRender, kWidth - 80, 180, 100);
  Fill(s->hPanel, Panel);
  VelSpriteSetPos(s->hPanel, 40.0f, kHeight - 220.0f, 0.0f);
  for (VelHandle h : {s->hBack, s->hCard, s->hPanel}) VelSpriteViewCtrl(h, 1);
  s->dwStart = VeltimeGetTime();
  VelTaskChangeNext(Frame);
}

void Uninit(void* block) {
  auto* s = static_cast<Scene*>(block);
  for (VelHandle h : {s->hBack, s->hCard, s->hPanel}) VelSpriteRelease(s->hRender, h);
  VelRenderUninit(s->hRender);
}

int Start() {
  void* block = nullptr;
  return VelTaskCreate(Init, Uninit, sizeof(Scene), &block, 1, 0, "showcase") != 0;
}

}  // namespace

int main() {
  if (std::getenv("VEL_FRAMES") == nullptr) setenv("VEL_FRAMES", "240", 1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = kWidth;
  p.nScreenHeight = p.nWindowHeight = kHeight;
  p.lpStartFunc = Start;
  if (!VelInit(&p)) return 1;
  VelRun();
  VelUninit();
  return 0;
}
