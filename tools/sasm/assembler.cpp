// The assembler proper: two passes over the source lines. Pass 1 parses every statement, lays
// out the code (every instruction's size follows from its mnemonic alone), numbers the labels,
// lays out Text.dat and Mem.dat and collects the file names. Pass 2 sorts the file names and
// resolves every value, then writes the words.
#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/script/command_catalog.h"
#include "engine/script/data_scramble.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "tools/sasm/operand_codec.h"
#include "tools/sasm/sasm.h"
#include "tools/sasm/source_lexer.h"

namespace sasm {
namespace {

using command_catalog::CommandInfo;
using command_catalog::FlowShape;

// Turns script source into the images for Script.src, File.dat, Text.dat, Mem.dat and Point.dat.
// Run hands each line to ParseLine, which defines its labels and passes the rest to ParseDirective
// or ParseInstruction; these append to shared tables of statements, symbols, texts, files and
// memory words. Names stay as unresolved values, so a line may refer to something defined later.
// SortFiles has to run before BuildImages, because file numbers exist only after sorting. Errors
// are collected along the way, and AssembleImages hands over the images only if there were none.
constexpr size_t kMaxErrors = 50;
constexpr uint32_t kMaxReadMark = 0x00FFFFFF;

// A value whose number may only be known in pass 2.
struct Value {
  // The type tells which field counts: nNumber, sSymbol or nFileEntry. A quoted text is already a
  // kNumber, because its TextId is final as soon as the text is added.
  enum Type { kNumber, kSymbol, kFileEntry } eType = kNumber;
  // Wider than 32 bits so that both -1 and 0xFFFFFFFF can be held as written and the range checked
  // later.
  int64_t nNumber = 0;
  std::string sSymbol;
  size_t nFileEntry = 0;  // index into Assembler::vFiles before sorting
  // Kept so that an error found in pass 2 can still name the source line.
  int nLine = 0;
};

// The form decides the encoding in pass 2: an immediate is checked against the immediate range, a
// raw value may be any 32-bit word, and a memory operand is packed from kind, offset and index.
struct Operand {
  enum Form { kImmediate, kMemory, kRaw } eForm = kImmediate;
  Value value;         // immediate / raw value, or the sub of a memory operand
  uint32_t nKind = 0;  // memory operands
  uint32_t nIndex = 0; // register or slot number
  bool bHasSub = false;
};

// kWords comes from .word and has no instruction word, so dwWord is not written for it.
struct Statement {
  enum Type { kInstruction, kWords } eType = kInstruction;
  int nLine = 0;
  uint32_t dwOffset = 0;  // from the code base
  uint32_t dwWord = 0;    // the instruction word
  std::vector<Operand> vOperands;  // in word order
};

// For kFile the number is looked up through nFileEntry, since it is unknown until the names are
// sorted; the other types use nValue.
struct Symbol {
  enum Type { kLabel, kText, kFile, kMem, kEqu } eType = kLabel;
  uint32_t nValue = 0;  // label number, TextId, mem index, equ value
  size_t nFileEntry = 0;
  int nLine = 0;
};

// The zero fill matters: names are compared over the full field and written to File.dat as they
// stand, padding included.
struct FileEntry {
  uint8_t abName[kFileNameSize] = {};
};

// Holds the tables that pass 1 fills and pass 2 reads. Nothing resets them, so one instance serves
// one Run.
class Assembler {
 public:
  bool Run(std::string_view source, Images* out, std::string* error);

 private:
  // Pass 1.
  void ParseLine(int line_no, std::string_view line);
  void ParseDirective(const std::vector<Token>& t, size_t i, int line);
  void ParseInstruction(const std::vector<Token>& t, size_t i, int line);
  // The parsers that take i by reference leave it just behind what they read when they succeed.
  // After a failure the caller gives up the statement, so the position no longer matters.
  bool ParseOperand(const std::vector<Token>& t, size_t& i, int line, Operand* op);
  bool ParseValue(const std::vector<Token>& t, size_t& i, int line, Value* v);
  bool ParseMemoryOperand(const std::vector<Token>& t, size_t& i, int line, const std::string& which, Operand* op);
  bool ParseRegister(const Token& tok, int line, uint32_t* reg);
  bool DefineSymbol(const std::string& name, const Symbol& s, int line);
  bool AddText(std::string_view utf8, bool explicit_index, uint32_t index, int line, uint32_t* text_id);
  bool AddFile(std::string_view utf8, int line, size_t* entry);
  void EmitPush(const Operand& op, int line);

  // Pass 2.
  bool Resolve(const Value& v, uint32_t* out);
  bool ResolveImmediate(const Value& v, uint32_t* out);
  bool EncodeOperand(const Operand& op, int line, uint32_t* out);
  void SortFiles();
  void BuildImages(Images* out);

