// VEL's random source: one seedable generator (xoshiro128**) shared by every caller.
#include <chrono>
#include <mutex>

#include <vel/sprite.h>

namespace {

// Draws 32-bit numbers from one global state, which this mutex guards for seeding and drawing
// alike. The functions named Locked expect the caller to hold it and must not lock it again, since
// std::mutex is not recursive. If no seed was given, the first draw takes one from the steady
// clock.
std::mutex g_random_mutex;
uint32_t g_state[4];
bool g_seeded = false;

uint32_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}

void SeedLocked(uint64_t seed) {
  for (uint32_t& s : g_state) s = SplitMix(seed);
  // An all-zero state would stay zero forever and yield only zeros.
  if ((g_state[0] | g_state[1] | g_state[2] | g_state[3]) == 0) g_state[0] = 1;
  g_seeded = true;
}

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint32_t NextLocked() {
  if (!g_seeded) SeedLocked(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  uint32_t* s = g_state;
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

}  // namespace

VEL_API void VelRandomSeed(uint32_t seed) {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  SeedLocked(seed);
}

VEL_API uint32_t VelRandom() {
  std::lock_guard<std::mutex> lock(g_random_mutex);
  return NextLocked();
}

// Dropping the low bit keeps the result non-negative: 0xFFFFFFFF becomes 0x7FFFFFFF.
VEL_API int VelRandomEx() { return static_cast<int>(VelRandom() >> 1); }
