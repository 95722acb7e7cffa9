// The standard workload game, generated from a seed so every run is the same: a 1280x720 game
// with a noisy RGB background PNG, one 400x600 RGBA character, a message window at
// (100, 480)-(1180, 700) and 2,000 lines of about 40 Japanese characters (kanji and kana) by
// three speakers and narration. The script's opening differs by what is measured.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tools/sasm/sasm.h"
#include "vel/render/render_control.h"

namespace workload {

constexpr int kLines = 2000;
constexpr uint32_t kSeed = 20261219;

enum class Opening {
  kStart,   // lines shown at once (text speed 0)
  kSkip,    // skip mode on, unread lines too, the program ends after the last line
  kReveal,  // 20 ms per character
};

// UTF-8 of one code point (BMP only).
inline void PutUtf8(std::string* s, uint32_t c) {
  if (c < 0x800) {
    s->push_back(static_cast<char>(0xC0 | (c >> 6)));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    return;
  }
  s->push_back(static_cast<char>(0xE0 | (c >> 12)));
  s->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// Common kanji of JIS X 0208 level 1 (UTF-8), then kana ranges: every one has a CP932 code.
inline const std::vector<uint32_t>& Pool() {
  static const std::vector<uint32_t> pool = [] {
    std::vector<uint32_t> p;
    const char* kanji =
        u8"日一国会人年大十二本中長出三同時政事自行社見月分議後前民生連五発間対上部東者党地合市業内相方四定今回新場金員"
        u8"九入選立開手米力学問高代明実円関決子動京全目表戦経通外最言氏現理調体化田当八六約主題下首意法不来作性的要用制"
        u8"治度務強気小七成期公持野協取都和統以機平総加山思家話世受区領多県続進正安設保改数記院女初北午指権心界支第産結"
        u8"百派点教報済書府活原先共得解名交資予川向際査勝面委告軍文反元重近千考判認画海参売利組知案道信策集在件団別物側"
        u8"任引使求所次水半品昨論計死官増係感特情投示変打男基私各始島直両朝革価式確村提運終挙果西勢減台広容必応演電歳住";
    for (const char* q = kanji; *q;) {
      uint32_t c = 0;
      unsigned char b = static_cast<unsigned char>(*q);
      c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(q[1]) & 0x3F) << 6) | (static_cast<unsigned char>(q[2]) & 0x3F);
      q += 3;
      p.push_back(c);
    }
    for (uint32_t c = 0x3042; c <= 0x3093; ++c) p.push_back(c);  // hiragana
    for (uint32_t c = 0x30A2; c <= 0x30F3; c += 2) p.push_back(c);  // katakana (a sample)
    return p;
  }();
  return pool;
}

inline std::string Line(std::mt19937& rng) {
  const std::vector<uint32_t>& pool = Pool();
  std::string s;
  int n = 36 + static_cast<int>(rng() % 9);
  for (int i = 0; i < n; ++i) {
    // Runs of kana with a kanji now and then, a comma or a full stop at the ends of phrases.
    uint32_t c = pool[rng() % pool.size()];
    if (i + 1 == n)
      c = 0x3002;  // 。
    else if (i % 13 == 12)
      c = 0x3001;  // 、
    PutUtf8(&s, c);
  }
  return s;
}

