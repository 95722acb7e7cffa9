// The demo's .ani programs, written with the tools/ani assembler.
#pragma once

#include <string>

namespace demo_assets {

// Writes breathe.ani (the heroine), bob.ani (the click-wait icon), pulse.ani (a scale loop for
// the title's Start button), sparkle.ani (two sub-programs) and star.ani (the night's shooting
// star) into dir. false with *error.
bool WriteAnimePrograms(const std::string& dir, std::string* error);

}  // namespace demo_assets
