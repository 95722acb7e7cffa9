// The per-frame tick of the .ani programs.
#pragma once

// Runs the .ani programs and their sub-programs for this frame.
void AdvAnimeFrame();
