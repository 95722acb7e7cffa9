// Easing curves. Every step is single precision; the library functions are the double ones,
// rounded back to float. Built with -ffp-contract=off and without fast-math: log10(0) must be
// -inf (it ends the accelerating curve and starts the decelerating one), and no fused
// multiply-add may change a result between machines.
#include "graphics/ease.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159274f;
// Sets how far the Back curves overshoot: BackIn dips to about -0.1 near x = 0.42, and BackOut
// rises to about 1.1 near x = 0.58.
constexpr float kC1 = 1.70158f;
constexpr float kC2 = 2.5949094f;   // c1 * 1.525
constexpr float kC3 = 2.70158f;     // c1 + 1
constexpr float kC4 = 2.0943952f;   // 2 pi / 3
constexpr float kC5 = 1.3962634f;   // 2 pi / 4.5
// This is 2.75 squared, so the first arc of BounceOut reaches 1.0 just at its bound 0.36363637,
// which is 1 / 2.75.
constexpr float kBounceN = 7.5625f;

float Sin(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }
float Cos(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }
float Log10(float v) { return static_cast<float>(std::log10(static_cast<double>(v))); }
float Sqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
float Pow(float b, float e) {
  return static_cast<float>(std::pow(static_cast<double>(b), static_cast<double>(e)));
}
// Only the upper side is clamped; a NaN passes through.
float AtMostOne(float v) { return v > 1.0f ? 1.0f : v; }

// d = 0 counts as the end of the time.
float Progress(uint32_t t, uint32_t d) {
  // A t past d gives more than 1, which the callers have to clamp or rule out.
  return d == 0 ? 1.0f : static_cast<float>(t) / static_cast<float>(d);
}

float LinearIn(float x) { return x; }
// Equal to x apart from rounding, as is LinearInOut, which for 0.75 takes 1 - 0.5 * 0.5 = 0.75.
float LinearOut(float x) { return 1.0f - (1.0f - x); }
float LinearInOut(float x) { return x < 0.5f ? 2.0f * x * 0.5f : 1.0f - (2.0f - 2.0f * x) * 0.5f; }

// x covers a quarter turn and the curve starts flat: at 0.5 it has reached only 0.293, where
// SineOut is already at 0.707.
float SineIn(float x) { return 1.0f - Cos(x * kPi * 0.5f); }
float SineOut(float x) { return Sin(x * kPi * 0.5f); }
// The cosine falls from 1 to -1 over half a turn; subtracting 1 and scaling by -0.5 turns that
// into a rise from 0 to 1.
float SineInOut(float x) { return (Cos(x * kPi) - 1.0f) * -0.5f; }

// N is the exponent, 2 to 5 in the table. For N = 3, x = 0.5 gives 0.125 here and 0.875 in
// PowerOut, which is the same curve turned round.
template <int N>
float PowerIn(float x) {
  return Pow(x, N);
}
template <int N>
float PowerOut(float x) {
  return 1.0f - Pow(1.0f - x, N);
}
// k = 2^(N-1): 2, 4, 8, 16.
template <int N>
float PowerInOut(float x) {
  // This factor makes the halves meet at x = 0.5: for N = 3 it is 4, and 4 * 0.125 = 0.5, the same
  // as 1 - 1 * 0.5 from the other side.
  constexpr float k = static_cast<float>(1 << (N - 1));
  return x < 0.5f ? k * Pow(x, N) : 1.0f - Pow(2.0f - 2.0f * x, N) * 0.5f;
}

// The power never reaches 0: at x = 0 it is 2^-10, about 0.001, so the start is returned outright.
// ExpoOut does the same for its end at x = 1.
float ExpoIn(float x) { return x == 0.0f ? 0.0f : Pow(2.0f, 10.0f * x - 10.0f); }
float ExpoOut(float x) { return x == 1.0f ? 1.0f : 1.0f - Pow(2.0f, -10.0f * x); }
float ExpoInOut(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  // At x = 0.5 both exponents are 0 and both halves give 0.5, so the curve has no jump there.
  return x < 0.5f ? Pow(2.0f, 20.0f * x - 10.0f) * 0.5f
                  : (2.0f - Pow(2.0f, 10.0f - 20.0f * x)) * 0.5f;
}

