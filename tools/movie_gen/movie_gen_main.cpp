// movie_gen CLI: movie_gen OUT (mpeg1|mpeg2|wmv2|wmv1) W H FPS FRAMES [BITRATE] [--tone HZ]
// Writes a clip of colour bars moving one step per frame, with an optional tone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/movie_gen/movie_gen.h"

// Turns the command line into a movie_gen::Spec and lets Write produce the file. The picture
// callback draws eight bars that move left by one pixel per frame, and --tone adds a sound
// callback.
int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: movie_gen OUT mpeg1|mpeg2|wmv2|wmv1 W H FPS FRAMES [BITRATE] [--tone HZ]\n");
    return 2;
  }
  movie_gen::Spec s;
  std::string f = argv[2];
  // A word that is none of these three selects MPEG-1.
  s.format = f == "mpeg2" ? movie_gen::Format::kMpeg2
             : f == "wmv2" ? movie_gen::Format::kWmv2
             : f == "wmv1" ? movie_gen::Format::kWmv1
                           : movie_gen::Format::kMpeg1;
  s.width = std::atoi(argv[3]);
  s.height = std::atoi(argv[4]);
  s.fps = std::atoi(argv[5]);
  s.frames = std::atoi(argv[6]);
  double tone = 0;
  for (int i = 7; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tone") == 0 && i + 1 < argc) {
      tone = std::atof(argv[++i]);
    } else {
      s.bit_rate = std::atoll(argv[i]);
    }
  }
  s.draw = [](int n, uint32_t* px, int w, int h) {
    static const uint32_t kBars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    // At width 64 a bar is 8 pixels wide: in frame 3, x = 5 gives (5 + 3) * 8 / 64 = 1, the second
    // bar.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * w + x] = 0xFF000000u | kBars[((x + n) * 8 / w) % 8];
  };
  if (tone > 0) {
    // Counting from first keeps the wave continuous from one audio block to the next; both
    // channels get the same sample.
    s.sound = [tone, rate = s.sample_rate](int64_t first, int n, float* lr) {
      for (int i = 0; i < n; ++i) lr[2 * i] = lr[2 * i + 1] = movie_gen::Tone(tone, 0.3, first + i, rate);
    };
  }
  std::string err;
  if (!movie_gen::Write(s, argv[1], &err)) {
    std::fprintf(stderr, "movie_gen: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