inline std::string Source(Opening opening, uint32_t seed = kSeed) {
  std::mt19937 rng(seed);
  std::string src =
      ".stamp 0x20261219\n"
      ".file wl_bg \"wl_bg\"\n"
      ".file wl_chara \"wl_chara\"\n"
      "start:\n"
      "    call set_font_type(0)\n"
      "    call set_font_color(0xFFFFFFFF, 0xFF000000)\n"
      "    call text_init(24, 130, 530, 1020, 150, 130, 490, 12)\n"
      "    call text_set_base(f\"#B4101828\", 100, 480, 0)\n"
      "    call text_set_rect(0, 1080, 220, 0, 0)\n"
      "    call sp_set_ex(wl_bg, 0, 0, 0, 0)\n"
      "    call sp_set_ex(wl_chara, 20, 440, 60, 0)\n"
      "    call run_no_wait\n";
  switch (opening) {
    case Opening::kStart: src += "    call text_set_time(0)\n"; break;
    case Opening::kSkip: src += "    call text_set_time(0)\n    call skip_unread_set(1)\n    call skip_set(1)\n"; break;
    case Opening::kReveal: src += "    call text_set_time(20)\n"; break;
  }
  static const char* const kNames[] = {u8"春香", u8"蒼真", u8"美緒"};
  for (int i = 0; i < kLines; ++i) {
    uint32_t who = rng() % 4;
    std::string name = who == 3 ? "0x0FFFFFFF" : std::string("\"") + kNames[who] + "\"";
    src += "    call text(0x0FFFFFFF, " + name + ", \"" + Line(rng) + "\", 0)\n";
  }
  src += "    end\n";
  return src;
}

// Noisy RGB background (its PNG about 1.9 MB) and a character: an opaque figure with a soft edge.
inline void Images(uint32_t seed, std::vector<uint32_t>* bg, std::vector<uint32_t>* chara) {
  std::mt19937 rng(seed ^ 0x9E3779B9u);
  bg->resize(1280 * 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      uint32_t n = rng();
      uint32_t r = (x / 5 + (n & 15)) & 255, g = (y / 3 + ((n >> 4) & 15)) & 255, b = (96 + ((n >> 8) & 31)) & 255;
      (*bg)[static_cast<size_t>(y) * 1280 + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  chara->resize(400 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x) {
      double dx = (x - 200) / 170.0, dy = (y - 330) / 280.0;
      double d = dx * dx + dy * dy;
      uint32_t a = d < 0.9 ? 255 : d < 1.0 ? static_cast<uint32_t>((1.0 - d) * 2550) : 0;
      uint32_t c = 0xE0A080u + static_cast<uint32_t>((y / 40) << 8);
      (*chara)[static_cast<size_t>(y) * 400 + x] = a << 24 | (c & 0xFFFFFF);
    }
}

inline bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int w, int h) {
  size_t n = VelImageTestEncodePng(argb.data(), w, h, nullptr, 0);
  std::vector<uint8_t> out(n);
  if (n == 0 || VelImageTestEncodePng(argb.data(), w, h, out.data(), out.size()) != n) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(out.data(), 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// A game folder at `game`: the program and its dll/ from the build, the version file, and the
// data of the given opening. Returns the background PNG's size (0 on failure).
inline size_t WriteGame(const std::string& build_dir, const std::string& game, Opening opening, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(game + "/data", ec);
  fs::copy_file(build_dir + "/sorvane", game + "/sorvane", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    *error = "cannot copy the program: " + ec.message();
    return 0;
  }
  fs::copy(build_dir + "/dll", game + "/dll", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  FILE* ver = std::fopen((game + "/sorvane.ver").c_str(), "w");
  if (ver == nullptr) return 0;
  std::fputs("CompanyName=sorvane/bench\nProductName=sorvane-workload\nOriginalFilename=sorvane\nComments=\n", ver);
  std::fclose(ver);
  if (!sasm::Assemble(Source(opening), game + "/data", error)) return 0;
  // The archives searched: the loose data folder only.
  FILE* arc = std::fopen((game + "/data/archive.dat").c_str(), "w");
  if (arc == nullptr) return 0;
  std::fputs("data", arc);
  std::fclose(arc);
  std::vector<uint32_t> bg, chara;
  Images(kSeed, &bg, &chara);
  if (!WritePng(game + "/data/wl_bg.png", bg, 1280, 720) || !WritePng(game + "/data/wl_chara.png", chara, 400, 600)) {
    *error = "cannot write the images";
    return 0;
  }
  return static_cast<size_t>(fs::file_size(game + "/data/wl_bg.png", ec));
}

}  // namespace workload
