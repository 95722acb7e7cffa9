// sasm: the golden source (every flow instruction and operand kind) decoded word by word and
// read back through the disassembler; the data lists; scrambling; errors naming their line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/script/command_catalog.h"
#include "engine/script/data_scramble.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "tools/sasm/sasm.h"

namespace {

// Test sources hold UTF-8 (this file is compiled to CP932 literals, so u8"" is used).
std::string_view U8(const char* s) { return {s}; }

// A failed read is reported without stopping, so the caller goes on to assemble whatever bytes
// came back, possibly none.
std::string ReadGolden() {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(platform::FileReadAll(std::string(SORVANE_SOURCE_DIR) + "/tests/sasm/golden.sasm", &bytes));
  return std::string(bytes.begin(), bytes.end());
}

// Takes a byte offset, not a word index, and the offset need not be a multiple of four: the text
// records below start at odd places. A read past the end marks the test failed but still returns a
// value, so the comparison that follows may fail as well.
uint32_t WordAt(const std::vector<uint8_t>& v, size_t at) {
  platform::ByteReader r(v.data(), v.size());
  r.Seek(at);
  uint32_t w = r.U32();
  EXPECT_TRUE(r.Ok()) << "no word at " << at;
  return w;
}

// Code offsets count from the byte after the 12-byte script header, the same base the label table
// uses. Code offset 4, for example, is image byte 16.
uint32_t CodeWord(const sasm::Images& im, uint32_t code_offset) { return WordAt(im.vScript, 12 + code_offset); }

// Holds the freshly assembled golden images for one test. Label() and Offset() answer different
// questions about a name: the first gives the number an operand carries, the second the place in
// the code.
class GoldenTest : public ::testing::Test {
 protected:
  // gtest skips the test body after a fatal failure here, so the tests can rely on im being
  // filled.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sasm::AssembleImages(ReadGolden(), &im, &error)) << error;
  }
  // The value a name stands for as an operand: a label number counted from 1, a text record's byte
  // offset, a file index or a word index into the mem image. An unknown name throws from at()
  // instead of adding an entry, as operator[] would.
  uint32_t Label(const char* name) { return im.mSymbols.at(name); }
  // Only code labels have an entry here, as byte offsets from the code base.
  uint32_t Offset(const char* name) { return im.mLabelOffsets.at(name); }
  sasm::Images im;
};

}  // namespace

TEST_F(GoldenTest, HeaderStampAndStartLabel) {
  // Checked once as a number and once as characters, which together pin the little-endian order:
  // 0x53 is 'S' and comes first in the image.
  EXPECT_EQ(WordAt(im.vScript, 0), 0x30327653u);
  EXPECT_EQ(std::memcmp(im.vScript.data(), "Sv20", 4), 0);
  EXPECT_EQ(WordAt(im.vScript, 4), 0x20240501u);
  // The start word counts from the beginning of the image, not from the code base, hence the added
  // 12. With main at code offset 4 it holds 16.
  EXPECT_EQ(WordAt(im.vScript, 8), 12 + Offset("main"));
}

// Walks the code instruction by instruction and collects the distinct flow codes. A set ignores
// repeats, so the golden source may use an instruction several times but must use each at least
// once.
TEST_F(GoldenTest, UsesEveryFlowInstructionOnce) {
  std::set<uint32_t> seen;
  for (uint32_t at = 0; at + 4 <= im.vScript.size() - 12;) {
    uint32_t w = CodeWord(im, at);
    const command_catalog::CommandInfo* c = command_catalog::FindByCode(w);
    // Flow instructions have 1 in their upper 16 bits. A word that is not one is stepped over
    // singly, so the walk goes on after raw data.
    if (w >> 16 != 1 || !c) { at += 4; continue; }  // the trailing .word
    seen.insert(w);
    // The number of operand words follows from the catalog's shape: none, one, or two for the
    // remaining shapes. A shape with another length needs its own branch here, or the walk would
    // lose step with the code.
    size_t n = c->eShape == command_catalog::FlowShape::kNone ? 0
             : c->eShape == command_catalog::FlowShape::kA || c->eShape == command_catalog::FlowShape::kReg ? 1 : 2;
    // Operands are skipped with their instruction so that an operand value that looks like a flow
    // code is not counted. A mov has n = 2 and advances 12 bytes.
    at += static_cast<uint32_t>(4 * (1 + n));
  }
  // The expected count has to change together with the catalog and the golden source when a flow
  // instruction is added.
  EXPECT_EQ(seen.size(), 33u);
}