  // Messages beyond the limit are dropped, but the list is then not empty, so the run still fails.
  void Error(int line, const std::string& msg) {
    if (vErrors.size() < kMaxErrors) vErrors.push_back({line, "line " + std::to_string(line) + ": " + msg});
  }
  bool Expect(const std::vector<Token>& t, size_t& i, std::string_view punct, int line, const char* what) {
    if (i < t.size() && t[i].eType == Token::kPunct && t[i].sText == punct) { ++i; return true; }
    Error(line, std::string("expected ") + what);
    return false;
  }

  std::vector<std::pair<int, std::string>> vErrors;  // line, message
  std::vector<Statement> vCode;
  // Counts bytes from the code base, without the script's header. It is also the offset that the
  // next label or statement gets.
  uint32_t dwCodeSize = 0;
  std::map<std::string, Symbol> mSymbols;
  std::vector<uint32_t> vLabelOffsets;  // [number - 1]
  std::vector<std::string> vLabelNames;
  platform::ByteWriter wText;            // Text.dat body, written after the header
  // Starts at the header size because a TextId is an offset into the finished Text.dat, while
  // wText holds only the body.
  uint32_t dwTextEnd = kListHeaderSize;  // next TextId
  // Starting at -1 makes the first automatic index 0 and gives a script without texts a count of
  // 0.
  int64_t nMaxReadMark = -1;
  std::vector<FileEntry> vFiles;
  std::vector<uint32_t> vFileIds;        // entry -> FileId, after sorting
  std::vector<Value> vMem;
  uint32_t dwStamp = 0;
  std::optional<Value> oStart;
  int nStartLine = 0;
  bool bScramble = false;
  bool bStampSet = false;
};

// Register names are reserved by shape, not by range: r300 is reserved although no such register
// exists, while r1a is free to name a symbol.
bool ReservedIs(const std::string& s) {
  static const char* const kWords[] = {"x", "user", "sys", "stack", "temp", "mem", "memi", "frame", "raw", "none", "call"};
  for (const char* w : kWords)
    if (s == w) return true;
  if (s.size() >= 2 && s[0] == 'r' && std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;
  return false;
}

// Labels, texts, files, memory blocks and constants share one set of names, so a label cannot
// reuse the name of a text.
bool Assembler::DefineSymbol(const std::string& name, const Symbol& s, int line) {
  if (ReservedIs(name)) {
    Error(line, "'" + name + "' is a reserved word and cannot name a symbol");
    return false;
  }
  auto it = mSymbols.find(name);
  if (it != mSymbols.end()) {
    Error(line, "'" + name + "' is already defined on line " + std::to_string(it->second.nLine));
    return false;
  }
  mSymbols[name] = s;
  return true;
}

// Appends one record: a 32-bit read-mark index, the CP932 bytes and a zero. The TextId is the
// record's offset, so a text of 5 bytes moves the next TextId on by 4 + 5 + 1 = 10. Equal texts
// are not merged.
bool Assembler::AddText(std::string_view utf8, bool explicit_index, uint32_t index, int line, uint32_t* text_id) {
  int replaced = 0;
  std::string cp = platform::Utf8ToCp932(utf8, &replaced);
  if (replaced) {
    Error(line, "the text holds a character that CP932 cannot represent");
    return false;
  }
  // The zero byte ends the record, so one inside the text would cut it short.
  if (cp.find('\0') != std::string::npos) {
    Error(line, "a text cannot hold a NUL character");
    return false;
  }
  // Automatic numbering continues after the highest index used so far: after an explicit 10 comes
  // 11, even if lower numbers are free.
  if (!explicit_index) index = static_cast<uint32_t>(nMaxReadMark + 1);
  if (index > kMaxReadMark) {
    Error(line, "read-mark index out of range (0.." + std::to_string(kMaxReadMark) + ")");
    return false;
  }
  if (static_cast<int64_t>(index) > nMaxReadMark) nMaxReadMark = index;
  *text_id = dwTextEnd;
  wText.U32(index);
  wText.Bytes(cp.data(), cp.size());
  wText.U8(0);
  dwTextEnd += static_cast<uint32_t>(4 + cp.size() + 1);
  return true;
}

// Upper-cases ASCII a-z the way the engine does for names given as strings: a byte of 0x80 or
// more is taken with the byte after it, so a trail byte is never changed.
void UpperCaseName(uint8_t* name, size_t n) {
  for (size_t i = 0; i < n && name[i]; ++i) {
    if (name[i] >= 0x80) { ++i; continue; }
    if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<uint8_t>(name[i] - 'a' + 'A');
  }
}

// Returns the position in vFiles, not the final file number. Names are upper-cased before
// comparison, so bg01 and BG01 share one entry.
bool Assembler::AddFile(std::string_view utf8, int line, size_t* entry) {
  int replaced = 0;
  std::string cp = platform::Utf8ToCp932(utf8, &replaced);
  if (replaced) {
    Error(line, "the file name holds a character that CP932 cannot represent");
    return false;
  }
  // The field needs at least one zero after the name, so a name that fills it completely is
  // refused.
  if (cp.empty() || cp.size() >= kFileNameSize || cp.find('\0') != std::string::npos) {
    Error(line, "a file name must be 1 to 31 bytes in CP932");
    return false;
  }
  FileEntry e;
  std::memcpy(e.abName, cp.data(), cp.size());
  UpperCaseName(e.abName, kFileNameSize);
  for (size_t k = 0; k < vFiles.size(); ++k)
    if (std::memcmp(vFiles[k].abName, e.abName, kFileNameSize) == 0) {
      *entry = k;  // the same name twice is one entry
      return true;
    }
  vFiles.push_back(e);
  *entry = vFiles.size() - 1;
  return true;
}

bool Assembler::ParseRegister(const Token& tok, int line, uint32_t* reg) {
  const std::string& s = tok.sText;
  // At most five digits are accepted, which keeps stoul from overflowing; leading zeros are
  // allowed, so r007 is r7.
  if (tok.eType != Token::kIdent || s.size() < 2 || s[0] != 'r' || s.size() > 6 ||
      !std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    Error(line, "expected a register r0..r254, found '" + s + "'");
    return false;
  }
  uint32_t n = static_cast<uint32_t>(std::stoul(s.substr(1)));
  if (n >= kRegisterCount) {
    Error(line, "register " + s + " out of range (r0..r254)");
    return false;
  }
  *reg = n;
  return true;
}

// Reads a number, string, file string or name. Strings have a side effect: a text or file is added
// to its table at the point where the literal is used.
bool Assembler::ParseValue(const std::vector<Token>& t, size_t& i, int line, Value* v) {
  v->nLine = line;
  if (i >= t.size()) {
    Error(line, "expected a value");
    return false;
  }
  // The minus sign is a token of its own and may stand only before a number, not before a name.
  bool negative = false;
  if (t[i].eType == Token::kPunct && t[i].sText == "-") {
    negative = true;
    ++i;
    if (i >= t.size() || t[i].eType != Token::kNumber) {
      Error(line, "expected a number after '-'");
      return false;
    }
  }
  const Token& tok = t[i];
  switch (tok.eType) {
    case Token::kNumber:
      v->eType = Value::kNumber;
      v->nNumber = negative ? -tok.nNumber : tok.nNumber;
      ++i;
      return true;
    case Token::kString: {
      uint32_t id = 0;
      if (!AddText(tok.sText, false, 0, line, &id)) return false;
      v->eType = Value::kNumber;
      v->nNumber = id;
      ++i;
      return true;
    }
    case Token::kFileString: {
      size_t entry = 0;
      if (!AddFile(tok.sText, line, &entry)) return false;
      v->eType = Value::kFileEntry;
      v->nFileEntry = entry;
      ++i;
      return true;
    }
    case Token::kIdent:
      if (tok.sText == "none") {
        v->eType = Value::kNumber;
        v->nNumber = kNoneValue;
      } else if (ReservedIs(tok.sText)) {
        Error(line, "'" + tok.sText + "' cannot be used as a value here");
        return false;
      } else {
        v->eType = Value::kSymbol;
        v->sSymbol = tok.sText;
      }
      ++i;
      return true;
    default:
      Error(line, "expected a value, found '" + tok.sText + "'");
      return false;
  }
}

// user[rN], sys[rN], temp[rN], temp[rN + x + S], mem[rN], mem[rN + S], memi[rN + D]
bool Assembler::ParseMemoryOperand(const std::vector<Token>& t, size_t& i, int line, const std::string& which,
                                   Operand* op) {
  // On entry i points at the opening bracket; the word before it is passed in which.
  op->eForm = Operand::kMemory;
  if (!Expect(t, i, "[", line, "'['")) return false;
  if (which == "stack" || which == "frame") {
    // stack and frame take a constant slot number, checked here in pass 1, where the other kinds
    // take a register.
    op->nKind = which == "stack" ? kOpStack : kOpFrame;
    uint32_t limit = which == "stack" ? kStackSlots : kFrameWords;
    if (i >= t.size() || t[i].eType != Token::kNumber || t[i].nNumber >= limit) {
      Error(line, which + "[] takes a slot number 0.." + std::to_string(limit - 1));
      return false;
    }
    op->nIndex = static_cast<uint32_t>(t[i].nNumber);
    ++i;
    return Expect(t, i, "]", line, "']'");
  }
  if (i >= t.size() || !ParseRegister(t[i], line, &op->nIndex)) return false;
  ++i;
  bool with_x = false;
  op->nKind = which == "user" ? kOpUser : which == "sys" ? kOpSystem : which == "temp" ? kOpTemp
            : which == "mem" ? kOpMem : kOpMemIndirect;
  // The parts after the register may come in either order, so temp[r1 + 4 + x] means the same as
  // temp[r1 + x + 4].
  while (i < t.size() && t[i].eType == Token::kPunct && t[i].sText == "+") {
    ++i;
    if (i < t.size() && t[i].eType == Token::kIdent && t[i].sText == "x") {
      if (op->nKind != kOpTemp || with_x) {
        Error(line, "'x' may appear once, and only in temp[]");
        return false;
      }
      with_x = true;
      ++i;
      continue;
    }
    if (op->bHasSub) {
      Error(line, "an operand takes one offset");
      return false;
    }
    if (!ParseValue(t, i, line, &op->value)) return false;
    op->bHasSub = true;
  }
  if (!Expect(t, i, "]", line, "']'")) return false;
  if ((op->nKind == kOpUser || op->nKind == kOpSystem) && op->bHasSub) {
    Error(line, which + "[] takes a register only");
    return false;
  }
  // x and the offset must come together or not at all, because the encoding has no separate mark
  // for x: an offset of 0 is the absolute form.
  if (op->nKind == kOpTemp && with_x != op->bHasSub) {
    Error(line, "temp[] is temp[rN] (absolute) or temp[rN + x + offset] with an offset 1..4095");
    return false;
  }
  if (op->nKind == kOpMemIndirect && !op->bHasSub) {
    Error(line, "memi[] needs the descriptor word: memi[rN + word]");
    return false;
  }
  return true;
}

bool Assembler::ParseOperand(const std::vector<Token>& t, size_t& i, int line, Operand* op) {
  if (i >= t.size()) {
    Error(line, "missing operand");
    return false;
  }
  const Token& tok = t[i];
  if (tok.eType == Token::kIdent) {
    const std::string& s = tok.sText;
    // Without a bracket, a word such as mem falls through to ParseValue, which rejects it as
    // reserved.
    bool bracket = i + 1 < t.size() && t[i + 1].eType == Token::kPunct && t[i + 1].sText == "[";
    if (bracket && (s == "user" || s == "sys" || s == "stack" || s == "temp" || s == "mem" || s == "memi" || s == "frame")) {
      ++i;
      return ParseMemoryOperand(t, i, line, s, op);
    }
    if (s == "x") {
      op->eForm = Operand::kMemory;
      op->nKind = kOpFrameBase;
      ++i;
      return true;
    }
    if (s == "raw") {
      ++i;
      op->eForm = Operand::kRaw;
      return Expect(t, i, "(", line, "'(' after raw") && ParseValue(t, i, line, &op->value) &&
             Expect(t, i, ")", line, "')'");
    }
    // A name like r1a is not reserved, so it skips this branch and is taken as a symbol below.
    if (s.size() >= 2 && s[0] == 'r' && ReservedIs(s)) {
      op->eForm = Operand::kMemory;
      op->nKind = kOpRegister;
      if (!ParseRegister(tok, line, &op->nIndex)) return false;
      ++i;
      return true;
    }
  }
  op->eForm = Operand::kImmediate;
  return ParseValue(t, i, line, &op->value);
}

// A push is two words, the instruction and its operand, hence 8 bytes.
void Assembler::EmitPush(const Operand& op, int line) {
  Statement s;
  s.nLine = line;
  s.dwOffset = dwCodeSize;
  s.dwWord = 0x01001f;  // push
  s.vOperands.push_back(op);
  dwCodeSize += 8;
  vCode.push_back(std::move(s));
}

// Handles call, which expands into several statements, and the flow instructions, which make one
// statement each. A statement is added only after its operands have parsed.
void Assembler::ParseInstruction(const std::vector<Token>& t, size_t i, int line) {
  const std::string& mnemonic = t[i].sText;
  ++i;
  // Only reports what is left on the line; the statement before it is still added.
  auto end_of_line = [&]() {
    if (i < t.size()) Error(line, "unexpected '" + t[i].sText + "'");
  };
  // call foo(r1, 5) -> r3 becomes push 5, push r1 and a call_command holding the code and 3, in 8
  // + 8 + 12 = 28 bytes. A label on the line points at the first push.
  if (mnemonic == "call") {
    // call NAME|CODE [(args...)] [-> rN]
    if (i >= t.size()) return Error(line, "call needs a command name or code");
    const CommandInfo* info = nullptr;
    uint32_t code = 0;
    if (t[i].eType == Token::kIdent) {
      info = command_catalog::FindByName(t[i].sText);
      // Flow commands are refused here, as they are written as instructions under their own names.
      if (!info || info->Group() == command_catalog::kFlowGroup)
        return Error(line, "unknown command '" + t[i].sText + "'");
      code = info->dwCode;
    } else if (t[i].eType == Token::kNumber) {
      code = static_cast<uint32_t>(t[i].nNumber);
      if (!command_catalog::FindByCode(code) || (code >> 16) == command_catalog::kFlowGroup) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "no command has the code 0x%06x (call_command writes any code)", code);
        return Error(line, buf);
      }
    } else {
      return Error(line, "call needs a command name or code");
    }
    ++i;
    std::vector<Operand> args;
    if (i < t.size() && t[i].eType == Token::kPunct && t[i].sText == "(") {
      ++i;
      if (i < t.size() && t[i].eType == Token::kPunct && t[i].sText == ")") {
        ++i;
      } else {
        for (;;) {
          Operand op;
          if (!ParseOperand(t, i, line, &op)) return;
          args.push_back(std::move(op));
          if (i < t.size() && t[i].eType == Token::kPunct && t[i].sText == ",") { ++i; continue; }
          if (!Expect(t, i, ")", line, "',' or ')'")) return;
          break;
        }
      }
    }
    // Without an arrow the result word is 0, the same word that -> r0 gives.
    uint32_t result = 0;
    if (i < t.size() && t[i].eType == Token::kPunct && t[i].sText == "->") {
      ++i;
      if (i >= t.size() || !ParseRegister(t[i], line, &result)) return;
      ++i;
    }
    end_of_line();
    // A handler's first pop is its first argument, so the arguments go on last to first.
    for (size_t k = args.size(); k-- > 0;) EmitPush(args[k], line);
    Statement s;
    s.nLine = line;
    s.dwOffset = dwCodeSize;
    s.dwWord = command_catalog::kCallCommandCode;
    Operand c, r;
    // The code and the register number are bare words, so they must bypass the operand encoding
    // and the immediate range.
    c.eForm = r.eForm = Operand::kRaw;
    c.value.nNumber = code;
    r.value.nNumber = result;
    s.vOperands = {c, r};
    dwCodeSize += 12;
    vCode.push_back(std::move(s));
    return;
  }

