// The beep: a short tone mixed after the game's sounds, apart from their volumes.
#include <atomic>
#include <algorithm>
#include <cmath>

#include <vel/vel.h>
#include "vel/sound/sound_internal.h"
#include "vel/ui/text_field.h"

namespace vel {
namespace {

constexpr double kHz = 880.0;
constexpr int kMs = 70;
constexpr float kGain = 0.2512f;  // -12 dB

std::atomic<uint32_t> g_beeps{0};
std::atomic<bool> g_pending{false};
// The mixer's own (it mixes under its lock).
int g_left = 0, g_total = 0;
uint64_t g_phase = 0;

}  // namespace

void BeepMix(float* out, int n) {
  const int rate = MixRate();
  if (rate <= 0) return;
  if (g_pending.exchange(false, std::memory_order_acq_rel)) {
    g_total = g_left = rate * kMs / 1000;
    g_phase = 0;
  }
  const int ramp = std::max(1, rate / 500);  // 2 ms in and out, so it does not click
  for (int i = 0; i < n && g_left > 0; ++i, --g_left, ++g_phase) {
    const int done = g_total - g_left;
    const float env = std::min(1.0f, std::min(static_cast<float>(done + 1), static_cast<float>(g_left)) / ramp);
    const float v = kGain * env * static_cast<float>(std::sin(2.0 * M_PI * kHz * static_cast<double>(g_phase) / rate));
    out[2 * i] += v;
    out[2 * i + 1] += v;
  }
}

namespace ui {
uint32_t BeepCount() { return g_beeps.load(std::memory_order_relaxed); }
}  // namespace ui

}  // namespace vel

VEL_API void VelBeep() {
  vel::g_beeps.fetch_add(1, std::memory_order_relaxed);
  vel::g_pending.store(true, std::memory_order_release);
}