TEST_F(GoldenTest, OperandWordsOfEveryKind) {
  uint32_t m = Offset("main");
  // In an operand word the top four bits give the kind, bits 16 to 27 a constant offset and the
  // low bits the register or slot. So temp[r4 + x + 7] is 0x50070004: kind 5, offset 7, register
  // 4. Plain immediates are stored as they are, and negative ones start at 0xA0000000, just above
  // the last kind, 9.
  struct Case { uint32_t at; uint32_t words[3]; const char* what; };
  // Offsets from main; each mov is three words.
  const Case cases[] = {
      {0, {0x010001, 0x40000001, 5}, "mov r1, 5"},
      {12, {0x010001, 0x10000001, 0xFFFFFFFF}, "user[r1], -1"},
      {24, {0x010001, 0x20000002, 0x0FFFFFFF}, "sys[r2], none"},
      {36, {0x010001, 0x30000003, 0x0FFFFFFF}, "stack[3]"},
      {48, {0x010001, 0x50000004, 0xA0000000}, "temp[r4], lowest negative immediate"},
      {60, {0x010001, 0x50070004, 3}, "temp[r4 + x + 7], .equ"},
      {72, {0x010001, 0x60000005, 0x60000005}, "mem[r5 + table] (table = word 0), mem[r5]"},
      {84, {0x010001, 0x70060006, 0x70000006}, "memi[r6 + desc], memi[r6 + 0]"},
      {96, {0x010001, 0x80000002, 0x90000000}, "frame[2], x"},
      {108, {0x010001, 0x10000005, 0xFFFFFFFF}, "raw words"},
  };
  for (const Case& c : cases)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(CodeWord(im, m + c.at + 4 * k), c.words[k]) << c.what << " word " << k;
}