  const CommandInfo* info = command_catalog::FindByName(mnemonic);
  if (!info || info->Group() != command_catalog::kFlowGroup) return Error(line, "unknown instruction '" + mnemonic + "'");
  Statement s;
  s.nLine = line;
  s.dwOffset = dwCodeSize;
  s.dwWord = info->dwCode;
  auto comma = [&]() { return Expect(t, i, ",", line, "','"); };
  // The shape from the catalog sets how many operands follow, and so the size of the instruction.
  switch (info->eShape) {
    case FlowShape::kNone:
      break;
    case FlowShape::kA: {
      Operand a;
      if (!ParseOperand(t, i, line, &a)) return;
      s.vOperands.push_back(a);
      break;
    }
    case FlowShape::kAB: {
      Operand a, b;
      if (!ParseOperand(t, i, line, &a) || !comma() || !ParseOperand(t, i, line, &b)) return;
      // raw() passes this test, so a ready-made word can still be given as the destination.
      if (a.eForm == Operand::kImmediate) return Error(line, mnemonic + " writes its first operand: it cannot be a constant");
      s.vOperands = {a, b};
      break;
    }
    case FlowShape::kLabelCond: {
      Operand label, cond;
      // The label's number is stored as a plain word. It may belong to a label further down, since
      // the name is looked up in pass 2.
      label.eForm = Operand::kRaw;
      if (!ParseValue(t, i, line, &label.value) || !comma() || !ParseOperand(t, i, line, &cond)) return;
      s.vOperands = {label, cond};
      break;
    }
    case FlowShape::kReg: {
      Operand r;
      r.eForm = Operand::kRaw;
      uint32_t reg = 0;
      if (i >= t.size() || !ParseRegister(t[i], line, &reg)) return;
      ++i;
      r.value.nNumber = reg;
      s.vOperands.push_back(r);
      break;
    }
    case FlowShape::kCall: {
      // call_command CODE|NAME, INDEX: the raw form, any words.
      Operand c, r;
      c.eForm = r.eForm = Operand::kRaw;
      // A name here is looked up as a command, never as a symbol; flow commands are accepted too,
      // unlike in call.
      if (i < t.size() && t[i].eType == Token::kIdent) {
        const CommandInfo* cmd = command_catalog::FindByName(t[i].sText);
        if (!cmd) return Error(line, "unknown command '" + t[i].sText + "'");
        c.value.nNumber = cmd->dwCode;
        ++i;
      } else if (!ParseValue(t, i, line, &c.value)) {
        return;
      }
      if (!comma() || !ParseValue(t, i, line, &r.value)) return;
      s.vOperands = {c, r};
      break;
    }
  }
  end_of_line();
  // Has to match what BuildImages writes, one word plus one per operand, or later labels would
  // point to wrong places. Two operands make 12 bytes.
  dwCodeSize += 4 * static_cast<uint32_t>(1 + s.vOperands.size());
  vCode.push_back(std::move(s));
}

void Assembler::ParseDirective(const std::vector<Token>& t, size_t i, int line) {
  const std::string d = t[i].sText;
  ++i;
  auto name_at = [&](std::string* name) {
    if (i >= t.size() || t[i].eType != Token::kIdent) {
      Error(line, d + " needs a name");
      return false;
    }
    *name = t[i++].sText;
    return true;
  };
  auto done = [&]() {
    if (i < t.size()) Error(line, "unexpected '" + t[i].sText + "'");
  };
  if (d == ".stamp") {
    Value v;
    if (!ParseValue(t, i, line, &v)) return;
    // The range covers signed and unsigned spellings, so -1 and 0xFFFFFFFF give the same stamp.
    // Names are refused because they have no value yet in pass 1.
    if (v.eType != Value::kNumber || v.nNumber < INT32_MIN || v.nNumber > UINT32_MAX) return Error(line, ".stamp takes a 32-bit number");
    if (bStampSet) return Error(line, ".stamp given twice");
    bStampSet = true;
    dwStamp = static_cast<uint32_t>(v.nNumber);
    return done();
  }
  if (d == ".start") {
    if (oStart) return Error(line, ".start given twice");
    Value v;
    if (!ParseValue(t, i, line, &v)) return;
    // Kept unresolved, so .start may stand above the label it names.
    oStart = v;
    nStartLine = line;
    return done();
  }
  if (d == ".scramble") {
    // Applied when the lists are finished, so the directive works from any line. Script.src is not
    // affected.
    bScramble = true;
    return done();
  }
  if (d == ".equ") {
    std::string name;
    Value v;
    if (!name_at(&name) || !ParseValue(t, i, line, &v)) return;
    // A quoted text passes as a number, namely its TextId. Another .equ name does not, because
    // names are resolved only later.
    if (v.eType != Value::kNumber || v.nNumber < INT32_MIN || v.nNumber > UINT32_MAX) return Error(line, ".equ takes a 32-bit number");
    Symbol s;
    s.eType = Symbol::kEqu;
    s.nValue = static_cast<uint32_t>(v.nNumber);
    s.nLine = line;
    DefineSymbol(name, s, line);
    return done();
  }
  if (d == ".text") {
    std::string name;
    if (!name_at(&name)) return;
    bool explicit_index = false;
    uint32_t index = 0;
    // The number is optional; without it AddText picks the next index.
    if (i < t.size() && t[i].eType == Token::kNumber) {
      if (t[i].nNumber > kMaxReadMark) return Error(line, "read-mark index out of range (0.." + std::to_string(kMaxReadMark) + ")");
      explicit_index = true;
      index = static_cast<uint32_t>(t[i++].nNumber);
    }
    if (i >= t.size() || t[i].eType != Token::kString) return Error(line, ".text needs a quoted text");
    Symbol s;
    s.eType = Symbol::kText;
    s.nLine = line;
    if (!AddText(t[i].sText, explicit_index, index, line, &s.nValue)) return;
    ++i;
    DefineSymbol(name, s, line);
    return done();
  }
  if (d == ".file") {
    std::string name;
    if (!name_at(&name)) return;
    if (i >= t.size() || (t[i].eType != Token::kString && t[i].eType != Token::kFileString))
      return Error(line, ".file needs a quoted file name");
    Symbol s;
    s.eType = Symbol::kFile;
    s.nLine = line;
    if (!AddFile(t[i].sText, line, &s.nFileEntry)) return;
    ++i;
    DefineSymbol(name, s, line);
    return done();
  }
  if (d == ".mem" || d == ".word") {
    Symbol s;
    std::string name;
    if (d == ".mem") {
      if (!name_at(&name)) return;
      s.eType = Symbol::kMem;
      // The symbol stands for the index of the block's first word, so it is taken before the words
      // are added. After .mem A 1, 2, 3 as the first block, a following .mem B gets index 3.
      s.nValue = static_cast<uint32_t>(vMem.size());
      s.nLine = line;
    }
    Statement words;
    words.eType = Statement::kWords;
    words.nLine = line;
    words.dwOffset = dwCodeSize;
    for (;;) {
      Operand op;
      // Raw, so the full 32-bit range is allowed and not just that of immediates.
      op.eForm = Operand::kRaw;
      if (!ParseValue(t, i, line, &op.value)) return;
      if (d == ".mem") vMem.push_back(op.value);
      else words.vOperands.push_back(op);
      if (i < t.size() && t[i].eType == Token::kPunct && t[i].sText == ",") { ++i; continue; }
      break;
    }
    done();
    if (d == ".mem") {
      DefineSymbol(name, s, line);
    } else {
      // Words from .word lie in the code itself, so they move the offsets of everything behind
      // them.
      dwCodeSize += 4 * static_cast<uint32_t>(words.vOperands.size());
      vCode.push_back(std::move(words));
    }
    return;
  }
  Error(line, "unknown directive '" + d + "'");
}

void Assembler::ParseLine(int line_no, std::string_view line) {
  std::vector<Token> t;
  std::string lex_error;
  // A line that cannot be split into tokens is dropped whole, labels included.
  if (!LexLine(line, &t, &lex_error)) return Error(line_no, lex_error);
  size_t i = 0;
  // Labels: NAME ':' (any number, before a statement).
  while (i + 1 < t.size() && t[i].eType == Token::kIdent && t[i + 1].eType == Token::kPunct && t[i + 1].sText == ":") {
    Symbol s;
    s.eType = Symbol::kLabel;
    // Label numbers start at 1, and number n has its offset at index n - 1.
    s.nValue = static_cast<uint32_t>(vLabelOffsets.size() + 1);
    s.nLine = line_no;
    // A rejected name uses up no number, which keeps numbers, offsets and names in step.
    if (DefineSymbol(t[i].sText, s, line_no)) {
      vLabelOffsets.push_back(dwCodeSize);
      vLabelNames.push_back(t[i].sText);
    }
    i += 2;
  }
  if (i >= t.size()) return;
  if (t[i].eType == Token::kDirective) return ParseDirective(t, i, line_no);
  if (t[i].eType == Token::kIdent) return ParseInstruction(t, i, line_no);
  Error(line_no, "expected an instruction, found '" + t[i].sText + "'");
}

// Sorts positions rather than entries, because values and symbols already hold positions in
// vFiles. For names C, A, B the order is 1, 2, 0 and the resulting file numbers are 2, 0, 1.
void Assembler::SortFiles() {
  std::vector<size_t> order(vFiles.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::memcmp(vFiles[a].abName, vFiles[b].abName, kFileNameSize) < 0;
  });
  vFileIds.assign(vFiles.size(), 0);
  for (size_t rank = 0; rank < order.size(); ++rank) vFileIds[order[rank]] = static_cast<uint32_t>(rank);
}

