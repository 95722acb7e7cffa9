// Operand words of the flow instructions, shared by the assembler and the disassembler.
// Layout: kind in bits 28-31, sub in bits 16-27, n in bits 0-15.
#pragma once

#include <cstdint>

namespace sasm {

enum OperandKind : uint32_t {
  kOpUser = 1,     // UserMemory[R[n]]
  kOpSystem = 2,   // SystemMemory[R[n]]
  kOpStack = 3,    // IntStack slot n
  kOpRegister = 4, // R[n]
  kOpTemp = 5,     // TempMemory[R[n]] (sub 0) or TempMemory[R[n] + X + sub]
  kOpMem = 6,      // Mem.dat word R[n] + sub
  kOpMemIndirect = 7,  // Mem.dat word R[n] + bits 16-27 of Mem.dat word sub
  kOpFrame = 8,    // FrameArray[T - n]
  kOpFrameBase = 9,  // X
};

inline constexpr uint32_t kFlowInstructionHigh = 0x0001;
inline constexpr uint32_t kScriptMagic = 0x30327653;  // "Sv20"
inline constexpr uint32_t kCodeBase = 12;
inline constexpr uint32_t kListHeaderSize = 16;
inline constexpr uint32_t kFileNameSize = 32;
inline constexpr uint32_t kNoneValue = 0x0FFFFFFF;

// Checked ranges of the memory operands.
inline constexpr uint32_t kRegisterCount = 255;
inline constexpr uint32_t kStackSlots = 64;
inline constexpr uint32_t kFrameWords = 512;
inline constexpr uint32_t kSubMax = 0xFFF;

inline uint32_t OperandWord(uint32_t kind, uint32_t sub, uint32_t n) { return kind << 28 | (sub & 0xFFF) << 16 | (n & 0xFFFF); }
inline uint32_t OperandKindOf(uint32_t w) { return w >> 28; }
inline uint32_t OperandSubOf(uint32_t w) { return (w >> 16) & 0xFFF; }
inline uint32_t OperandNOf(uint32_t w) { return w & 0xFFFF; }
// An immediate is the whole word: kinds 0 and 10-15.
inline bool OperandImmediateIs(uint32_t w) { uint32_t k = w >> 28; return k == 0 || k >= 10; }
// The values an immediate operand can carry: 0..0x0FFFFFFF and -0x60000000..-1.
inline bool ImmediateFits(int64_t v) {
  return (v >= 0 && v <= 0x0FFFFFFF) || (v >= -0x60000000LL && v <= -1) || (v >= 0xA0000000LL && v <= 0xFFFFFFFFLL);
}

}  // namespace sasm
