// The decoded dispatch against the full loop: the same images run with and without the decode
// must leave the same state and log the same lines, whatever the words are and wherever a jump
// lands.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::EngineHarness;
using sorvane_test::WordsToBytes;

constexpr uint32_t Op(uint32_t n) { return 0x00010000u | n; }
constexpr uint32_t Reg(uint32_t n) { return 0x40000000u | n; }

struct Program {
  std::vector<uint8_t> script, mem, point;
  uint32_t dwScriptPoint;  // 0: none
  uint32_t dwHistoryTarget;  // 0: no history skip
  uint32_t dwSceneSkip;
  uint32_t dwWatchdog;
  int32_t nRegisters[8];
};

std::vector<uint8_t> ListBytes(const std::vector<uint32_t>& body) {
  std::vector<uint32_t> words(4, 0);
  words.insert(words.end(), body.begin(), body.end());
  return WordsToBytes(words);
}

// A random flow program: every operand kind, in and out of range, labels on instruction
// starts, on operand words, on odd offsets and past the end, sometimes an image cut short;
// conditions as scripts write them (a compare and its branch, often after a mov).
Program RandomProgram(std::mt19937& rng) {
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto operand = [&]() -> uint32_t {
    uint32_t n = pick(8);
    switch (pick(14)) {
      case 0: return Reg(255 + pick(3));                      // register out of range
      case 1: return pick(21);                                 // small immediate
      case 2: return (10u + pick(6)) << 28 | pick(0x1000000);  // immediate of a high kind
      case 3: return 0x10000000u | n;                          // UserMemory[R[n]]
      case 4: return 0x20000000u | n;                          // SystemMemory[R[n]]
      case 5: return 0x30000000u | pick(70);                   // stack word, sometimes past it
      case 6: return 0x50000000u | pick(3) << 16 | n;          // TempMemory
      case 7: return 0x60000000u | pick(4) << 16 | n;          // Mem.dat
      case 8: return 0x70000000u | pick(3) << 16 | n;          // Mem.dat through a descriptor
      case 9: return 0x80000000u | pick(3);                    // frame word
      case 10: return 0x90000000u;                             // X
      default: return Reg(n);
    }
  };
  const uint32_t labels = 1 + pick(5);
  auto label = [&]() -> uint32_t { return pick(labels + 2); };  // 0 and labels + 1 included
  std::vector<uint32_t> code;
  std::vector<uint32_t> starts;
  const size_t target = 10 + pick(40);
  static const uint32_t kBinary[] = {kOpMov, kOpAdd, kOpSub, kOpImul, kOpIdiv, kOpBand, kOpBor,
                                     kOpBxor, kOpEq,  kOpNe,  kOpLe,   kOpGe,   kOpLt,  kOpGt,
                                     kOpLor, kOpLand, kOpImod, kOpShl, kOpSar};
  while (code.size() < target) {
    starts.push_back(static_cast<uint32_t>(code.size()) * 4);
    uint32_t kind = pick(22);
    if (kind < 10) {
      code.insert(code.end(), {Op(kBinary[pick(19)]), pick(3) == 0 ? operand() : Reg(pick(8)), operand()});
    } else if (kind < 12) {
      code.insert(code.end(), {Op(kOpGoto), pick(4) == 0 ? operand() : label()});
    } else if (kind < 14) {
      code.insert(code.end(), {Op(kOpIfNotGoto), label(), operand()});
    } else if (kind == 14) {
      code.push_back(Op(kOpNop));
    } else if (kind == 15) {
      static const uint32_t kOne[] = {kOpLnot, kOpNeg, kOpPush, kOpPop, kOpFrameEnter, kOpFrameLeave};
      code.insert(code.end(), {Op(kOne[pick(6)]), pick(2) ? Reg(pick(8)) : operand()});
    } else if (kind == 16) {
      code.push_back(Op(0x22 + pick(8)));  // past the last flow instruction
    } else if (kind == 17) {
      code.push_back(static_cast<uint32_t>(rng()));  // any word
    } else if (kind == 18) {
      code.insert(code.end(), {Op(kOpAdd), Reg(pick(8)), 1 + pick(3)});
    } else {
      // A condition: [mov t, x;] compare t, y; if_not_goto L, t, mostly on the same register.
      static const uint32_t kCompare[] = {kOpEq, kOpNe, kOpLe, kOpGe, kOpLt, kOpGt};
      const uint32_t t = pick(8);
      auto same = [&]() { return pick(5) ? Reg(t) : Reg(pick(8)); };
      if (pick(2)) {
        code.insert(code.end(), {Op(kOpMov), Reg(t), pick(4) ? Reg(pick(8)) : operand()});
        starts.push_back(static_cast<uint32_t>(code.size()) * 4);
      }
      code.insert(code.end(), {Op(kCompare[pick(6)]), same(), pick(2) ? Reg(pick(8)) : operand()});
      starts.push_back(static_cast<uint32_t>(code.size()) * 4);
      code.insert(code.end(), {Op(kOpIfNotGoto), label(), same()});
    }
  }
  if (pick(2)) code.insert(code.end(), {Op(kOpGoto), 1});  // loops run into the watchdog
  std::vector<uint32_t> offsets;  // label 1 first
  const uint32_t code_bytes = static_cast<uint32_t>(code.size()) * 4;
  for (uint32_t k = 0; k < labels; ++k) {
    switch (pick(6)) {
      case 0: offsets.push_back(pick(code_bytes / 4) * 4); break;  // any word, operands too
      case 1: offsets.push_back(pick(code_bytes) | 1); break;      // odd offset
      case 2: offsets.push_back(code_bytes + pick(3) * 4); break;  // at or past the end
      default: offsets.push_back(starts[pick(static_cast<uint32_t>(starts.size()))]); break;
    }
  }
  if (pick(2)) offsets[0] = 0;  // the closing goto 1 restarts the code
  Program p{};
  std::vector<uint32_t> words = {0x30327653u, 0x12345678u, 12u};
  words.insert(words.end(), code.begin(), code.end());
  p.script = WordsToBytes(words);
  if (pick(4) == 0) p.script.resize(p.script.size() - 1 - pick(7));  // cut mid-instruction
  std::vector<uint32_t> point;
  for (size_t k = offsets.size(); k > 0; --k) point.push_back(offsets[k - 1]);
  p.point = ListBytes(point);
  p.mem = ListBytes({0x00020000u, 1, 2, 3, 4, 5, 6, 7});
  if (pick(5) == 0) p.dwScriptPoint = 12 + starts[pick(static_cast<uint32_t>(starts.size()))];
  if (pick(8) == 0) p.dwHistoryTarget = 12 + starts[pick(static_cast<uint32_t>(starts.size()))];
  p.dwSceneSkip = pick(3) == 0;
  static const uint32_t kWatchdogs[] = {300, 4097, 5000, 9000};
  p.dwWatchdog = kWatchdogs[pick(4)];
  for (int32_t& v : p.nRegisters) v = static_cast<int32_t>(pick(12));
  return p;
}