// Gives the final 32-bit word for a value. A label yields its number, not its code offset; a file
// yields its place among the sorted names.
bool Assembler::Resolve(const Value& v, uint32_t* out) {
  switch (v.eType) {
    case Value::kNumber:
      if (v.nNumber < INT32_MIN || v.nNumber > UINT32_MAX) {
        Error(v.nLine, "value does not fit in 32 bits");
        return false;
      }
      *out = static_cast<uint32_t>(v.nNumber);
      return true;
    case Value::kFileEntry:
      *out = vFileIds[v.nFileEntry];
      return true;
    case Value::kSymbol: {
      auto it = mSymbols.find(v.sSymbol);
      if (it == mSymbols.end()) {
        Error(v.nLine, "undefined name '" + v.sSymbol + "'");
        return false;
      }
      *out = it->second.eType == Symbol::kFile ? vFileIds[it->second.nFileEntry] : it->second.nValue;
      return true;
    }
  }
  return false;
}

bool Assembler::ResolveImmediate(const Value& v, uint32_t* out) {
  if (!Resolve(v, out)) return false;
  // A written number keeps its sign for the check: -5 is in range, but as an unsigned word it
  // would be 0xFFFFFFFB, far above the positive limit.
  int64_t signed_value = v.eType == Value::kNumber ? v.nNumber : static_cast<int64_t>(*out);
  if (!ImmediateFits(signed_value)) {
    Error(v.nLine, "immediate out of range (0..0x0FFFFFFF or -0x60000000..-1); use raw() for any word");
    return false;
  }
  return true;
}

