// The backlog's pictures: the mark beside voiced lines.
#pragma once

#include <string>

namespace demo_assets {

// Writes hist_mark.png (20 x 20: a speaker with two waves) into dir. false with *error.
bool WriteBacklogPictures(const std::string& dir, std::string* error);

}  // namespace demo_assets
