// History and backlog tests: the line fixture's engine frame (a 960 x 150 window at size 24 on
// the cell face, so a one-line text or name is 28 px tall), a data folder with the backlog's
// pictures and a voice, and helpers that record lines straight into the log.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/startup/startup_globals.h"
#include "tests/support/wav_fixture.h"
#include "tests/graphics/image_files.h"
#include "tests/text_lines/line_fixture.h"
#include "text/history_state.h"
#include "text/history_write.h"
#include "vel/file/file_control.h"

namespace history_test {

constexpr int kLine = 28;  // rect bottom of a one-line text or name

class HistoryTest : public lines_test::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    saved_ruby_ = bRubyEnable;
    bRubyEnable = 1;
    dir_ = sorvane_test::MakeTempDir("history");
    std::filesystem::create_directories(dir_ + "/data");
    for (const char* n : {"IC99", "mark", "face"}) Put(std::string(n) + ".png", graphics_test::Png(16, 16, 0xFF80FF80));
    Put("IC07.png", graphics_test::Png(8, 8, 0xFF80FF80));
    Put("VO_MIO0001.wav", sorvane_test::QuarterWav(48000));
    Put("VO07_1.wav", sorvane_test::QuarterWav(48000));
    VelFileSetProgramFolder(dir_.c_str());
    VelSystemPathSet("data");
  }
  void TearDown() override {
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    bRubyEnable = saved_ruby_;
    LineTest::TearDown();
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir_ + "/data/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // Records one committed line as the line flow does (name nullptr: no speaker).
  void Add(const char* name, const char* text, const char* voice = nullptr) {
    AdvHistoryWrite(ctx(), nullptr, kHistoryOpen);
    AdvHistoryWrite(ctx(), name, kHistoryName);
    AdvHistoryWrite(ctx(), text, kHistoryText);
    if (voice) AdvHistoryWrite(ctx(), voice, kHistoryVoice);
    AdvHistoryWrite(ctx(), nullptr, kHistoryCommit);
  }
  HistoryLog& Log() { return ctx()->historyLog; }
  HistoryView& View() { return ctx()->historyLog.view; }
  // The script: the window set-up, then body, then an idle loop; steps until r1 is 1.
  void Run(const std::string& texts, const std::string& body, const std::function<void()>& fill = {}) {
    Script(texts, body);
    // A body that pauses with r2 = 1 is filled in that pause, else before it runs.
    if (body.find("mov r2, 1") != std::string::npos) {
      ASSERT_NE(StepUntil([&] { return R(2) == 1; }, 40), 0);
    }
    if (fill) fill();
    ASSERT_NE(StepUntil([&] { return R(1) == 1; }, 40), 0);
  }
  float PosX(VelHandle s) { return Info(s, 2); }
  float PosY(VelHandle s) { return Info(s, 3); }
  float Info(VelHandle s, int word) {
    VelSpriteInfo info{};
    VelSpriteGetInfo(s, &info);
    float f;
    std::memcpy(&f, &info.dwWord[word], 4);
    return f;
  }
  bool Shown(VelHandle s) {
    VelSpriteInfo info{};
    return VelSpriteGetInfo(s, &info) && info.dwWord[0] != 0;
  }

  std::string dir_;
  uint8_t saved_ruby_ = 1;
};

}  // namespace history_test