TEST_F(GoldenTest, JumpsCallsAndRawWords) {
  // Find instructions by their words: the golden source is fixed, so offsets are too.
  auto find = [&](uint32_t word) {
    // Every word is compared, operands included, and the first match wins. A searched value must
    // therefore not turn up earlier in the golden code as an operand; the lookup of 0x120000
    // below, on the other hand, depends on operands being searched.
    for (uint32_t at = 0; at + 4 <= im.vScript.size() - 12; at += 4)
      if (CodeWord(im, at) == word) return at;
    // The search fails softly: the caller goes on with offset 0, so later mismatches in this test
    // can be mere consequences of this one. The u suffix keeps both return types of the lambda the
    // same.
    ADD_FAILURE() << std::hex << word;
    return 0u;
  };
  uint32_t lnot = find(0x010014);
  EXPECT_EQ(CodeWord(im, lnot + 4), 7u);  // raw register number
  EXPECT_EQ(CodeWord(im, find(0x01001d) + 4), 8u);
  // Jumps and calls carry the label's number, not its offset. The offset is found through the
  // label table.
  EXPECT_EQ(CodeWord(im, find(0x01000b) + 4), Label("sub1"));
  // The jump target comes first and the tested operand second, here r1 as 0x40000001. The
  // instruction takes 12 bytes, which is why the call checked next is looked for at ifn + 12.
  uint32_t ifn = find(0x01000a);
  EXPECT_EQ(CodeWord(im, ifn + 4), Label("done"));
  EXPECT_EQ(CodeWord(im, ifn + 8), 0x40000001u);
  EXPECT_EQ(CodeWord(im, find(0x010009) + 4), Label("main"));
  EXPECT_EQ(CodeWord(im, find(0x010020) + 4), 2u);
  // call sp_set_pos(layer, 1): push 1, push 3, then the call with result register 0.
  uint32_t call = ifn + 12;
  // Arguments are pushed last to first, so the 1 precedes the layer, which assembles to 3. Two
  // pushes of two words and a call of three make 28 bytes, where the next call begins.
  const uint32_t expect[] = {0x01001f, 1, 0x01001f, 3, 0x010017, 0x030004, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(CodeWord(im, call + 4 * k), expect[k]) << k;
  EXPECT_EQ(CodeWord(im, call + 28), 0x010017u);
  EXPECT_EQ(CodeWord(im, call + 32), 0x040012u);  // get_bgm_ch
  EXPECT_EQ(CodeWord(im, call + 36), 10u);        // -> r10
  // The second call fills bytes 28 to 39, so the third starts at 40 and its command code is one
  // word further on.
  EXPECT_EQ(CodeWord(im, call + 44), 0x12000au);  // an occupied slot called by code
  // The search hits the command code, which is the call's first operand, so the instruction itself
  // lies one word earlier.
  uint32_t raw_call = find(0x120000) - 4;
  EXPECT_EQ(CodeWord(im, raw_call), 0x010017u);
  EXPECT_EQ(CodeWord(im, raw_call + 8), 300u);
  // The image size less the header and one word gives the last code word: size - 12 - 4. The
  // golden source must keep its .word at the very end.
  EXPECT_EQ(CodeWord(im, static_cast<uint32_t>(im.vScript.size() - 16)), 0xDEADBEEFu);
}

TEST_F(GoldenTest, LabelTableHoldsCodeBaseOffsetsReadBackwards) {
  EXPECT_EQ(Offset("sub1"), 0u);
  EXPECT_EQ(Offset("main"), 4u);  // after the one-word ret
  // Label numbers start at 1 and follow the order of definition.
  EXPECT_EQ(Label("sub1"), 1u);
  EXPECT_EQ(Label("main"), 2u);
  EXPECT_EQ(Label("done"), 3u);
  const std::vector<uint8_t>& p = im.vPoint;
  ASSERT_EQ(p.size(), 16u + 3 * 4);
  // Entries are addressed from the end of the image: in these 28 bytes sub1 is at 24, main at 20
  // and done at 16. Number 0 would point just past the end, so it cannot name a label.
  for (const char* name : {"sub1", "main", "done"}) EXPECT_EQ(WordAt(p, p.size() - 4 * Label(name)), Offset(name)) << name;
  // The word at a label's offset is the instruction placed after it.
  EXPECT_EQ(CodeWord(im, Offset("sub1")), 0x010018u);  // ret
  EXPECT_EQ(CodeWord(im, Offset("done")), 0x010015u);  // end
}

TEST_F(GoldenTest, TextIdsAreRecordOffsets) {
  const std::vector<uint8_t>& t = im.vText;
  // A plain list has 0 in its first byte; a scrambled one has '$' there.
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(WordAt(t, 12), 10u);  // read marks 0..9 (7 given, then 8, 9 in order)
  std::string hello = platform::Utf8ToCp932(U8(u8"こんにちは"));
  // A text id is the byte offset of its record in the image, so the first record's id equals the
  // 16-byte header size.
  EXPECT_EQ(Label("hello"), 16u);
  EXPECT_EQ(WordAt(t, 16), 7u);
  // A record is a 4-byte read mark followed by the string in CP932 and its NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data() + 20)), hello);
  uint32_t name = Label("name");
  // Records are packed without alignment. Five two-byte characters make 10 bytes, so this id is 16
  // + 4 + 10 + 1 = 31.
  EXPECT_EQ(name, 16 + 4 + hello.size() + 1);
  EXPECT_EQ(WordAt(t, name), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data() + name + 4)), platform::Utf8ToCp932(U8(u8"名前")));
  // The inline text of the text command comes next, with the next read mark, and is what was pushed.
  uint32_t inline_id = name + 4 + 4 + 1;
  EXPECT_EQ(WordAt(t, inline_id), 9u);
  EXPECT_EQ(t.back(), 0);
  // The last record holds two bytes of text: 40 + 4 + 2 + 1 = 47 bytes in all. Nothing may follow
  // its NUL.
  EXPECT_EQ(inline_id + 4 + 2 + 1, t.size());
}

TEST_F(GoldenTest, FileNamesSortedUpperCasedAndPadded) {
  const std::vector<uint8_t>& f = im.vFile;
  ASSERT_EQ(f.size(), 16u + 2 * 32);
  EXPECT_EQ(WordAt(f, 12), 2u);
  // One byte more than a slot, so the copies stay terminated whatever the 32 bytes hold.
  char a[33] = {}, b[33] = {};
  std::memcpy(a, f.data() + 16, 32);
  std::memcpy(b, f.data() + 48, 32);
  EXPECT_STREQ(a, "BG/SKY01.PNG");
  EXPECT_STREQ(b, "SE_A.OGG");
  // Checks the padding of the first slot from the end of its name, byte 28, up to the start of the
  // second slot at 48.
  for (size_t i = 16 + std::strlen(a); i < 48; ++i) EXPECT_EQ(f[i], 0);
  // A file's number is its place in the sorted list, not its order in the source.
  EXPECT_EQ(Label("bg"), 0u);
  EXPECT_EQ(Label("se"), 1u);
}

