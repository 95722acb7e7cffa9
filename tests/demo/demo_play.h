// The demo game played in-process as the program plays it: the built game folder copied into a
// temporary one (data/ and voice.pac), the real root task on the headless drivers, the player's
// input replayed from an examples/demo/input file (VEL_INPUT), one 16 ms frame per step. Each
// frame notes the line in the message window and each scene's "save_point n" line.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "tests/support/game_folder.h"

namespace demo_test {

struct LineShown {
  int frame;         // the first frame the line was in the window
  std::string text;  // CP932, as the script wrote it
};

struct SceneReached {
  int frame;
  int scene;  // the save_point number: 1 title, 2 scene 1, 3 scene 2a, 4 scene 2b, 9 ending
};

class DemoPlay : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the game with the named input file (examples/demo/input/<name>.txt) and plays
  // `frames` frames; then ends it as the program does, writing system.dat (the read marks).
  void Play(const std::string& input, int frames);
  // As Play, but leaves the game running after the frames; Finish ends it.
  void Start(const std::string& input);
  void Steps(int frames);
  void Finish();

  EngineContext* Ctx();
  // Scene numbers in the order reached.
  std::vector<int> SceneOrder() const;
  // The frame a line containing `part` first showed; 0 when it never did. Test sources are
  // compiled to CP932, so a plain literal matches.
  int LineFrame(const std::string& part) const;

  std::vector<LineShown> lines_;
  std::vector<SceneReached> scenes_;
  // What each frame showed (index 0 = frame 1).
  struct FrameNote {
    int line;         // index into lines_, -1 before the first
    uint32_t phase;   // the window's phase bits: 1 reveal, 2 click wait, 4 timed
    bool voice;       // a voice plays
    uint32_t skip;    // dwSkip
    uint32_t autoOn;  // dwAuto
    int icon;         // the window's mode icon (0 wait, 1 skip, 2 auto)
  };
  std::vector<FrameNote> notes_;
  // The first frame from `from` on whose note satisfies `pred`; 0 when none.
  template <typename Pred>
  int FirstFrame(int from, Pred pred) const {
    for (int f = from; f >= 1 && f <= static_cast<int>(notes_.size()); ++f)
      if (pred(notes_[f - 1])) return f;
    return 0;
  }
  int frame_ = 0;
  bool running_ = false;
  bool ended_ = false;
  size_t logs_seen_ = 0;
};

}  // namespace demo_test
