// The demo's movies, encoded by movie_gen: OP.wmv, the intro before the title (1280 x 720,
// 30 fps, 4 s, wmv2 + wmav2: the title art rising from black to a swelling chord), and
// RAIN.mpg (320 x 180, 25 fps, 2 s of rain streaks in mpeg1 + mp2 with a soft hiss), which
// loops seamlessly.
#pragma once

#include <string>

namespace demo_assets {

bool WriteMovies(const std::string& dir, std::string* error);

}  // namespace demo_assets
