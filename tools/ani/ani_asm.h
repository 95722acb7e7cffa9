// ani: assembles an .ani program from a text listing.
//
// One op per line; '#' starts a comment. A word ending in ':' defines a label; labels are
// numbered in order of first mention (definition or use), so "jump loop" and "sub 0 spark"
// take label numbers. ".start" marks where the program starts (default: offset 0).
// Ops and operands (numbers are decimal, 0x hex, or negative):
//   move dx dy dz ms        move_accel / move_decel / move_sine dx dy dz ms
//   move_to ease x y z ms   wait ms (or "forever")   scale pct ms   alpha delta ms
//   rotate rx ry rz ms      add dx dy dz             random_wait min max
//   jump label              sub slot label           cell x y       rect x y w h
//   keep                    straight dx dy step_ms   circle p0..p8  circle_nokeep p0..p8
//   start_marker            start_end                timed_wait ms  end
//   byte N                  word N (raw data, for malformed fixtures)
// The file is the code, then the label table (label k at size - 12 - 4k, so the last label
// comes first), one unread word, and the start offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ani {

// false with "line N: why" in *error.
bool Assemble(const std::string& text, std::vector<uint8_t>* out, std::string* error);

// Opcode values.
enum : uint8_t {
  kMove = 0x00,
  kWait = 0x01,
  kScale = 0x02,
  kAlpha = 0x03,
  kRotate = 0x04,
  kAdd = 0x07,
  kRandomWait = 0x08,
  kJump = 0x0A,
  kSub = 0x0B,
  kCell = 0x0C,
  kRect = 0x0D,
  kMoveAccel = 0x0E,
  kMoveDecel = 0x0F,
  kMoveTo = 0x11,
  kMoveSine = 0x12,
  kKeep = 0x13,
  kStraight = 0x14,
  kCircle = 0x15,
  kCircleNoKeep = 0x16,
  kStartMarker = 0xFC,
  kStartEnd = 0xFD,
  kTimedWait = 0xFE,
  kEnd = 0xFF,
};

}  // namespace ani