// A quarter circle: x = 0.6 gives 1 - sqrt(1 - 0.36) = 0.2. x must stay within 0 to 1, because
// beyond 1 the root is taken of a negative number and the result is NaN.
float CircIn(float x) { return 1.0f - Sqrt(1.0f - Pow(x, 2)); }
float CircOut(float x) { return Sqrt(1.0f - Pow(x - 1.0f, 2)); }
float CircInOut(float x) {
  // Each half is a quarter circle at half size: x = 0.3 gives (1 - 0.8) * 0.5 = 0.1.
  return x < 0.5f ? (1.0f - Sqrt(1.0f - Pow(2.0f * x, 2))) * 0.5f
                  : (Sqrt(1.0f - Pow(2.0f - 2.0f * x, 2)) + 1.0f) * 0.5f;
}

float BackIn(float x) { return kC3 * Pow(x, 3) - kC1 * Pow(x, 2); }
// x - 1 is negative, so the cubic term pulls down while the square pushes up: x = 0 gives 1 -
// 2.70158 + 1.70158 = 0.
float BackOut(float x) { return 1.0f + kC3 * Pow(x - 1.0f, 3) + kC1 * Pow(x - 1.0f, 2); }
float BackInOut(float x) {
  // Dips to about -0.1 at x = 0.25. At x = 0.5 the second half takes over with y = -1 and (-1 + 2)
  // * 0.5 = 0.5.
  if (x < 0.5f) return Pow(2.0f * x, 2) * ((kC2 + 1.0f) * (2.0f * x) - kC2) * 0.5f;
  const float y = 2.0f * x - 2.0f;
  return (Pow(y, 2) * ((kC2 + 1.0f) * y + kC2) + 2.0f) * 0.5f;
}

float ElasticIn(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  // The sine swings with a period of 0.3 in x while the power raises its height from 2^-10 to 1.
  // At x = 0 the formula would give about -0.0005, hence the exact ends above.
  return -(Pow(2.0f, 10.0f * x - 10.0f) * Sin((10.0f * x - 10.75f) * kC4));
}
float ElasticOut(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  // The swing dies away around 1.0; at x = 1 the formula would still be at about 1.0005, which the
  // test above replaces with 1.
  return Pow(2.0f, -10.0f * x) * Sin((10.0f * x - 0.75f) * kC4) + 1.0f;
}
float ElasticInOut(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  // The phase makes this sine -1 at x = 0.5, so the first half arrives at 0.5 and the second one
  // starts there.
  const float s = Sin((20.0f * x - 11.125f) * kC5);
  return x < 0.5f ? Pow(2.0f, 20.0f * x - 10.0f) * s * -0.5f
                  : Pow(2.0f, 10.0f - 20.0f * x) * s * 0.5f + 1.0f;
}

// Four arcs of the same steepness whose lowest values are 0, 0.75, 0.9375 and 0.984375. The bounds
// must be tested in rising order, as each test relies on the earlier ones having failed. At x = 1
// the last arc gives 0.015625 + 0.984375 = 1.0.
float BounceOut(float x) {
  if (x < 0.36363637f) return kBounceN * Pow(x, 2);
  if (x < 0.72727275f) return kBounceN * Pow(x - 0.54545456f, 2) + 0.75f;
  // The third bound is compared in double: a float x just under it stays on the third arc.
  if (static_cast<double>(x) < 0.9090909090909091) return kBounceN * Pow(x - 0.8181818f, 2) + 0.9375f;
  return kBounceN * Pow(x - 0.95454544f, 2) + 0.984375f;
}
// BounceOut turned round in both directions, so the small bounces come first and x = 0 gives 1 - 1
// = 0.
float BounceIn(float x) { return 1.0f - BounceOut(1.0f - x); }
float BounceInOut(float x) {
  // Each half is a whole bounce curve at half size: x = 0.25 gives (1 - 0.765625) * 0.5, about
  // 0.117.
  return x < 0.5f ? (1.0f - BounceOut(1.0f - 2.0f * x)) * 0.5f
                  : (BounceOut(2.0f * x - 1.0f) + 1.0f) * 0.5f;
}