TEST_F(GoldenTest, MemTablesHoldResolvedValues) {
  const std::vector<uint8_t>& m = im.vMem;
  // List entries are full 32-bit words: 0x7FFFFFFF is accepted here, although the same value would
  // be out of range as an instruction's immediate. Names are replaced by the same numbers an
  // operand would get.
  const uint32_t words[] = {1, 0xFFFFFFFE, 0x7FFFFFFF, Label("main"), Label("hello"), Label("bg"), 0x00050000};
  ASSERT_EQ(m.size(), 16u + 4 * std::size(words));
  for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(WordAt(m, 16 + 4 * i), words[i]) << i;
  EXPECT_EQ(Label("table"), 0u);
  // Mem names count words, not bytes: six values precede desc, so it is 6. That is the 6 in the
  // operand word 0x70060006 for memi[r6 + desc].
  EXPECT_EQ(Label("desc"), 6u);
}

// The disassembler is given only the script and the label table, so only those two images are
// compared after the round trip.
TEST_F(GoldenTest, DisassemblyAssemblesToTheSameImages) {
  std::string text, error;
  ASSERT_TRUE(sasm::Disassemble(im.vScript.data(), im.vScript.size(), im.vPoint.data(), im.vPoint.size(), &text, &error)) << error;
  EXPECT_NE(text.find("call sp_set_pos"), std::string::npos);
  EXPECT_NE(text.find("mov temp[r4 + x + 7], 3"), std::string::npos);
  // Label names are not kept in the images, so the disassembly makes them up from the number: done
  // is label 3 and comes back as L3.
  EXPECT_NE(text.find("if_not_goto L3, r1"), std::string::npos);
  EXPECT_NE(text.find(".word 0xdeadbeef"), std::string::npos);
  sasm::Images again;
  ASSERT_TRUE(sasm::AssembleImages(text, &again, &error)) << error << text;
  EXPECT_EQ(again.vScript, im.vScript);
  EXPECT_EQ(again.vPoint, im.vPoint);
}

TEST(Sasm, DisassemblerShowsStrayWordsAndRejectsNonScripts) {
  std::string text, error;
  // The first word is not the script stamp, which is reason enough to refuse the buffer with an
  // error text.
  const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(sasm::Disassemble(junk, sizeof junk, nullptr, 0, &text, &error));
  EXPECT_FALSE(error.empty());
  // An instruction cut short by the end of the image and an unknown flow number become words.
  platform::ByteWriter w;
  // Three header words with the start at 12, then a flow number the catalog lacks, then a mov with
  // one of its two operands. The second header word is 0 here, unlike in the golden image, and has
  // to survive the round trip too.
  for (uint32_t v : {0x30327653u, 0u, 12u, 0x010055u, 0x010001u, 0x40000001u}) w.U32(v);
  std::vector<uint8_t> img = w.Take();
  ASSERT_TRUE(sasm::Disassemble(img.data(), img.size(), nullptr, 0, &text, &error));
  sasm::Images again;
  ASSERT_TRUE(sasm::AssembleImages(text, &again, &error)) << error;
  EXPECT_EQ(again.vScript, img);
}

TEST(Sasm, ScrambledListsDescrambleToThePlainOnes) {
  // The list bodies differ in length on purpose or not, but they cover both cases: the text body
  // is 4 + 5 + 1 = 10 bytes and leaves a two-byte tail, while the others are whole words.
  std::string src = ".file a \"x.png\"\n.text t \"abcde\"\n.mem m 1, 2, 3\nl1:\nl2:\n  end\n";
  sasm::Images plain, scrambled;
  std::string error;
  ASSERT_TRUE(sasm::AssembleImages(src, &plain, &error)) << error;
  ASSERT_TRUE(sasm::AssembleImages(".scramble\n" + src, &scrambled, &error)) << error;
  EXPECT_EQ(scrambled.vScript, plain.vScript);  // the code itself is never scrambled
  const std::vector<uint8_t>* p[] = {&plain.vFile, &plain.vText, &plain.vMem, &plain.vPoint};
  const std::vector<uint8_t>* s[] = {&scrambled.vFile, &scrambled.vText, &scrambled.vMem, &scrambled.vPoint};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(s[k]->size(), p[k]->size());
    // The first header byte marks the list as scrambled; the other 15 stay readable. The body
    // after byte 16 is scrambled on its own, so descrambling has to start there and not at the
    // image start.
    EXPECT_EQ((*s[k])[0], '$');
    EXPECT_NE(*s[k], *p[k]);
    std::vector<uint8_t> body(s[k]->begin() + 16, s[k]->end());
    AdvDataDescramble(body.data(), body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), p[k]->begin() + 16));
    EXPECT_TRUE(std::equal(s[k]->begin() + 1, s[k]->begin() + 16, p[k]->begin() + 1));
  }
}

