// A frame full of one repeated error line: the first ones are printed, the rest counted and
// summed up in one line at the frame's end; and a script stuck logging in a loop ends its frame
// by the watchdog's clock with that summary, not millions of lines.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/interpreter.h"
#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

using LogRepeat = FrameTest;

int Count(const std::vector<sorvane_test::LogLine>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines) n += l.text == text;
  return n;
}

int Containing(const std::vector<sorvane_test::LogLine>& lines, const std::string& part) {
  int n = 0;
  for (const auto& l : lines) n += l.text.find(part) != std::string::npos;
  return n;
}

const std::string kEllipsis = "\x81\x63";  // CP932, as the log's lines are

TEST_F(LogRepeat, IdenticalLinesAreCountedAndSummedUpAtTheFrameEnd) {
  ExpectError("same place");
  ExpectError("line ");
  g_engine_on = false;
  Step();
  ClearLogs();
  for (int i = 0; i < 500; ++i) VelDebugPrintf(0, 0, "same place %d", 7);
  for (int i = 0; i < 300; ++i) VelDebugPrintf(0, 0, "line %d", i);  // all different
  for (int i = 0; i < 300; ++i) VelDebugPrintf(10, 0, "trace line x");  // only errors are counted
  EXPECT_EQ(Count(Logs(), "same place 7"), 200);
  EXPECT_EQ(Containing(Logs(), "repeated"), 0);  // not before the frame ends
  Step();
  EXPECT_EQ(Count(Logs(), "same place 7"), 200);
  EXPECT_EQ(Count(Logs(), "same place 7 " + kEllipsis + " repeated 300 times"), 1);
  EXPECT_EQ(Containing(Logs(), "line "), 300 + 300);
  EXPECT_EQ(Containing(Logs(), "repeated"), 1);

  // The counts start again each frame: 150 a frame are all printed.
  ClearLogs();
  for (int frame = 0; frame < 2; ++frame) {
    for (int i = 0; i < 150; ++i) VelDebugPrintf(0, 0, "same place %d", 7);
    Step();
  }
  EXPECT_EQ(Count(Logs(), "same place 7"), 300);
  EXPECT_EQ(Containing(Logs(), "repeated"), 0);
}

// L: pop r1; goto L logs "not stack" at every pop. One frame ends after the watchdog's quarter
// of a second, holding 200 of those lines and the summary of the rest; the next frame does
// the same, and the game stays responsive enough to be closed.
TEST_F(LogRepeat, ALoggingLoopEndsItsFrameWithTheSummary) {
  ExpectError("not stack");
  ExpectError("without yielding");
  h->Assemble("L:\n pop r1\n goto L\n");
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    ClearLogs();
    Step();
    std::vector<sorvane_test::LogLine> lines = Logs();
    EXPECT_EQ(Count(lines, "not stack"), 200);
    EXPECT_EQ(Containing(lines, "not stack " + kEllipsis + " repeated "), 1);
    EXPECT_EQ(Containing(lines, " ms ("), 1);  // stopped by the clock, not the count
    EXPECT_LT(lines.size(), 210u);
  }
}

}  // namespace
}  // namespace frame_test