// Index = type - kEaseTableFirst.
float (*const EasingTable[])(float) = {
    LinearIn,      LinearOut,      LinearInOut,       //
    SineIn,        SineOut,        SineInOut,         //
    PowerIn<2>,    PowerOut<2>,    PowerInOut<2>,     //
    PowerIn<3>,    PowerOut<3>,    PowerInOut<3>,     //
    PowerIn<4>,    PowerOut<4>,    PowerInOut<4>,     //
    PowerIn<5>,    PowerOut<5>,    PowerInOut<5>,     //
    ExpoIn,        ExpoOut,        ExpoInOut,         //
    CircIn,        CircOut,        CircInOut,         //
    BackIn,        BackOut,        BackInOut,         //
    ElasticIn,     ElasticOut,     ElasticInOut,      //
    BounceIn,      BounceOut,      BounceInOut,       //
};
// Stops the build when the range of types and the table differ in length. It compares the counts
// alone, so the order of the entries has to be kept in step with the type values by hand.
static_assert(sizeof EasingTable / sizeof EasingTable[0] == kEaseTableLast - kEaseTableFirst + 1);

}  // namespace

// Past the end of the time the result stays at 1.
float EaseLinear(uint32_t t, uint32_t d) { return AtMostOne(Progress(t, d)); }

// Starts slowly and rushes at the end: at half time log10(0.5) = -0.301 gives 0.166, and 1.0 is
// reached once about 0.015 of the time is left. t must not exceed d, or the wrapped difference
// makes the logarithm positive and the result negative.
float EaseAccele(uint32_t t, uint32_t d) {
  // d - t wraps like the clock; v = 0 (the end) gives +inf before the clamp, so 1.0.
  const float v = d == 0 ? 0.0f : static_cast<float>(d - t) / static_cast<float>(d);
  return AtMostOne(Log10(v) * 55.0f * -0.01f);
}

// Rushes at the start: at half time it is at 1 - 0.241 = 0.759, though it stays at 0 until about
// 0.056 of the time has passed. The clamp is on the inner term, so a t past d would give more than
// 1; Elapsed in anime_ops.cpp caps t for the .ani moves.
float EaseDecele(uint32_t t, uint32_t d) {
  // u = 0 gives +inf before the clamp, so 0.
  return 1.0f - AtMostOne(Log10(Progress(t, d)) * 80.0f * -0.01f);
}

float EaseSineDecele(uint32_t t, uint32_t d) {
  // 128 * 0.00390625 is one half, so the time covers a quarter turn of the sine: half time gives
  // sin(pi / 4), about 0.707.
  return AtMostOne(Sin(Progress(t, d) * 128.0f * 0.00390625f * kPi));
}

float EaseQuadDecele(uint32_t t, uint32_t d) {
  const float u = Progress(t, d);
  // A parabola with its top at u = 1: half time gives 1.5 * 0.5 = 0.75. Beyond u = 1 it falls
  // again, so t should not pass d.
  return AtMostOne((2.0f - u) * u);
}

float EaseValue(uint32_t type, uint32_t t, uint32_t d) {
  // These four handle d = 0 in their own functions, each ending at 1.0, so they may return before
  // the test of d below.
  switch (type) {
    case kEaseLinear: return EaseLinear(t, d);
    case kEaseAccele: return EaseAccele(t, d);
    case kEaseDecele: return EaseDecele(t, d);
    case kEaseSineDecele: return EaseSineDecele(t, d);
    default: break;
  }
  // An unknown type counts as finished, like a time of 0, and so never becomes an index outside
  // the table.
  if (type < kEaseTableFirst || type > kEaseTableLast || d == 0) return 1.0f;
  // There is no clamp here, as the Back and Elastic curves must be free to pass 1.0. The caller
  // therefore has to keep t at or below d.
  return EasingTable[type - kEaseTableFirst](static_cast<float>(t) / static_cast<float>(d));
}