bool Assembler::EncodeOperand(const Operand& op, int line, uint32_t* out) {
  switch (op.eForm) {
    case Operand::kImmediate:
      return ResolveImmediate(op.value, out);
    case Operand::kRaw:
      return Resolve(op.value, out);
    case Operand::kMemory: {
      uint32_t sub = 0;
      if (op.bHasSub) {
        if (!Resolve(op.value, &sub)) return false;
        // For temp[] an offset of 0 would produce the same word as the absolute form, so the
        // lowest offset there is 1.
        uint32_t lo = op.nKind == kOpTemp ? 1 : 0;
        // Offsets are compared unsigned, so -1 turns into 0xFFFFFFFF and fails the upper limit;
        // the message casts it back to show -1.
        if (sub < lo || sub > kSubMax) {
          Error(line, "operand offset " + std::to_string(static_cast<int32_t>(sub)) + " out of range (" +
                          std::to_string(lo) + "..4095)");
          return false;
        }
      }
      *out = OperandWord(op.nKind, sub, op.nKind == kOpFrameBase ? 0 : op.nIndex);
      return true;
    }
  }
  return false;
}

// Writes 16 bytes: the marker, 11 zeros and the count. The marker is '$' for a scrambled list and
// 0 for a plain one.
void WriteListHeader(platform::ByteWriter& w, bool scrambled, uint32_t count) {
  w.U8(scrambled ? '$' : 0);
  w.Zeros(11);
  w.U32(count);
}