struct Outcome {
  std::vector<uint8_t> state;  // ScriptState without the image's and the decode's addresses
  EngineWords words;
  std::vector<std::string> log;
  uint32_t pc;
  int32_t nRegisters[8];
};

void CaptureLine(int level, const char* line, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(level) + " " + (line ? line : ""));
}

Outcome RunProgram(const Program& p, bool decoded) {
  Outcome out{};
  // Setting the hook also starts the repeated-line counts afresh.
  VelHeadlessSetLogHook(&CaptureLine, &out.log);
  {
    EngineHarness h;
    h.Load(p.script, {}, {}, p.mem, p.point);
    EngineContext* ctx = h.ctx();
    ScriptRunner& r = ctx->script.runner;
    EXPECT_NE(r.lpDecode, nullptr);
    if (!decoded) AdvScriptImageDecodeFree(r);
    for (int k = 0; k < 8; ++k) ctx->script.RegisterFile[k] = p.nRegisters[k];
    if (p.dwScriptPoint != 0) {
      r.dwScriptPoints[0] = p.dwScriptPoint;
      r.nScriptPointDepth = 1;
    }
    ctx->words.dwHistorySkip = p.dwHistoryTarget != 0;
    ctx->words.dwHistorySkipTarget = p.dwHistoryTarget;
    ctx->words.dwSceneSkip = p.dwSceneSkip;
    ScriptRunWatchdog = p.dwWatchdog;
    for (int run = 0; run < 3; ++run) {
      h.Run();
      out.log.push_back("run ended at " + std::to_string(r.dwPc));
    }
    ScriptState s = ctx->script;
    s.runner.lpImage = nullptr;  // each harness has its own copy
    s.runner.lpDecode = nullptr;
    s.runner.lpDecodedImage = nullptr;
    s.runner.dwDecodedSize = 0;
    s.runner.lpDecodedPoints = nullptr;
    s.runner.dwDecodedPointsSize = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
    out.state.assign(bytes, bytes + sizeof s);
    out.words = ctx->words;
    out.pc = r.dwPc;
    for (int k = 0; k < 8; ++k) out.nRegisters[k] = ctx->script.RegisterFile[k];
  }
  VelHeadlessSetLogHook(nullptr, nullptr);
  return out;
}