// Generated by tests/graphics_ease/sine_table.py, which also checks it (--check).
const float SineTable[512] = {
    0.000000f, 0.012272f, 0.024541f, 0.036807f, 0.049068f, 0.061321f, 0.073565f, 0.085797f,
    0.098017f, 0.110222f, 0.122411f, 0.134581f, 0.146730f, 0.158858f, 0.170962f, 0.183040f,
    0.195090f, 0.207111f, 0.219101f, 0.231058f, 0.242980f, 0.254866f, 0.266713f, 0.278520f,
    0.290285f, 0.302006f, 0.313682f, 0.325310f, 0.336890f, 0.348419f, 0.359895f, 0.371317f,
    0.382683f, 0.393992f, 0.405241f, 0.416429f, 0.427555f, 0.438616f, 0.449611f, 0.460539f,
    0.471397f, 0.482184f, 0.492898f, 0.503538f, 0.514103f, 0.524590f, 0.534998f, 0.545325f,
    0.555570f, 0.565732f, 0.575808f, 0.585798f, 0.595699f, 0.605511f, 0.615231f, 0.624859f,
    0.634393f, 0.643831f, 0.653173f, 0.662416f, 0.671559f, 0.680601f, 0.689540f, 0.698376f,
    0.707107f, 0.715731f, 0.724247f, 0.732654f, 0.740951f, 0.749136f, 0.757209f, 0.765167f,
    0.773010f, 0.780737f, 0.788346f, 0.795837f, 0.803207f, 0.810457f, 0.817585f, 0.824589f,
    0.831469f, 0.838225f, 0.844853f, 0.851355f, 0.857728f, 0.863973f, 0.870087f, 0.876070f,
    0.881921f, 0.887640f, 0.893224f, 0.898674f, 0.903989f, 0.909168f, 0.914210f, 0.919114f,
    0.923879f, 0.928506f, 0.932993f, 0.937339f, 0.941544f, 0.945607f, 0.949528f, 0.953306f,
    0.956940f, 0.960430f, 0.963776f, 0.966976f, 0.970031f, 0.972940f, 0.975702f, 0.978317f,
    0.980785f, 0.983105f, 0.985278f, 0.987301f, 0.989176f, 0.990903f, 0.992479f, 0.993907f,
    0.995185f, 0.996313f, 0.997290f, 0.998118f, 0.998795f, 0.999322f, 0.999699f, 0.999925f,
    1.000000f, 0.999925f, 0.999699f, 0.999322f, 0.998795f, 0.998118f, 0.997290f, 0.996313f,
    0.995185f, 0.993907f, 0.992480f, 0.990903f, 0.989177f, 0.987301f, 0.985278f, 0.983106f,
    0.980785f, 0.978317f, 0.975702f, 0.972940f, 0.970031f, 0.966977f, 0.963776f, 0.960431f,
    0.956940f, 0.953306f, 0.949528f, 0.945607f, 0.941544f, 0.937339f, 0.932993f, 0.928506f,
    0.923880f, 0.919114f, 0.914210f, 0.909168f, 0.903989f, 0.898675f, 0.893224f, 0.887640f,
    0.881921f, 0.876070f, 0.870087f, 0.863973f, 0.857729f, 0.851355f, 0.844854f, 0.838225f,
    0.831470f, 0.824590f, 0.817585f, 0.810457f, 0.803208f, 0.795837f, 0.788347f, 0.780738f,
    0.773011f, 0.765168f, 0.757209f, 0.749137f, 0.740951f, 0.732655f, 0.724247f, 0.715731f,
    0.707107f, 0.698377f, 0.689541f, 0.680601f, 0.671559f, 0.662416f, 0.653173f, 0.643832f,
    0.634394f, 0.624860f, 0.615232f, 0.605511f, 0.595700f, 0.585798f, 0.575809f, 0.565732f,
    0.555571f, 0.545325f, 0.534998f, 0.524590f, 0.514103f, 0.503539f, 0.492899f, 0.482184f,
    0.471397f, 0.460539f, 0.449612f, 0.438617f, 0.427556f, 0.416430f, 0.405242f, 0.393993f,
    0.382684f, 0.371318f, 0.359896f, 0.348419f, 0.336890f, 0.325311f, 0.313682f, 0.302007f,
    0.290285f, 0.278520f, 0.266713f, 0.254866f, 0.242981f, 0.231059f, 0.219102f, 0.207112f,
    0.195091f, 0.183040f, 0.170962f, 0.158859f, 0.146731f, 0.134581f, 0.122411f, 0.110223f,
    0.098018f, 0.085798f, 0.073565f, 0.061321f, 0.049068f, 0.036808f, 0.024542f, 0.012272f,
    0.000001f, -0.012271f, -0.024541f, -0.036807f, -0.049067f, -0.061320f, -0.073564f, -0.085797f,
    -0.098016f, -0.110222f, -0.122410f, -0.134580f, -0.146730f, -0.158857f, -0.170961f, -0.183039f,
    -0.195090f, -0.207111f, -0.219101f, -0.231057f, -0.242979f, -0.254865f, -0.266712f, -0.278519f,
    -0.290284f, -0.302005f, -0.313681f, -0.325310f, -0.336889f, -0.348418f, -0.359894f, -0.371317f,
    -0.382683f, -0.393991f, -0.405241f, -0.416429f, -0.427554f, -0.438616f, -0.449611f, -0.460538f,
    -0.471396f, -0.482183f, -0.492898f, -0.503538f, -0.514102f, -0.524589f, -0.534997f, -0.545324f,
    -0.555570f, -0.565731f, -0.575808f, -0.585797f, -0.595699f, -0.605510f, -0.615231f, -0.624859f,
    -0.634393f, -0.643831f, -0.653172f, -0.662415f, -0.671558f, -0.680600f, -0.689540f, -0.698376f,
    -0.707106f, -0.715730f, -0.724247f, -0.732654f, -0.740951f, -0.749136f, -0.757208f, -0.765167f,
    -0.773010f, -0.780737f, -0.788346f, -0.795836f, -0.803207f, -0.810457f, -0.817584f, -0.824589f,
    -0.831469f, -0.838224f, -0.844853f, -0.851355f, -0.857728f, -0.863972f, -0.870087f, -0.876070f,
    -0.881921f, -0.887639f, -0.893224f, -0.898674f, -0.903989f, -0.909168f, -0.914209f, -0.919113f,
    -0.923879f, -0.928506f, -0.932992f, -0.937339f, -0.941544f, -0.945607f, -0.949528f, -0.953306f,
    -0.956940f, -0.960430f, -0.963776f, -0.966976f, -0.970031f, -0.972940f, -0.975702f, -0.978317f,
    -0.980785f, -0.983105f, -0.985277f, -0.987301f, -0.989176f, -0.990903f, -0.992479f, -0.993907f,
    -0.995185f, -0.996313f, -0.997290f, -0.998118f, -0.998795f, -0.999322f, -0.999699f, -0.999925f,
    -1.000000f, -0.999925f, -0.999699f, -0.999322f, -0.998796f, -0.998118f, -0.997291f, -0.996313f,
    -0.995185f, -0.993907f, -0.992480f, -0.990903f, -0.989177f, -0.987302f, -0.985278f, -0.983106f,
    -0.980785f, -0.978318f, -0.975702f, -0.972940f, -0.970032f, -0.966977f, -0.963776f, -0.960431f,
    -0.956941f, -0.953306f, -0.949529f, -0.945608f, -0.941544f, -0.937339f, -0.932993f, -0.928506f,
    -0.923880f, -0.919114f, -0.914210f, -0.909168f, -0.903990f, -0.898675f, -0.893225f, -0.887640f,
    -0.881922f, -0.876071f, -0.870088f, -0.863973f, -0.857729f, -0.851356f, -0.844854f, -0.838225f,
    -0.831470f, -0.824590f, -0.817585f, -0.810458f, -0.803208f, -0.795838f, -0.788347f, -0.780738f,
    -0.773011f, -0.765168f, -0.757210f, -0.749137f, -0.740952f, -0.732655f, -0.724248f, -0.715732f,
    -0.707108f, -0.698377f, -0.689541f, -0.680602f, -0.671560f, -0.662417f, -0.653174f, -0.643832f,
    -0.634394f, -0.624860f, -0.615233f, -0.605512f, -0.595700f, -0.585799f, -0.575809f, -0.565733f,
    -0.555571f, -0.545326f, -0.534999f, -0.524591f, -0.514104f, -0.503539f, -0.492899f, -0.482185f,
    -0.471398f, -0.460540f, -0.449612f, -0.438617f, -0.427556f, -0.416431f, -0.405242f, -0.393993f,
    -0.382685f, -0.371318f, -0.359896f, -0.348420f, -0.336891f, -0.325311f, -0.313683f, -0.302007f,
    -0.290286f, -0.278521f, -0.266714f, -0.254867f, -0.242981f, -0.231059f, -0.219102f, -0.207113f,
    -0.195092f, -0.183041f, -0.170963f, -0.158859f, -0.146732f, -0.134582f, -0.122412f, -0.110223f,
    -0.098018f, -0.085799f, -0.073566f, -0.061322f, -0.049069f, -0.036809f, -0.024543f, -0.012273f,
};
