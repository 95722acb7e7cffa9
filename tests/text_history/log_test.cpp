// The history log: bounded copies cut at Shift-JIS boundaries, the 128-entry shift, commits at
// the instruction or the save point, the read commands and the snapshot block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/script/interpreter.h"
#include "platform/byte_io.h"
#include "tests/text_history/history_fixture.h"

namespace history_test {
namespace {

// Each limit counts the closing NUL, so a 64-byte name field holds 63 bytes. A pair is kept whole
// or dropped: with its lead at byte 62, the trail would land on byte 63, which the NUL needs, so
// 62 bytes stay. With the lead at byte 61 the pair just fits and 63 stay. A lead whose next byte
// cannot be a trail ends the copy as well, long before the limit.
TEST_F(HistoryTest, WritesCutAtTheLimitAndAtAShiftJisBoundary) {
  struct Case {
    const char* what;
    int kind;
    std::string in;
    size_t want;  // stored length
  } cases[] = {
      {"name of 64 bytes", kHistoryName, std::string(64, 'a'), 63},
      {"lead byte at byte 62", kHistoryName, std::string(62, 'a') + "\x82\xa0", 62},
      {"lead followed by a non-trail byte", kHistoryName, "ab\x82\x01xyz", 2},
      {"whole pair at the end", kHistoryName, std::string(61, 'a') + "\x82\xa0", 63},
      {"text of 400 bytes", kHistoryText, std::string(400, 't'), 383},
      {"voice of 40 bytes", kHistoryVoice, std::string(40, 'v'), 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh open clears entry 0, so a long value from one case cannot leave bytes behind for the
    // next.
    AdvHistoryWrite(ctx(), nullptr, kHistoryOpen);
    AdvHistoryWrite(ctx(), c.in.c_str(), c.kind);
    const HistoryEntry& e = Log().Entry[0];
    const char* field = c.kind == kHistoryName ? e.szHistName : c.kind == kHistoryText ? e.szHistText : e.szHistVoice;
    const size_t size = c.kind == kHistoryName ? 64 : c.kind == kHistoryText ? 384 : 32;
    EXPECT_EQ(strnlen(field, size), c.want);
    EXPECT_EQ(std::memcmp(field, c.in.data(), c.want), 0);
    EXPECT_EQ(field[c.want], 0);
    EXPECT_EQ(field[size - 1], 0);
  }
  // No speaker: the no-name mark.
  AdvHistoryWrite(ctx(), nullptr, kHistoryName);
  // The zero first byte makes the name read as an empty string, while 0x81 behind it tells a line
  // without a speaker from a field of plain zeros.
  EXPECT_EQ(Log().Entry[0].szHistName[0], 0);
  EXPECT_EQ(static_cast<unsigned char>(Log().Entry[0].szHistName[1]), 0x81);
  EXPECT_EQ(Log().nHistCount, 0);  // nothing was committed
}

TEST_F(HistoryTest, The129thLineDropsTheOldest) {
  for (int i = 1; i <= 129; ++i) Add("Aki", ("line " + std::to_string(i)).c_str());
  EXPECT_EQ(Log().nHistCount, 128);
  EXPECT_STREQ(Log().Entry[0].szHistText, "line 129");
  EXPECT_STREQ(Log().Entry[127].szHistText, "line 2");
}

// Opening does the shift and committing does the counting. After the bare open the count of 2
// spans the blank entry 0 and "two", while "one" already sits at index 2, beyond the count.
TEST_F(HistoryTest, OpenWithoutCommitShiftsAndKeepsTheCount) {
  Add("Aki", "one");
  Add("Ren", "two");
  ctx()->words.bVoiceBtnOn = 1;
  AdvHistoryWrite(ctx(), nullptr, kHistoryOpen);
  EXPECT_EQ(Log().nHistCount, 2);
  EXPECT_STREQ(Log().Entry[1].szHistText, "two");
  EXPECT_STREQ(Log().Entry[2].szHistText, "one");
  EXPECT_EQ(Log().Entry[0].szHistText[0], 0);
  EXPECT_EQ(Log().Entry[0].bHistVoiceBtn, 1u);  // the flag of the moment it was opened
  // Nothing at all while recording is off.
  Log().bRecordOff = 1;
  // A shift here would move "two" on to entry 2, and a commit would raise the count to 3, so the
  // two checks below catch either.
  AdvHistoryWrite(ctx(), nullptr, kHistoryOpen);
  AdvHistoryWrite(ctx(), "x", kHistoryText);
  AdvHistoryWrite(ctx(), nullptr, kHistoryCommit);
  EXPECT_EQ(Log().nHistCount, 2);
  EXPECT_STREQ(Log().Entry[1].szHistText, "two");
}

// The offset and the save point differ, so the stored point shows which one a commit used: the
// plain commit takes 0x120, kHistoryCommitEx takes 0x3C0. Opening the second line moves the first
// to entry 1. The entry's number comes from SystemMemory[509].
TEST_F(HistoryTest, CommitsTakeTheInstructionOrTheSavePoint) {
  ctx()->script.SystemMemory[509] = 7;
  ctx()->script.runner.dwInstructionOffset = 0x120;
  ctx()->saveContext.dwSavePointPc = 0x3C0;
  Add("Aki", "at the instruction");
  AdvHistoryWrite(ctx(), nullptr, kHistoryOpen);
  AdvHistoryWrite(ctx(), nullptr, kHistoryCommitEx);
  EXPECT_EQ(Log().Entry[1].dwHistPoint, 0x120u);
  EXPECT_EQ(Log().Entry[0].dwHistPoint, 0x3C0u);
  EXPECT_EQ(Log().Entry[0].dwHistNo, 7u);
  EXPECT_EQ(Log().nHistCount, 2);
}

TEST_F(HistoryTest, TheLineFlowRecordsNameTextVoiceAndPoint) {
  // Skip passes the lines at once.
  settings_->bSkipUnread = 1;
  ctx()->words.dwSkip = 1;
  // The source text is UTF-8 but the log holds Shift-JIS, hence the byte string compared below. In
  // the second call 0x0FFFFFFF takes the place of both voice and name, which leaves the no-name
  // mark and an empty voice.
  Run(u8".text t_a \"あいうえお\"\n.text t_b \"かきくけこ\"\n",
      "    call text(f\"VO_MIO0001\", \"Aki\", t_a, 0)\n"
      "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n");
  ASSERT_EQ(Log().nHistCount, 2);
  const HistoryEntry& voiced = Log().Entry[1];
  const HistoryEntry& plain = Log().Entry[0];
  EXPECT_STREQ(voiced.szHistName, "Aki");
  EXPECT_STREQ(voiced.szHistText, "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8");
  EXPECT_STREQ(voiced.szHistVoice, "VO_MIO0001");
  EXPECT_EQ(AdvHistoryNoNameIs(&plain), 1);
  EXPECT_EQ(plain.szHistVoice[0], 0);
  // Each entry points at its own line's instruction.
  EXPECT_GT(voiced.dwHistPoint, ctx()->script.runner.dwCodeBase);
  EXPECT_GT(plain.dwHistPoint, voiced.dwHistPoint);
  EXPECT_EQ(plain.dwHistPoint % 4, 0u);
}

TEST_F(HistoryTest, ReadCommandsCopyTheEntryOrRefuseBadTargets) {
  ExpectError("history_get_text : string");
  ExpectError("内部エラー code");
  ExpectError("history_get_text : string slot 16");
  ExpectError("history_get_text : entry 128");
  ExpectError("history_get_value : entry -1");
  // The order matters. Entry 1 is read first and puts "Aki" over "keep"; the refused calls then
  // aim at the same r20, and r24 takes a copy of it before the last call blanks it. Doubling
  // 0x08000008 gives 0x10000010, whose low part is the slot 16 named in the expected error.
  Run("", R"(
    call string(0) -> r20
    call string(0) -> r21
    call string(0) -> r22
    call strcpy(r20, "keep", -1)
    call history_get_text(1, r20, r21, r22) -> r10
    call history_get_value(1) -> r11
    call history_get_count -> r12
    call history_get_text(0, r20, 5, r22) -> r13
    mov r23, 0x08000008
    add r23, r23
    call history_get_text(0, r20, r23, r22) -> r14
    call history_get_text(128, r20, r21, r22) -> r15
    call history_get_value(-1) -> r16
    call string(0) -> r24
    call strcpy(r24, r20, -1)
    call history_get_text(5, r20, r21, r22) -> r17
)",
      [&] {
        ctx()->script.SystemMemory[509] = 41;
        // Each line gets its own offset, so 0x44 in r10 proves that index 1 reached the older line
        // and not the newer one at 0x88.
        ctx()->script.runner.dwInstructionOffset = 0x44;
        Add("Aki", "older", "VO_MIO0001");
        ctx()->script.runner.dwInstructionOffset = 0x88;
        Add(nullptr, "newer");
      });
  // The registers hold string variable handles, not text, so the contents have to be fetched
  // through the context.
  auto slot = [&](int reg) { return std::string(AdvStringVariableGet(ctx(), static_cast<uint32_t>(R(reg)))); };
  EXPECT_EQ(R(10), 0x44);
  EXPECT_EQ(R(11), 41);
  EXPECT_EQ(R(12), 2);
  EXPECT_EQ(R(13), 0);  // a plain value as the voice target: nothing copied
  EXPECT_EQ(R(14), 0);
  EXPECT_EQ(R(15), 0);
  EXPECT_EQ(R(16), 0);
  // Entry 5 is beyond the count: empty strings, point 0.
  EXPECT_EQ(R(17), 0);
  EXPECT_EQ(slot(24), "Aki");  // the refused calls left the name copied first
  EXPECT_EQ(slot(20), "");
  EXPECT_TRUE(Logged("history_get_text Aki VO_MIO0001 older", 10));
  // Entry 0 was asked for just by calls with a bad target, and a refused call logs no read.
  EXPECT_FALSE(Logged("history_get_text newer", 10));
}

TEST_F(HistoryTest, ClearEmptiesTheLogAndTheSaveMarkWordsButInitKeepsTheCount) {
  Run("", "    call history_init(0, 0, 0, 30, 0, 0, 8, 0xFFFFFF, 0xFFFF00)\n    call history_get_count -> r10\n"
          "    call history_clear\n    call history_get_count -> r11\n",
      [&] {
        Add("Aki", "one");
        Add("Ren", "two");
        // The words start non-zero so that the zeros checked below must come from the clear.
        ctx()->words.dwSaveMarkWords[0] = ctx()->words.dwSaveMarkWords[1] = 9;
      });
  EXPECT_EQ(R(10), 2);  // history_init zeroed the entries but kept the count
  EXPECT_EQ(R(11), 0);
  EXPECT_EQ(Log().bRecordOff, 0);
  EXPECT_EQ(ctx()->words.dwSaveMarkWords[0], 0u);
  EXPECT_EQ(ctx()->words.dwSaveMarkWords[1], 0u);
  // The script gives the colours without alpha; the view stores them with 0xFF in the top byte, so
  // 0xFFFF00 becomes 0xFFFFFF00.
  EXPECT_EQ(View().dwLineColor, 0xFFFFFFFFu);
  EXPECT_EQ(View().dwLineHoverColor, 0xFFFFFF00u);
}

TEST_F(HistoryTest, SnapshotBlockRoundTripsByteForByte) {
  // 130 lines overfill the log, so all 128 entries are in use, with names and voices present in
  // some and absent in others.
  for (int i = 0; i < 130; ++i) Add(i % 2 ? "Aki" : nullptr, ("line " + std::to_string(i)).c_str(), i % 3 ? "VO01" : nullptr);
  Log().Entry[5].bHistVoiceBtn = 1;
  platform::ByteWriter w;
  AdvHistoryBlockWrite(ctx(), w);
  // A 4-byte count, then 128 entries of 492 bytes: 64 + 384 + 32 for the strings and three 4-byte
  // words. 128 * 492 + 4 = 62980.
  ASSERT_EQ(w.Vector().size(), 62980u);
  const std::vector<uint8_t> bytes = w.Vector();
  // The copy must be taken before the reset wipes the log it is compared with.
  std::vector<HistoryEntry> before(Log().Entry, Log().Entry + kHistoryEntryCount);
  AdvHistoryLogReset(&Log());
  // The check pass changes nothing.
  platform::ByteReader check(bytes.data(), bytes.size());
  ASSERT_EQ(AdvHistoryBlockRead(check, ctx(), false), 1);
  EXPECT_EQ(Log().nHistCount, 0);
  platform::ByteReader r(bytes.data(), bytes.size());
  ASSERT_EQ(AdvHistoryBlockRead(r, ctx(), true), 1);
  EXPECT_EQ(r.Pos(), bytes.size());
  EXPECT_EQ(Log().nHistCount, 128);
  // Whole entries are compared, so the bytes behind each string's NUL have to survive the trip
  // too.
  EXPECT_EQ(std::memcmp(before.data(), Log().Entry, sizeof Log().Entry), 0);
  platform::ByteWriter again;
  AdvHistoryBlockWrite(ctx(), again);
  EXPECT_EQ(again.Vector(), bytes);
  // A cut block is refused.
  platform::ByteReader cut(bytes.data(), bytes.size() - 1);
  EXPECT_EQ(AdvHistoryBlockRead(cut, ctx(), false), 0);
}

TEST_F(HistoryTest, SnapshotBlockClampsTheCountAndEndsEveryString) {
  ExpectError("history count 999");
  std::vector<uint8_t> bytes(62980, 'x');  // no NUL anywhere
  // The count leads the block, low byte first: 0x03E7 is 999.
  bytes[0] = 0xE7, bytes[1] = 0x03, bytes[2] = 0, bytes[3] = 0;  // 999
  platform::ByteReader r(bytes.data(), bytes.size());
  ASSERT_EQ(AdvHistoryBlockRead(r, ctx(), true), 1);
  EXPECT_EQ(Log().nHistCount, 128);
  for (const HistoryEntry& e : Log().Entry) {
    // With 'x' in all the bytes, a length of 63 means the reader put a NUL on the field's last
    // byte; the other two fields follow the same rule.
    EXPECT_EQ(strnlen(e.szHistName, 64), 63u);
    EXPECT_EQ(strnlen(e.szHistText, 384), 383u);
    EXPECT_EQ(strnlen(e.szHistVoice, 32), 31u);
  }
  // The count is read as signed, so four 0xFF bytes clamp up to 0 and not down to 128.
  bytes[0] = 0xFF, bytes[1] = 0xFF, bytes[2] = 0xFF, bytes[3] = 0xFF;  // -1
  ExpectError("history count -1");
  platform::ByteReader neg(bytes.data(), bytes.size());
  ASSERT_EQ(AdvHistoryBlockRead(neg, ctx(), true), 1);
  EXPECT_EQ(Log().nHistCount, 0);
}

TEST_F(HistoryTest, EngineResetEmptiesTheLog) {
  Add("Aki", "one");
  // Recording goes off after the line is added, since a line written while it is off would not be
  // logged and the reset would have nothing to empty.
  Log().bRecordOff = 1;
  AdvScriptReset(ctx());
  EXPECT_EQ(Log().nHistCount, 0);
  EXPECT_EQ(Log().bRecordOff, 0);
  EXPECT_EQ(Log().Entry[0].szHistText[0], 0);
}

}  // namespace
}  // namespace history_test