std::vector<uint8_t> FinishList(platform::ByteWriter& w, bool scramble) {
  std::vector<uint8_t> v = w.Take();
  // The header stays readable, so the marker and count can be read before the body is unscrambled.
  // An empty list has no body to scramble.
  if (scramble && v.size() > kListHeaderSize) AdvDataScramble(v.data() + kListHeaderSize, v.size() - kListHeaderSize);
  return v;
}

void Assembler::BuildImages(Images* out) {
  // Script.src
  uint32_t start = kCodeBase;
  if (oStart) {
    uint32_t v = 0;
    // A label needs its own path, because Resolve would return its number and the start field
    // needs an offset.
    bool label = oStart->eType == Value::kSymbol && mSymbols.count(oStart->sSymbol) &&
                 mSymbols[oStart->sSymbol].eType == Symbol::kLabel;
    if (oStart->eType == Value::kSymbol && !mSymbols.count(oStart->sSymbol)) {
      Error(nStartLine, "undefined label '" + oStart->sSymbol + "'");
    } else if (oStart->eType == Value::kSymbol && !label) {
      Error(nStartLine, ".start takes a label or a code offset");
    } else if (label) {
      start = kCodeBase + vLabelOffsets[mSymbols[oStart->sSymbol].nValue - 1];
    } else if (Resolve(*oStart, &v)) {
      // A plain number counts from the code base, so .start 8 gives kCodeBase + 8. Negative
      // numbers become large unsigned ones and fail the size test.
      if (v % 4 || v > dwCodeSize) Error(nStartLine, ".start offset must be a multiple of 4 inside the code");
      else start = kCodeBase + v;
    }
  }
  platform::ByteWriter ws;
  ws.U32(kScriptMagic);
  ws.U32(dwStamp);
  ws.U32(start);
  for (const Statement& s : vCode) {
    if (s.eType == Statement::kInstruction) ws.U32(s.dwWord);
    for (const Operand& op : s.vOperands) {
      uint32_t w = 0;
      // If encoding fails, a word is still written and the loop goes on, so errors in later
      // operands are reported as well.
      EncodeOperand(op, s.nLine, &w);
      ws.U32(w);
    }
  }
  out->vScript = ws.Take();

  // File.dat: sorted names.
  platform::ByteWriter wf;
  WriteListHeader(wf, bScramble, static_cast<uint32_t>(vFiles.size()));
  std::vector<const FileEntry*> sorted(vFiles.size());
  // Turns the mapping from entry to number around, so that each name lands at the place its number
  // says.
  for (size_t k = 0; k < vFiles.size(); ++k) sorted[vFileIds[k]] = &vFiles[k];
  for (const FileEntry* e : sorted) wf.Bytes(e->abName, kFileNameSize);
  out->vFile = FinishList(wf, bScramble);

  // Text.dat: the count is the number of read marks, one past the highest index.
  platform::ByteWriter wt;
  // A single text with index 10 gives a count of 11, so the count can be larger than the number of
  // texts.
  WriteListHeader(wt, bScramble, static_cast<uint32_t>(nMaxReadMark + 1));
  wt.Bytes(wText.Data(), wText.Pos());
  out->vText = FinishList(wt, bScramble);

  // Mem.dat
  platform::ByteWriter wm;
  WriteListHeader(wm, bScramble, static_cast<uint32_t>(vMem.size()));
  for (const Value& v : vMem) {
    uint32_t w = 0;
    Resolve(v, &w);
    wm.U32(w);
  }
  out->vMem = FinishList(wm, bScramble);

  // Point.dat: the label table read backwards from the end of the file.
  platform::ByteWriter wp;
  WriteListHeader(wp, bScramble, static_cast<uint32_t>(vLabelOffsets.size()));
  // Label 1 ends up as the last word and label n stands n words before the end of the file. Three
  // labels are written in the order 3, 2, 1.
  for (size_t k = vLabelOffsets.size(); k-- > 0;) wp.U32(vLabelOffsets[k]);
  out->vPoint = FinishList(wp, bScramble);

  out->mSymbols.clear();
  out->mLabelOffsets.clear();
  for (const auto& [name, s] : mSymbols)
    out->mSymbols[name] = s.eType == Symbol::kFile ? vFileIds[s.nFileEntry] : s.nValue;
  // These offsets count from the code base, as in Point.dat, and not from the start of Script.src.
  for (size_t k = 0; k < vLabelNames.size(); ++k) out->mLabelOffsets[vLabelNames[k]] = vLabelOffsets[k];
}