class DecodedDispatch : public sorvane_test::VelFixture {
 protected:
  EngineHarness h;
  EngineContext* ctx() { return h.ctx(); }
  int32_t R(int n) { return ctx()->script.RegisterFile[n]; }
  void TearDown() override {
    ScriptRunWatchdog = kScriptRunWatchdog;
    ScriptRunTimeLimitMs = kScriptRunTimeLimitMs;
    VelHeadlessSetLogQuiet(0);
    sorvane_test::VelFixture::TearDown();
  }
};

TEST_F(DecodedDispatch, RandomProgramsRunAsInTheFullLoop) {
  ScriptRunTimeLimitMs = 600000;  // only the count may stop a run: both runs stop alike
  VelHeadlessSetLogQuiet(1);
  std::mt19937 rng(20261219);
  for (int n = 0; n < 600; ++n) {
    SCOPED_TRACE("program " + std::to_string(n));
    const Program p = RandomProgram(rng);
    const Outcome fast = RunProgram(p, true);
    const Outcome full = RunProgram(p, false);
    ASSERT_EQ(fast.log, full.log);
    ASSERT_EQ(fast.pc, full.pc);
    for (int k = 0; k < 8; ++k) ASSERT_EQ(fast.nRegisters[k], full.nRegisters[k]) << "R" << k;
    ASSERT_EQ(std::memcmp(&fast.words, &full.words, sizeof fast.words), 0);
    ASSERT_EQ(fast.state.size(), full.state.size());
    size_t at = 0;
    while (at < fast.state.size() && fast.state[at] == full.state[at]) ++at;
    ASSERT_EQ(at, fast.state.size()) << "ScriptState differs at byte " << at;
  }
}

// The count's clock check and a script point may fall on any instruction of a chained
// condition; the run stops there as the full loop does.
TEST_F(DecodedDispatch, ChecksFallInsideAChainedCondition) {
  ScriptRunTimeLimitMs = 600000;
  VelHeadlessSetLogQuiet(1);
  Program p{};
  p.script = WordsToBytes({0x30327653u, 0x12345678u, 12u,
                           Op(kOpNop),                       // 12: the full loop's first instruction
                           Op(kOpMov), Reg(1), Reg(0),       // 16: top (label 2)
                           Op(kOpLt), Reg(1), 100000,        // 28
                           Op(kOpIfNotGoto), 1, Reg(1),      // 40
                           Op(kOpAdd), Reg(0), 1,            // 52
                           Op(kOpGoto), 2});                 // 64; 72: the end (label 1)
  p.point = ListBytes({4u, 60u});
  struct Case { uint32_t watchdog; uint32_t point; };
  std::vector<Case> cases;
  for (uint32_t w = 4097; w < 4097 + 8; ++w) cases.push_back({w, 0});
  for (uint32_t at : {28u, 40u, 52u, 64u}) cases.push_back({5000, at});
  for (const Case& c : cases) {
    SCOPED_TRACE("watchdog " + std::to_string(c.watchdog) + " point " + std::to_string(c.point));
    p.dwWatchdog = c.watchdog;
    p.dwScriptPoint = c.point;
    const Outcome fast = RunProgram(p, true);
    const Outcome full = RunProgram(p, false);
    if (c.point != 0) EXPECT_EQ(fast.pc, c.point);
    else EXPECT_GT(fast.nRegisters[0], 1000);
    EXPECT_EQ(fast.log, full.log);
    EXPECT_EQ(fast.pc, full.pc);
    EXPECT_EQ(fast.nRegisters[0], full.nRegisters[0]);
    EXPECT_EQ(fast.state, full.state);
  }
}