TEST(Sasm, FileNamesKeepTrailBytesAndShareDuplicates) {
  // U+30C2 is 0x83 0x61 in CP932: its trail byte looks like 'a' and must stay as it is.
  std::string src = std::string(U8(u8".file a \"\u30C2a.png\"\n.file b \"Z.PNG\"\n.file c \"z.png\"\n"));
  sasm::Images im;
  std::string error;
  ASSERT_TRUE(sasm::AssembleImages(src, &im, &error)) << error;
  // Three directives give two slots, because names are compared after upper-casing and "z.png"
  // then equals "Z.PNG".
  ASSERT_EQ(im.vFile.size(), 16u + 2 * 32);
  EXPECT_EQ(im.mSymbols["b"], im.mSymbols["c"]);
  EXPECT_EQ(im.mSymbols["b"], 0u);  // 'Z' (0x5A) sorts before 0x83
  EXPECT_EQ(im.mSymbols["a"], 1u);
  const uint8_t expect[] = {0x83, 0x61, 'A', '.', 'P', 'N', 'G', 0};
  // The second slot starts at 16 + 32 = 48.
  EXPECT_EQ(std::memcmp(im.vFile.data() + 48, expect, sizeof expect), 0);
}

TEST(Sasm, ErrorsNameTheirLine) {
  struct Case { const char* src; const char* expect; };
  // The limits follow from the operand word. 0x10000000 would read as kind 1, and -0x60000001 is
  // 0x9FFFFFFF, which would read as kind 9. An offset of 4096 does not fit in 12 bits, and a file
  // name needs its NUL within 32 bytes.
  const Case cases[] = {
      {"nop\n  mov r1, 0x10000000\n", "line 2: immediate out of range"},
      {"  mov r1, -0x60000001\n", "line 1: immediate out of range"},
      {"nop\nnop\n  mov 5, r1\n", "line 3: mov writes its first operand"},
      {"  call no_such_thing\n", "line 1: unknown command 'no_such_thing'"},
      {"\n  call 0x120000\n", "line 2: no command has the code 0x120000"},
      {"  goto nowhere\n", "line 1: undefined name 'nowhere'"},
      {"a:\nb:\na:\n", "line 3: 'a' is already defined on line 1"},
      {"  mov r255, 1\n", "line 1: register r255 out of range"},
      {"  mov stack[64], 1\n", "line 1: stack[] takes a slot number 0..63"},
      {"  mov temp[r1 + 3], 1\n", "line 1: temp[] is temp[rN]"},
      {"  mov mem[r1 + 4096], 1\n", "line 1: operand offset 4096 out of range"},
      {"  frob r1\n", "line 1: unknown instruction 'frob'"},
      {".text t \"open\n", "line 1: unterminated string"},
      {".file f \"abcdefghijabcdefghijabcdefghij.png\"\n", "line 1: a file name must be 1 to 31 bytes"},
      {"  mov r1, 99999999999\n", "line 1: bad number"},
      {".start nowhere\nnop\n", "line 1: undefined label 'nowhere'"},
      {"nop\n.bogus 1\n", "line 2: unknown directive '.bogus'"},
      {"  mov r1, r2 r3\n", "line 1: unexpected 'r3'"},
      {"  mov x, 1\nx:\n", "line 2: 'x' is a reserved word"},
  };
  for (const Case& c : cases) {
    sasm::Images im;
    std::string error;
    EXPECT_FALSE(sasm::AssembleImages(c.src, &im, &error)) << c.src;
    // The expected text only has to occur somewhere in the message, so wording around it may
    // change. The line number is part of the match.
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.src << " gave: " << error;
  }
}

TEST(Sasm, CharacterOutsideCp932IsAnErrorNamingTheLine) {
  std::string src = std::string(U8(u8"nop\n.text ok \"漢字\"\n  push \"smile \U0001F600\"\n"));
  sasm::Images im;
  std::string error;
  EXPECT_FALSE(sasm::AssembleImages(src, &im, &error));
  EXPECT_NE(error.find("line 3: the text holds a character that CP932 cannot represent"), std::string::npos) << error;
  EXPECT_EQ(error.find("line 2"), std::string::npos) << error;
}