bool Assembler::Run(std::string_view source, Images* out, std::string* error) {
  // Skips a UTF-8 byte order mark, which would otherwise reach the lexer as part of the first
  // line.
  if (source.size() >= 3 && static_cast<uint8_t>(source[0]) == 0xEF && static_cast<uint8_t>(source[1]) == 0xBB &&
      static_cast<uint8_t>(source[2]) == 0xBF)
    source.remove_prefix(3);
  int line_no = 0;
  // The second condition lets empty source pass through once as a single blank line.
  while (!source.empty() || line_no == 0) {
    ++line_no;
    size_t nl = source.find('\n');
    std::string_view line = source.substr(0, nl);
    // Accepts files with CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParseLine(line_no, line);
    // The last line has no newline, so there is nothing left to remove.
    if (nl == std::string_view::npos) break;
    source.remove_prefix(nl + 1);
  }
  // Pass 2 runs even after errors, so undefined names and range errors are reported as well.
  SortFiles();
  BuildImages(out);
  if (!vErrors.empty()) {
    if (error) {
      // Errors from both passes are merged by line number; the stable sort keeps those of one line
      // in the order they were found.
      std::stable_sort(vErrors.begin(), vErrors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      error->clear();
      for (const auto& e : vErrors) *error += e.second + "\n";
    }
    return false;
  }
  return true;
}

}  // namespace

// Builds into a local set of images, so on failure the caller's images stay as they were.
bool AssembleImages(std::string_view source, Images* out, std::string* error) {
  Assembler a;
  Images images;
  if (!a.Run(source, &images, error)) return false;
  *out = std::move(images);
  return true;
}

}  // namespace sasm
