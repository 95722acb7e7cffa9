// The demo's glossary table, written as CP932 the way a game ships it.
#include "tools/demo_assets/demo_tips.h"

#include <fstream>

#include "platform/cp932.h"

namespace demo_assets {

bool WriteTipsCsv(const std::string& dir, std::string* error) {
  // Readings are deliberately out of order: the glossary page sorts them.
  const char* const text = u8R"(// demo glossary: term, reading, text, note
星祭り,ほしまつり,"夏の終わりに開かれる町の祭り。夜空に灯籠を流す。",祭り
灯籠,とうろう,"紙と竹で作った明かり。願いを書いて川に流す。",道具
夜市,よいち,"祭りの夜だけ立つ露店の市。",場所
天の川,あまのがわ,"夏の夜空を横切る星の帯。",空
流れ星,ながれぼし,"一瞬で消える星。見たら願いを三回唱える。",空
風鈴,ふうりん,"軒先で涼しい音を立てるガラスの鈴。",道具
)";
  std::string utf8;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') utf8 += "\r\n";
    else utf8 += *p;
  }
  int replaced = 0;
  const std::string bytes = platform::Utf8ToCp932(utf8, &replaced);
  if (replaced != 0) {
    *error = "tips.csv: characters without a CP932 form";
    return false;
  }
  const std::string path = dir + "/tips.csv";
  std::ofstream o(path, std::ios::binary);
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!o.flush()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace demo_assets
