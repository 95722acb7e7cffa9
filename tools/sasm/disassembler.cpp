// Reading a Script.src back as sasm source. Every word is shown in a form that assembles to the
// same word; what has no such form (a stray word, an operand with bits the syntax cannot carry)
// is shown as .word or raw().
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "engine/script/command_catalog.h"
#include "engine/script/data_scramble.h"
#include "platform/byte_io.h"
#include "tools/sasm/operand_codec.h"
#include "tools/sasm/sasm.h"

namespace sasm {
namespace {

using command_catalog::CommandInfo;
using command_catalog::FlowShape;

// Turns the words of a Script.src image back into source text in two walks over the code.
// Disassemble reads the header and code words, loads label offsets from Point.dat when given, then
// marks where each instruction begins so that labels can be checked against those places. The
// second walk prints labels and instructions, passing operand words through DecodedOperand. Both
// walks must step by the same length rule, built on OperandCount, or labels would be checked
// against places the printing never reaches.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  // Longer results are cut to 255 characters, so catalog names are joined as std::string instead
  // of passing through here.
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string Number(uint32_t w) {
  // The top half of the range prints as negative decimals: 0xFFFFFFFE gives -2, 65535 stays 65535,
  // and 0x12345 gives 0x00012345.
  if (w >= 0x80000000u) return std::to_string(static_cast<int32_t>(w));
  if (w < 0x10000) return std::to_string(w);
  return Format("0x%08" PRIx32, w);
}

std::string Immediate(uint32_t w) { return w == kNoneValue ? "none" : Number(w); }

std::string Raw(uint32_t w) { return Format("raw(0x%08" PRIx32 ")", w); }

std::string DecodedOperand(uint32_t w) {
  // Must come before the switch: kinds 0 and 10-15 use the whole word as a value, so splitting it
  // into sub and n would be meaningless.
  if (OperandImmediateIs(w)) return Immediate(w);
  uint32_t kind = OperandKindOf(w), sub = OperandSubOf(w), n = OperandNOf(w);
  bool reg_ok = n < kRegisterCount;
  switch (kind) {
    case kOpUser:
      if (reg_ok && sub == 0) return Format("user[r%u]", n);
      break;
    case kOpSystem:
      if (reg_ok && sub == 0) return Format("sys[r%u]", n);
      break;
    case kOpStack:
      if (n < kStackSlots && sub == 0) return Format("stack[%u]", n);
      break;
    case kOpRegister:
      if (reg_ok && sub == 0) return Format("r%u", n);
      break;
    case kOpTemp:
      // A sub of 0 selects a form without x, so the two spellings are not interchangeable:
      // 0x50000002 gives temp[r2], 0x50030002 gives temp[r2 + x + 3].
      if (reg_ok) return sub ? Format("temp[r%u + x + %u]", n, sub) : Format("temp[r%u]", n);
      break;
    case kOpMem:
      if (reg_ok) return sub ? Format("mem[r%u + %u]", n, sub) : Format("mem[r%u]", n);
      break;
    case kOpMemIndirect:
      // The sub is shown even when 0, because it is the index of a Mem.dat word and not a plain
      // offset.
      if (reg_ok) return Format("memi[r%u + %u]", n, sub);
      break;
    case kOpFrame:
      if (n < kFrameWords && sub == 0) return Format("frame[%u]", n);
      break;
    case kOpFrameBase:
      if (n == 0 && sub == 0) return "x";
      break;
  }
  // Reached when a range check fails or unused bits are set. 0x40010003 is a register operand with
  // sub 1, which "r3" would lose, so it becomes raw(0x40010003).
  return Raw(w);
}

size_t OperandCount(FlowShape s) {
  switch (s) {
    case FlowShape::kNone: return 0;
    case FlowShape::kA:
    case FlowShape::kReg: return 1;
    case FlowShape::kAB:
    case FlowShape::kLabelCond:
    case FlowShape::kCall: return 2;
  }
  return 0;
}

}  // namespace

bool Disassemble(const uint8_t* script, size_t script_size, const uint8_t* point, size_t point_size,
                 std::string* out, std::string* error) {
  platform::ByteReader r(script, script_size);
  uint32_t magic = r.U32(), stamp = r.U32(), start = r.U32();
  // The three header words fill the 12 bytes before the code, so passing this check also keeps the
  // subtraction of kCodeBase below from wrapping. *out is untouched on failure.
  if (!r.Ok() || magic != kScriptMagic) {
    if (error) *error = "not a Script.src image (too short or wrong magic)\n";
    return false;
  }
  size_t code_size = script_size - kCodeBase;
  size_t words = code_size / 4;
  std::vector<uint32_t> code(words);
  for (size_t k = 0; k < words; ++k) code[k] = r.U32();

  // Labels from Point.dat: number k at the word (size - 4k).
  std::vector<uint32_t> labels;  // [k - 1] = offset
  if (point && point_size >= kListHeaderSize) {
    // Descrambling works in place and the caller's image is const, hence the copy. The header
    // stays as it is.
    std::vector<uint8_t> p(point, point + point_size);
    if (p[0] == '$') AdvDataDescramble(p.data() + kListHeaderSize, p.size() - kListHeaderSize);
    size_t count = (p.size() - kListHeaderSize) / 4;
    platform::ByteReader pr(p.data(), p.size());
    for (size_t k = 1; k <= count; ++k) {
      // Entries run backwards from the end: in a 24-byte image label 1 is at byte 20 and label 2
      // at byte 16.
      pr.Seek(p.size() - 4 * k);
      labels.push_back(pr.U32());
    }
  }

  // First find the instruction boundaries, so labels are placed only where they can be defined.
  std::vector<bool> boundary(words + 1, false);
  for (size_t k = 0; k < words;) {
    boundary[k] = true;
    uint32_t w = code[k];
    const CommandInfo* info = (w >> 16) == kFlowInstructionHigh ? command_catalog::FindByCode(w) : nullptr;
    size_t n = info ? OperandCount(info->eShape) : 0;
    // An instruction whose operands would run past the end counts as a single word. With 10 words,
    // a two-operand instruction at word 8 would need 11, so the walk moves on to word 9.
    k += (info && k + 1 + n <= words) ? 1 + n : 1;
  }
  // A label may also stand just after the last word, which is why the vector has one extra entry.
  boundary[words] = true;
  // Several labels can share an offset; equal keys keep insertion order, so they print in rising
  // number.
  std::multimap<uint32_t, size_t> at;  // offset -> label number
  bool canonical = true;
  for (size_t k = 0; k < labels.size(); ++k) {
    uint32_t off = labels[k];
    if (off % 4 == 0 && off / 4 <= words && boundary[off / 4]) at.emplace(off, k + 1);
    else canonical = false;
    // Offsets must not fall as numbers rise. Offsets 0, 8, 4 would be defined in the text as L1,
    // L3, L2, so references fall back to numbers.
    if (k > 0 && off < labels[k - 1]) canonical = false;
  }
  // Names are shown for label references only when reassembly numbers the labels the same way.
  auto label_ref = [&](uint32_t number, bool immediate) {
    if (canonical && number >= 1 && number <= labels.size()) return Format("L%u", number);
    return immediate ? Immediate(number) : Number(number);
  };

  std::string s;
  s += "; Script.src, " + std::to_string(code_size) + " bytes of code, " + std::to_string(labels.size()) + " labels\n";
  s += Format(".stamp 0x%08" PRIx32 "\n", stamp);
  if (start != kCodeBase) {
    // The header's start counts from the beginning of the file, labels from the code base: start
    // 0x2C is offset 0x20. A start below 12 wraps here, so the fallback below tests start itself.
    uint32_t rel = start - kCodeBase;
    std::string target;
    for (auto [it, end] = at.equal_range(rel); it != end; ++it)
      if (canonical) { target = Format("L%zu", it->second); break; }
    if (target.empty()) target = start >= kCodeBase ? Format("0x%" PRIx32, rel) : Format("; start 0x%08" PRIx32 " lies before the code", start);
    s += (target[0] == ';' ? "" : ".start ") + target + "\n";
  }
  for (size_t k = 0; k < labels.size(); ++k)
    if (at.count(labels[k]) == 0 || labels[k] % 4)
      s += Format("; label %zu at 0x%" PRIx32 " is not at an instruction\n", k + 1, labels[k]);

  // Runs one step past the last word so that labels at the end of the code are printed before the
  // break.
  for (size_t k = 0; k <= words;) {
    for (auto [it, end] = at.equal_range(static_cast<uint32_t>(k * 4)); it != end; ++it)
      s += Format("L%zu:\n", it->second);
    if (k == words) break;
    uint32_t w = code[k];
    const CommandInfo* info = (w >> 16) == kFlowInstructionHigh ? command_catalog::FindByCode(w) : nullptr;
    size_t n = info ? OperandCount(info->eShape) : 0;
    std::string line;
    if (!info || k + 1 + n > words) {
      line = Format(".word 0x%08" PRIx32, w);
      n = 0;
    } else {
      const uint32_t* op = &code[k + 1];
      std::string name = info->szName;
      switch (info->eShape) {
        case FlowShape::kNone: line = name; break;
        case FlowShape::kA:
          // For these two codes an immediate operand is treated as a label number; any other
          // operand kind is decoded as usual.
          line = name + " " + ((w == 0x010009 || w == 0x01000b) && OperandImmediateIs(op[0]) ? label_ref(op[0], true)
                                                                                              : DecodedOperand(op[0]));
          break;
        case FlowShape::kAB:
          if (OperandImmediateIs(op[0])) line = name + " " + Raw(op[0]) + ", " + DecodedOperand(op[1]);
          else line = name + " " + DecodedOperand(op[0]) + ", " + DecodedOperand(op[1]);
          break;
        // The first word is a bare label number with no kind bits, so 0x0FFFFFFF must not turn
        // into "none" here.
        case FlowShape::kLabelCond: line = name + " " + label_ref(op[0], false) + ", " + DecodedOperand(op[1]); break;
        case FlowShape::kReg:
          // This operand is a bare register index, not a tagged operand word: 3 gives r3, while
          // 0x40000003 puts both words on one .word line.
          if ((op[0] & 0xFFFF0000u) == 0 && op[0] < kRegisterCount) line = name + Format(" r%" PRIu32, op[0]);
          else line = Format(".word 0x%08" PRIx32 ", 0x%08" PRIx32, w, op[0]);
          break;
        case FlowShape::kCall: {
          const CommandInfo* cmd = command_catalog::FindByCode(op[0]);
          // The short form needs a known command outside the flow group and a valid register
          // index; otherwise both words are spelled out by call_command.
          if (cmd && cmd->Group() != command_catalog::kFlowGroup && op[1] < kRegisterCount) {
            line = "call " + (cmd->szName ? std::string(cmd->szName) : Format("0x%06" PRIx32, op[0]));
            // Register 0 is left unsaid, so a call without an arrow stands for a second word of 0.
            if (op[1]) line += Format(" -> r%" PRIu32, op[1]);
          } else {
            line = Format("call_command 0x%08" PRIx32 ", %s", op[0], Number(op[1]).c_str());
          }
          break;
        }
      }
    }
    // Pads to a column for the offset comment; longer lines are kept whole.
    std::string text = "    " + line;
    if (text.size() < 44) text.resize(44, ' ');
    s += text + Format(" ; %04zx\n", k * 4);
    // n was reset to 0 for a .word line, so the words after it are looked at afresh, as in the
    // boundary walk.
    k += 1 + n;
  }
  if (code_size % 4) s += "; " + std::to_string(code_size % 4) + " trailing bytes after the last word\n";
  *out = std::move(s);
  return true;
}

}  // namespace sasm
