// The gallery's pictures and captions: one thumbnail per scene, the plate of a scene not seen
// yet, and gallery.dat with the captions.
#pragma once

#include <string>

namespace demo_assets {

// Writes gal_day.png, gal_cafe.png, gal_night.png, gal_locked.png and gallery.dat into dir.
// false with *error.
bool WriteGalleryFiles(const std::string& dir, std::string* error);

}  // namespace demo_assets
