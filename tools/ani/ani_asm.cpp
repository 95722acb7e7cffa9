/*
 * Assembles line-based text into a byte image: one-byte op codes with 32-bit operands, followed by
 * a label table and two closing words. Assemble reads the text once, checks each op against kOps
 * and writes labels as numbers given out at first mention, so a forward jump needs no patching.
 * Label offsets are collected on the way and written only after every mentioned label proves to be
 * defined. The caller's output is replaced only on success; otherwise the error text gets a line
 * number and a reason.
 */
#include "tools/ani/ani_asm.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace ani {

namespace {

struct OpInfo {
  const char* name;
  uint8_t code;
  int operands;
  int label;  // operand index that names a label, -1 none
};

// Each operand takes four bytes whatever its meaning, so move is 17 bytes long and keep is 1. In
// sub only the second operand is a label; the first is a plain number.
const OpInfo kOps[] = {
    {"move", kMove, 4, -1},          {"wait", kWait, 1, -1},
    {"scale", kScale, 2, -1},        {"alpha", kAlpha, 2, -1},
    {"rotate", kRotate, 4, -1},      {"add", kAdd, 3, -1},
    {"random_wait", kRandomWait, 2, -1}, {"jump", kJump, 1, 0},
    {"sub", kSub, 2, 1},             {"cell", kCell, 2, -1},
    {"rect", kRect, 4, -1},          {"move_accel", kMoveAccel, 4, -1},
    {"move_decel", kMoveDecel, 4, -1}, {"move_to", kMoveTo, 5, -1},
    {"move_sine", kMoveSine, 4, -1}, {"keep", kKeep, 0, -1},
    {"straight", kStraight, 3, -1},  {"circle", kCircle, 9, -1},
    {"circle_nokeep", kCircleNoKeep, 9, -1}, {"start_marker", kStartMarker, 0, -1},
    {"start_end", kStartEnd, 0, -1}, {"timed_wait", kTimedWait, 1, -1},
    {"end", kEnd, 0, -1},
};

// Lowest byte first: 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<uint8_t>* o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Number(const std::string& s, uint32_t* out) {
  if (s == "forever") {
    *out = 0xFFFFFFFFu;
    return true;
  }
  char* end = nullptr;
  // Base 0 takes the C prefixes, so 0x10 is 16 and 010 is 8.
  const long long v = std::strtoll(s.c_str(), &end, 0);
  // The range covers signed and unsigned 32-bit values: -1 and 4294967295 give the same bits.
  // Input too large for strtoll is clamped by it and then fails this test.
  if (s.empty() || *end != 0 || v < -2147483648LL || v > 4294967295LL) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool Assemble(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t> code;
  std::map<std::string, uint32_t> number;     // label -> k
  std::map<std::string, uint32_t> offset;     // label -> code offset
  std::map<std::string, int> first_use;       // label -> line, for "undefined" errors
  std::vector<std::string> order;
  uint32_t start = 0;
  auto label_no = [&](const std::string& name, int line) {
    auto it = number.find(name);
    if (it != number.end()) return it->second;
    // The number is the label's index in order, which the table at the end relies on.
    const uint32_t k = static_cast<uint32_t>(order.size());
    number[name] = k;
    order.push_back(name);
    first_use[name] = line;
    return k;
  };
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    // Several labels may stand before one op and share its offset. A lone colon is not a label and
    // ends up as an unknown op.
    while (!w.empty() && w[0].size() > 1 && w[0].back() == ':') {
      const std::string name = w[0].substr(0, w[0].size() - 1);
      // Only a definition adds to offset; a label that has merely been used is in number alone.
      if (offset.count(name)) return fail("label " + name + " defined twice");
      label_no(name, line);
      offset[name] = static_cast<uint32_t>(code.size());
      w.erase(w.begin());
    }
    if (w.empty()) continue;
    if (w[0] == ".start") {
      // Marks the next byte to be written. The last .start wins, and without one the start is 0.
      start = static_cast<uint32_t>(code.size());
      continue;
    }
    if (w[0] == "byte" || w[0] == "word") {
      uint32_t v;
      if (w.size() != 2 || !Number(w[1], &v)) return fail(w[0] + " needs one number");
      // Only the low eight bits are kept, so byte 300 writes 44.
      if (w[0] == "byte") code.push_back(static_cast<uint8_t>(v));
      else Put32(&code, v);
      continue;
    }
    const OpInfo* op = nullptr;
    for (const OpInfo& o : kOps)
      if (w[0] == o.name) op = &o;
    if (op == nullptr) return fail("unknown op " + w[0]);
    if (static_cast<int>(w.size()) - 1 != op->operands)
      return fail(w[0] + " takes " + std::to_string(op->operands) + " operands");
    code.push_back(op->code);
    for (int i = 0; i < op->operands; ++i) {
      uint32_t v;
      if (i == op->label) {
        v = label_no(w[1 + i], line);
      } else if (!Number(w[1 + i], &v)) {
        return fail("bad number " + w[1 + i]);
      }
      Put32(&code, v);
    }
  }
  for (const std::string& name : order)
    if (!offset.count(name)) {
      // The fail helper reads line by reference, so it is set back to where the label was first
      // mentioned.
      line = first_use[name];
      return fail("label " + name + " is not defined");
    }
  // Label k sits at size - 12 - 4k: the table is written last label first.
  for (size_t i = order.size(); i-- > 0;) Put32(&code, offset[order[i]]);
  // Counted from the end, the start offset is at size - 4, this zero at size - 8, label 0 at size
  // - 12 and label 1 at size - 16.
  Put32(&code, 0);
  Put32(&code, start);
  *out = std::move(code);
  return true;
}

}  // namespace ani
