// The gesture recogniser: finger downs, moves and ups (desktop pixels, ms) in, gesture records
// out. Pure: no clock, no globals; the input glue feeds it and hands the records on.
#pragma once

#include <cstdint>
#include <vector>

#include <vel/core.h>

namespace vel::gesture {

constexpr double kMoveThreshold = 8.0;    // px: a zoom's distance change, a pan's travel, a tap's slack
constexpr double kRotateThreshold = 0.1;  // rad
constexpr uint32_t kTapMs = 250;

class Recognizer {
 public:
  // Each appends the records the event completes to *out.
  void Down(uint64_t id, double x, double y, uint32_t now, std::vector<VelGestureInfo>* out);
  void Move(uint64_t id, double x, double y, uint32_t now, std::vector<VelGestureInfo>* out);
  void Up(uint64_t id, double x, double y, uint32_t now, std::vector<VelGestureInfo>* out);
  // Time passing: a press and tap whose first finger is still held is reported once it can no
  // longer turn out to be a two-finger tap.
  void Tick(uint32_t now, std::vector<VelGestureInfo>* out);
  // Forgets the fingers (counters keep counting).
  void Reset();
  // No finger down and nothing waiting for time to pass.
  bool Quiet() const { return count_ == 0 && !pending_; }

 private:
  struct Finger {
    uint64_t id = 0;
    double x = 0, y = 0;
    double x0 = 0, y0 = 0;  // where it went down
    uint32_t down = 0;
    bool moved = false;  // travelled kMoveThreshold from where it went down
  };

  int Find(uint64_t id) const;
  double Distance() const;
  void Emit(uint32_t gesture, uint32_t flags, double x, double y, uint64_t arguments, std::vector<VelGestureInfo>* out);
  void EmitActive(uint32_t flags, std::vector<VelGestureInfo>* out);
  void FlushPressAndTap(std::vector<VelGestureInfo>* out);
  void Lift(int index);

  Finger f_[2];
  int count_ = 0;
  // Both fingers down: the distance, midpoint and angle they met at, and the angle turned since.
  double d0_ = 0, mx0_ = 0, my0_ = 0, last_angle_ = 0, turned_ = 0;
  uint32_t active_ = 0;  // zoom, pan or rotate while one runs
  bool spent_ = false;   // a gesture ran with these fingers: no tap from them
  bool tap_ = false;     // both still may make a two-finger tap
  bool tap_half_ = false;  // one of the two lifted as a tap; the other's up completes it
  double tap_d_ = 0, tap_mx_ = 0, tap_my_ = 0;
  uint32_t tap_start_ = 0;  // the first finger's down
  bool press_ = false;      // the second finger's touch may still be a press and tap
  // A press and tap seen while it could still be a two-finger tap.
  bool pending_ = false;
  VelGestureInfo pending_info_{};
  uint32_t pending_deadline_ = 0;
  uint32_t instance_ = 0, sequence_ = 0;
};

}  // namespace vel::gesture
