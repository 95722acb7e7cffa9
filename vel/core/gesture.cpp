// The gesture recogniser. Only the first two fingers down count; a third is ignored. While two
// are down, the first threshold passed names the gesture (distance: zoom, angle: rotate,
// midpoint: pan) and it runs until one of them lifts. Taps are what is left when nothing moved.
#include "vel/core/gesture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vel::gesture {

namespace {

constexpr double kPi = std::numbers::pi;

double Hypot(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Rounds to the nearest integer and pins to the 16-bit range, so 40000 becomes 32767 instead of
// wrapping negative.
int16_t Coord(double v) { return static_cast<int16_t>(std::clamp<long long>(std::llround(v), -32768, 32767)); }

// -2 pi..2 pi onto 0..65535, the way callers of the record decode it.
uint64_t AngleArgument(double turned) {
  // No turn gives 32767, the middle of the range, and a turn of +pi/2 gives 40959. Turns past two
  // full circles stay pinned at the ends.
  const double a = std::clamp(turned, -2.0 * kPi, 2.0 * kPi);
  return static_cast<uint16_t>((a + 2.0 * kPi) / (4.0 * kPi) * 65535.0);
}

// A press and tap's second finger, x in bits 0-15 and y in 16-31, each signed 16-bit.
uint64_t PointArgument(double x, double y) {
  // Going through uint16_t keeps a negative x from spreading its sign bits over y: -1 becomes
  // 0xFFFF.
  const uint32_t lo = static_cast<uint16_t>(Coord(x)), hi = static_cast<uint16_t>(Coord(y));
  return lo | (hi << 16);
}

}  // namespace

// Looks only at the first count_ slots, as a lifted finger's data stays behind in the array.
int Recognizer::Find(uint64_t id) const {
  for (int i = 0; i < count_; ++i)
    if (f_[i].id == id) return i;
  return -1;
}

double Recognizer::Distance() const { return Hypot(f_[1].x - f_[0].x, f_[1].y - f_[0].y); }

// Every record takes a new sequence number, while instance_ is raised by the callers once per
// gesture, so a gesture's begin, updates and end share it.
void Recognizer::Emit(uint32_t gesture, uint32_t flags, double x, double y, uint64_t arguments,
                      std::vector<VelGestureInfo>* out) {
  VelGestureInfo g{};
  g.cbSize = sizeof g;
  g.dwFlags = flags;
  g.dwID = gesture;
  g.ptsLocationX = Coord(x);
  g.ptsLocationY = Coord(y);
  g.dwInstanceID = instance_;
  g.dwSequenceID = ++sequence_;
  g.ullArguments = arguments;
  out->push_back(g);
}

// Reports the fingers' midpoint. A rotate carries the angle turned since they met; zoom and pan
// carry the current distance.
void Recognizer::EmitActive(uint32_t flags, std::vector<VelGestureInfo>* out) {
  const double mx = (f_[0].x + f_[1].x) / 2, my = (f_[0].y + f_[1].y) / 2;
  const uint64_t args = active_ == VEL_GESTURE_ROTATE ? AngleArgument(turned_)
                                                      : static_cast<uint64_t>(std::llround(Distance()));
  Emit(active_, flags, mx, my, args, out);
}

// Reports the waiting press and tap, if there is one. Clearing tap_half_ keeps the held finger's
// later lift from also making a two-finger tap.
void Recognizer::FlushPressAndTap(std::vector<VelGestureInfo>* out) {
  if (!pending_) return;
  pending_ = false;
  tap_half_ = false;
  ++instance_;
  Emit(VEL_GESTURE_PRESS_AND_TAP, VEL_GESTURE_BEGIN | VEL_GESTURE_END, pending_info_.ptsLocationX,
       pending_info_.ptsLocationY, pending_info_.ullArguments, out);
}

// Moves a remaining second finger into slot 0, since the one-finger paths look there. The flags
// are cleared only when the last finger goes, so spent_ outlives the first lift.
void Recognizer::Lift(int index) {
  if (index == 0 && count_ == 2) f_[0] = f_[1];
  --count_;
  if (count_ == 0) {
    spent_ = tap_ = tap_half_ = press_ = false;
    active_ = 0;
  }
}

void Recognizer::Down(uint64_t id, double x, double y, uint32_t now, std::vector<VelGestureInfo>* out) {
  // A finger refused here is never stored, so its later moves and lift find no slot and do
  // nothing.
  if (Find(id) >= 0 || count_ == 2) return;
  if (count_ == 0) {
    f_[0] = Finger{id, x, y, x, y, now, false};
    count_ = 1;
    spent_ = tap_ = tap_half_ = press_ = false;
    return;
  }
  FlushPressAndTap(out);  // a second tap under the same held finger: the first was one
  f_[1] = Finger{id, x, y, x, y, now, false};
  count_ = 2;
  // The baseline that Move measures its thresholds against.
  d0_ = Distance();
  mx0_ = (f_[0].x + x) / 2;
  my0_ = (f_[0].y + y) / 2;
  last_angle_ = std::atan2(y - f_[0].y, x - f_[0].x);
  turned_ = 0;
  active_ = 0;
  tap_start_ = f_[0].down;
  // A two-finger tap needs the second finger down within kTapMs of the first; a press and tap
  // below has no such limit, as the first may be held for long. The unsigned difference stays
  // right when the clock wraps.
  tap_ = !spent_ && !f_[0].moved && now - f_[0].down <= kTapMs;
  tap_half_ = false;
  press_ = !spent_ && !f_[0].moved;
}

void Recognizer::Move(uint64_t id, double x, double y, uint32_t now, std::vector<VelGestureInfo>* out) {
  (void)now;
  const int i = Find(id);
  if (i < 0) return;
  Finger& f = f_[i];
  f.x = x;
  f.y = y;
  // Stays set even if the finger comes back to where it started.
  if (Hypot(x - f.x0, y - f.y0) >= kMoveThreshold) f.moved = true;
  if (count_ == 1) {
    if (f.moved) FlushPressAndTap(out);  // the held finger moved: no two-finger tap now
    return;
  }
  if (f.moved) tap_ = press_ = false;
  // Takes the short way round where atan2 jumps: from 3.1 to -3.1 the raw change is -6.2, which
  // becomes about +0.08. Summing these steps lets turned_ go past half a circle.
  double da = std::atan2(f_[1].y - f_[0].y, f_[1].x - f_[0].x) - last_angle_;
  while (da > kPi) da -= 2 * kPi;
  while (da <= -kPi) da += 2 * kPi;
  turned_ += da;
  last_angle_ += da;
  if (active_ != 0) {
    EmitActive(0, out);
    return;
  }
  const double mx = (f_[0].x + f_[1].x) / 2, my = (f_[0].y + f_[1].y) / 2;
  // When one move passes several thresholds, zoom wins over rotate and rotate over pan. Fingers
  // 100 px apart that reach 108 start a zoom.
  if (std::fabs(Distance() - d0_) >= kMoveThreshold)
    active_ = VEL_GESTURE_ZOOM;
  else if (std::fabs(turned_) >= kRotateThreshold)
    active_ = VEL_GESTURE_ROTATE;
  else if (Hypot(mx - mx0_, my - my0_) >= kMoveThreshold)
    active_ = VEL_GESTURE_PAN;
  if (active_ == 0) return;
  ++instance_;
  // Bars taps until all fingers are up, though a new second finger can still start another zoom,
  // rotate or pan.
  spent_ = true;
  tap_ = press_ = false;
  EmitActive(VEL_GESTURE_BEGIN, out);
}

void Recognizer::Up(uint64_t id, double x, double y, uint32_t now, std::vector<VelGestureInfo>* out) {
  const int i = Find(id);
  if (i < 0) return;
  Finger& f = f_[i];
  f.x = x;
  f.y = y;
  if (Hypot(x - f.x0, y - f.y0) >= kMoveThreshold) f.moved = true;
  if (count_ == 1) {
    // The other finger of a tap lifts; the time runs from the first finger's down, not from this
    // one's.
    if (tap_half_ && !f.moved && now - tap_start_ <= kTapMs) {
      pending_ = false;  // both lifted in time: a two-finger tap, not a press and tap
      ++instance_;
      Emit(VEL_GESTURE_TWO_FINGER_TAP, VEL_GESTURE_BEGIN | VEL_GESTURE_END, tap_mx_, tap_my_,
           static_cast<uint64_t>(std::llround(tap_d_)), out);
    } else {
      FlushPressAndTap(out);
    }
    Lift(0);
    return;
  }
  if (active_ != 0) {
    // Must come before Lift, which may overwrite slot 0 and with it the midpoint and distance.
    EmitActive(VEL_GESTURE_END, out);
    active_ = 0;
    Lift(i);
    return;
  }
  if (f.moved) tap_ = press_ = false;
  const bool tap_in_time = tap_ && now - tap_start_ <= kTapMs;
  // The second finger tapped while the first is held. With downs at 1000 and 1100, a lift at 1180
  // waits until 1250 in case the first lifts too; a lift at 1300 is too late for a two-finger tap
  // and is reported at once.
  if (i == 1 && press_ && now - f.down <= kTapMs) {
    pending_info_ = VelGestureInfo{};
    pending_info_.ptsLocationX = Coord(f_[0].x);
    pending_info_.ptsLocationY = Coord(f_[0].y);
    pending_info_.ullArguments = PointArgument(x, y);
    pending_ = true;
    pending_deadline_ = tap_start_ + kTapMs;
    if (!tap_in_time) FlushPressAndTap(out);
  }
  tap_half_ = tap_in_time;
  if (tap_half_) {
    // Kept now because Lift drops this finger, and the tap is reported only when the other one
    // goes up.
    tap_d_ = Distance();
    tap_mx_ = (f_[0].x + f_[1].x) / 2;
    tap_my_ = (f_[0].y + f_[1].y) / 2;
  }
  Lift(i);
}

void Recognizer::Tick(uint32_t now, std::vector<VelGestureInfo>* out) {
  // The signed difference survives clock wrap. The deadline itself does not flush yet, matching
  // Up, which still accepts a lift at exactly kTapMs.
  if (pending_ && static_cast<int32_t>(now - pending_deadline_) > 0) FlushPressAndTap(out);
}

// A waiting press and tap is dropped without being reported.
void Recognizer::Reset() {
  count_ = 0;
  active_ = 0;
  spent_ = tap_ = tap_half_ = press_ = pending_ = false;
}

}  // namespace vel::gesture