TEST(Sasm, AssembleWritesTheFiveFiles) {
  // The process number keeps test runs going on at the same time out of each other's folder.
  std::string dir = ::testing::TempDir() + "/sasm_out_" + std::to_string(::getpid());
  std::string error;
  // Nothing creates the folder beforehand, so Assemble has to make both levels itself.
  ASSERT_TRUE(sasm::Assemble("main:\n  goto main\n", dir + "/sub", &error)) << error;
  for (const char* name : sasm::kOutputNames) EXPECT_TRUE(platform::FileExists(dir + "/sub/" + name)) << name;
  std::vector<uint8_t> script;
  ASSERT_TRUE(platform::FileReadAll(dir + "/sub/Script.src", &script));
  // The header plus one goto: its instruction word and the label number.
  EXPECT_EQ(script.size(), 12u + 8);
  EXPECT_EQ(WordAt(script, 8), 12u);  // no .start: execution begins at the code base
  std::filesystem::remove_all(dir);
}

// A game split by scene: included files (relative to the includer, nested) land in place, their
// labels are shared, and an error names the file and line it came from, not the joined line.
TEST(Sasm, IncludedFilesJoinInPlaceAndErrorsNameTheirFile) {
  namespace fs = std::filesystem;
  std::string dir = ::testing::TempDir() + "/sasm_inc_" + std::to_string(::getpid());
  fs::create_directories(dir + "/scenes");
  auto write = [&](const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before ReadSource opens it.
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  };
  write("game.sasm", "main:\n  gosub scene_one\n  end\n  .include \"scenes/one.sasm\"\n");
  write("scenes/one.sasm", "scene_one:\n  gosub scene_two\n  ret\n.include \"two.sasm\"\n");
  // Written without a final line end. The joined text expected below has one, so ReadSource must
  // add it, or a following line would run into this one.
  write("scenes/two.sasm", "scene_two:\n  ret");
  std::string text, error;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(dir + "/game.sasm", &text, &lines, &error)) << error;
  EXPECT_EQ(text, "main:\n  gosub scene_one\n  end\nscene_one:\n  gosub scene_two\n  ret\nscene_two:\n  ret\n");
  ASSERT_EQ(lines.size(), 8u);
  // Each joined line keeps its file and its 1-based line there. Index 6 is the seventh joined
  // line, the first of two.sasm; the .include lines themselves take no entry.
  EXPECT_EQ(lines[6], sasm::SourceLine(dir + "/scenes/two.sasm", 1));
  sasm::Images images;
  ASSERT_TRUE(sasm::AssembleImages(text, &images, &error)) << error;
  EXPECT_EQ(images.mLabelOffsets.count("scene_two"), 1u);

  write("scenes/two.sasm", "scene_one:\n  ret\n");
  // Joining succeeds, because a duplicate label is noticed only when the text is assembled.
  ASSERT_TRUE(sasm::ReadSource(dir + "/game.sasm", &text, &lines, &error)) << error;
  EXPECT_FALSE(sasm::AssembleImages(text, &images, &error));
  EXPECT_NE(sasm::MapSourceLines(error, lines).find(dir + "/scenes/two.sasm:1: 'scene_one' is already defined on " +
                                                        dir + "/scenes/one.sasm:1"),
            std::string::npos)
      << error;

  write("scenes/one.sasm", ".include two.sasm\n");
  EXPECT_FALSE(sasm::ReadSource(dir + "/game.sasm", &text, &lines, &error));
  EXPECT_EQ(error, dir + "/scenes/one.sasm: line 1: .include takes a quoted file name");
  // A file that includes itself is stopped by the nesting limit.
  write("scenes/one.sasm", ".include \"one.sasm\"\n");
  EXPECT_FALSE(sasm::ReadSource(dir + "/game.sasm", &text, &lines, &error));
  EXPECT_NE(error.find("includes nest deeper than 16 files"), std::string::npos) << error;
  // The name is resolved against the folder of one.sasm, so the message names scenes/missing.sasm.
  write("scenes/one.sasm", ".include \"missing.sasm\"\n");
  EXPECT_FALSE(sasm::ReadSource(dir + "/game.sasm", &text, &lines, &error));
  EXPECT_EQ(error, "cannot read " + dir + "/scenes/missing.sasm");
  fs::remove_all(dir);
}