// A jump into an instruction's operands runs those words as an instruction of their own.
TEST_F(DecodedDispatch, JumpIntoOperandsRunsThoseWords) {
  h.LoadCode({
                 Op(kOpGoto), 1,                 // 12: goto label 1 (offset 16 = byte 28)
                 Op(kOpMov), Reg(1), Op(kOpAdd),  // 20: mov r1, <the word of add>
                 Reg(2), 7,                       // 32: read as the add's operands: add r2, 7
                 Op(kOpGoto), 2,                  // 40: goto label 2 (the mov at 20)
             },
             {16, 8});
  ASSERT_NE(ctx()->script.runner.lpDecode, nullptr);
  ExpectError("内部コマンドエラー1");  // after the mov, its operand words run as instructions
  ExpectError("without yielding");
  ScriptRunWatchdog = 14;
  h.Run();
  EXPECT_EQ(R(1), static_cast<int32_t>(Op(kOpAdd)));
  EXPECT_EQ(R(2), 7);
}

// An image that ends inside a word or an instruction ends the script where the full loop does.
TEST_F(DecodedDispatch, ImageCutInsideAnInstruction) {
  for (size_t cut : {1u, 2u, 4u, 6u}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> image =
        WordsToBytes({0x30327653u, 0x12345678u, 12u, Op(kOpMov), Reg(1), 3, Op(kOpAdd), Reg(1), 2, Op(kOpAdd), Reg(1), 5});
    image.resize(image.size() - cut);
    h.Load(image);
    ctx()->script.RegisterFile[1] = 0;
    EXPECT_EQ(h.Run(), 1);
    EXPECT_EQ(R(1), 5);
    EXPECT_EQ(ctx()->script.runner.dwPc, ctx()->script.runner.dwImageSize);
  }
}

// Words changed after the decode, behind another buffer: the decode no longer matches the image
// and every word is read afresh.
TEST_F(DecodedDispatch, ImageReplacedAfterTheDecodeRunsTheNewWords) {
  h.LoadCode({Op(kOpAdd), Reg(1), 1, Op(kOpAdd), Reg(1), 1});
  ScriptRunner& r = ctx()->script.runner;
  ASSERT_NE(r.lpDecode, nullptr);
  // The same size, so only the address tells the images apart.
  std::vector<uint8_t> other =
      WordsToBytes({0x30327653u, 0x12345678u, 12u, Op(kOpSub), Reg(1), 5, Op(kOpNop), Op(kOpNop), Op(kOpNop)});
  ASSERT_EQ(other.size(), r.dwImageSize);
  other.push_back(0);
  r.lpImage = other.data();
  h.Run();
  EXPECT_EQ(R(1), -5);
  EXPECT_EQ(r.dwPc, r.dwImageSize);
  // The decode made again for these words runs them too.
  ctx()->script.RegisterFile[1] = 0;
  r.dwPc = 12;
  ASSERT_EQ(AdvScriptImageDecode(ctx()), 1);
  h.Run();
  EXPECT_EQ(R(1), -5);
  AdvScriptImageDecodeFree(r);
}

}  // namespace
