// Save information: the texts, thumbnails and variables a load menu reads out of slot files,
// the settings the next saves carry, and damaged files refused without a read past their end.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "save/save_info_file.h"
#include "save/save_point.h"
#include "tests/save_files/save_files_fixture.h"
#include "platform/cp932.h"
#include "vel/render/render_control.h"

namespace save_files_test {
namespace {

// 2024-06-02 09:05:07 UTC, a Sunday.
constexpr time_t kSunday = 1717319107;

// MakeSave writes a slot with known date, title, pixels and user word. The tests then run the
// commands that read it back and compare what lands in a layer, in temp words or in the result.
// Time zone and font are shared by the process and have to be put back.
class SaveInfo : public SaveFileTest {
 public:
  void SetUp() override {
    SaveFileTest::SetUp();
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? tz : "";
    // An unset TZ and an empty one both leave an empty string, so the flag decides between
    // restoring and unsetting.
    had_tz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Assemble(u8".text t_title \"第一話\"\n.text t_line \"Aki: &f[3]\"\nstart:\n  end\n");
    // The number of live sprites before a test draws. Tests compare with it at their end to show
    // that nothing was left behind.
    sprites_ = VelRenderTestSpriteCount();
  }
  void TearDown() override {
    // Just the pointers are cleared here, nothing is released. A test that draws into a layer has
    // to call ClearLayer itself.
    for (LayerRecord& rec : ctx_->layers) rec.lpImage = nullptr;
    if (had_tz_) ::setenv("TZ", saved_tz_.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
    SaveFileTest::TearDown();
  }
  // A save in `slot` dated kSunday, with the thumbnail given a pattern and user[5] = 555.
  void MakeSave(int slot) {
    SaveContext& s = ctx_->saveContext;
    ctx_->script.UserMemory[5] = 555;
    // The title id goes into the snapshot, so it must be set before the save point is taken.
    s.dwTitleTextId = images_.mSymbols.at("t_title");
    ASSERT_EQ(AdvSavePointTake(ctx_, Label("start")), 1);
    // Each pixel carries its own index under full alpha, so a shifted row or column changes the
    // comparison.
    for (uint32_t i = 0; i < s.dwThumbBytes / 4; ++i) reinterpret_cast<uint32_t*>(s.lpThumbPixels)[i] = 0xFF000000u | i;
    std::strcpy(s.szSaveText, "Aki: good morning");
    Cmd(AdvCmdSave, {slot, 1});
    // Writing the file gives it the present time, so the date can be set only after the save.
    SetDate(slot, kSunday);
  }
  // The date shown for a save comes from the file's modification time, which is why changing that
  // is enough.
  void SetDate(int slot, time_t when) {
    const struct timespec t[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Slot(slot).c_str(), t, 0), 0);
  }
  // Gives 0 for a layer without a picture, so a result of 0 means that nothing was drawn.
  VelHandle LayerSprite(int layer) {
    const GraphObject* o = ctx_->layers[layer].lpImage;
    return o ? o->hSprite : 0;
  }
  // The pixels of a sprite, row by row.
  static std::vector<uint32_t> Pixels(VelHandle sprite, int* w = nullptr, int* h = nullptr) {
    int sw = 0, sh = 0;
    const uint32_t* p = VelSpriteLock(sprite, &sw, &sh);
    std::vector<uint32_t> out;
    // A sprite that cannot be locked gives an empty list. The pixels are copied so that they can
    // be used after the unlock.
    if (p) out.assign(p, p + static_cast<size_t>(sw) * sh);
    VelSpriteUnlock(sprite);
    if (w) *w = sw;
    if (h) *h = sh;
    return out;
  }
  // The sprite VEL makes for text under the save font, to compare a drawn text with.
  // The title switches only the size.
  std::vector<uint32_t> Expected(const std::string& utf8, bool size_only = false) {
    const SaveContext& s = ctx_->saveContext;
    uint32_t c = 0, e = 0;
    // The font is one shared state. It is read first and put back at the end, so that building the
    // reference does not affect the next drawing command.
    VelFontGetColor(&c, &e);
    const int size = VelFontGetFontSize();
    if (!size_only) VelFontSetColor(s.dwFontColor1, s.dwFontColor2);
    VelFontSetFontSize(s.wFontSize);
    // VEL takes CP932 text, so the UTF-8 of the test is converted. The reference sprite is
    // released again to keep the sprite count steady.
    const VelHandle ref = VelSpriteCreateText(VelRenderGetActive(), platform::Utf8ToCp932(utf8).c_str(), 0, -1);
    std::vector<uint32_t> px = Pixels(ref);
    VelSpriteRelease(VelRenderGetActive(), ref);
    VelFontSetColor(c, e);
    VelFontSetFontSize(size);
    return px;
  }
  void ClearLayer(int layer) {
    if (GraphObject* o = ctx_->layers[layer].lpImage) {
      VelSpriteRelease(VelRenderGetActive(), o->hSprite);
      // The handle is zeroed before the object is released, so the object no longer refers to a
      // sprite that is gone.
      o->hSprite = 0;
      AdvGraphObjectRelease(o);
      ctx_->layers[layer].lpImage = nullptr;
    }
  }

  std::string saved_tz_;
  bool had_tz_ = false;
  int sprites_ = 0;
};

TEST_F(SaveInfo, DateAndTimeTexts) {
  MakeSave(1);
  ctx_->saveContext.wFontSize = 20;
  ctx_->saveContext.dwFontColor1 = 0xFFFFFFFF;
  struct Case {
    int (*handler)(EngineContext*);
    int format;
    const char* text;
  } cases[] = {
      {AdvCmdSaveGetDateText, 0, "2024/06/02"},       {AdvCmdSaveGetDateText, 1, u8"2024/06/02 (日)"},
      {AdvCmdSaveGetTimeText, 0, "09:05:07"},         {AdvCmdSaveGetTimeText, 1, u8"09時05分07秒"},
      {AdvCmdSaveGetTimeText, 2, "09:05"},            {AdvCmdSaveGetTimeText, 3, u8"09時05分"},
  };
  const int size_before = VelFontGetFontSize();
  for (const Case& c : cases) {
    // The arguments are layer, slot, x, y and format.
    Cmd(c.handler, {40, 1, 10, 20, c.format});
    const VelHandle sprite = LayerSprite(40);
    ASSERT_NE(sprite, 0u) << c.text;
    EXPECT_EQ(Pixels(sprite), Expected(c.text)) << c.text;
    EXPECT_EQ(VelFontGetFontSize(), size_before) << "the font is put back";
    // A layer that already has a picture is drawn into, so it is emptied to give the next case a
    // sprite of its own size.
    ClearLayer(40);
  }
  ExpectError("format");
  // Time formats run from 0 to 3 and date formats from 0 to 1, so 4 and 2 are the first values
  // refused.
  Cmd(AdvCmdSaveGetTimeText, {40, 1, 0, 0, 4});
  Cmd(AdvCmdSaveGetDateText, {40, 1, 0, 0, 2});
  EXPECT_EQ(LayerSprite(40), 0u) << "an unknown format draws nothing";
}

TEST_F(SaveInfo, DateAndTimeWordsSurviveTheLock) {
  MakeSave(2);
  // The first round reads an unlocked save and then locks it. The second round reads the same save
  // locked and expects the same words.
  for (int round = 0; round < 2; ++round) {
    ExpectError("outside 0..4095");
    // After the slot come the temp indices for year, month, day and weekday. The day's index 5000
    // is out of range and skipped, while 2024, 6 and 0 still reach words 10, 11 and 13.
    Cmd(AdvCmdSaveGetDate, {2, 10, 11, 5000, 13});
    // The minute's index is -1, and hour 9 and second 7 must still arrive in words 20 and 22.
    Cmd(AdvCmdSaveGetTime, {2, 20, -1, 22});
    const int32_t* t = ctx_->script.TempMemory;
    EXPECT_EQ(t[10], 2024);
    EXPECT_EQ(t[11], 6);
    EXPECT_EQ(t[13], 0) << "Sunday; the bad day index is skipped, the others written";
    EXPECT_EQ(t[20], 9);
    EXPECT_EQ(t[22], 7);
    Cmd(AdvCmdSaveLock, {2, 1});
  }
}

TEST_F(SaveInfo, ThumbnailIntoAnEmptyLayerAndClippedIntoAPicture) {
  MakeSave(3);
  const SaveContext& s = ctx_->saveContext;
  Cmd(AdvCmdThumbnailSet, {41, 3, 10, 5});
  const VelHandle sprite = LayerSprite(41);
  ASSERT_NE(sprite, 0u);
  int w = 0, h = 0;
  std::vector<uint32_t> px = Pixels(sprite, &w, &h);
  EXPECT_EQ(w, s.nThumbWidth);
  EXPECT_EQ(h, s.nThumbHeight);
  const std::vector<uint8_t> file = FileBytes(Slot(3));
  // The thumbnail begins at offset 0x1024 of the file and is stored as the sprite's own rows, so
  // the bytes can be compared directly.
  EXPECT_EQ(std::memcmp(px.data(), file.data() + 0x1024, s.dwThumbBytes), 0);
  EXPECT_EQ(ctx_->layers[41].lpImage->a.nBasePos[0], 10);
  EXPECT_EQ(ctx_->layers[41].lpImage->a.nBasePos[1], 5);
  EXPECT_TRUE(Logged("thumbnail_set  41, 3, 10, 5", 10));

  // An existing 4 x 2 picture at (-1, 1): only the overlap is written.
  const VelHandle small = VelSpriteCreate(VelRenderGetActive(), 4, 2, 0);
  {
    int sw, sh;
    uint32_t* p = VelSpriteLock(small, &sw, &sh);
    std::fill(p, p + 8, 0x11111111u);
    VelSpriteUnlock(small);
  }
  GraphObject* obj = AdvGraphObjectAlloc(1, 42);
  obj->hSprite = small;
  ctx_->layers[42].lpImage = obj;
  Cmd(AdvCmdThumbnailSet, {42, 3, -1, 1});
  px = Pixels(small);
  const uint32_t* thumb = reinterpret_cast<const uint32_t*>(file.data() + 0x1024);
  // Placed at (-1, 1), the thumbnail misses row 0 of the picture. In row 1, picture column 0 takes
  // thumbnail column 1, so the four pixels are thumbnail columns 1 to 4 of its first row.
  const std::vector<uint32_t> want = {0x11111111u, 0x11111111u, 0x11111111u, 0x11111111u,
                                      thumb[1],    thumb[2],    thumb[3],    thumb[4]};
  EXPECT_EQ(px, want);
  ClearLayer(42);
  ClearLayer(41);
  EXPECT_EQ(VelRenderTestSpriteCount(), sprites_);
}

TEST_F(SaveInfo, TitleAndWrappedText) {
  MakeSave(4);
  SaveContext& s = ctx_->saveContext;
  s.wFontSize = 16;
  Cmd(AdvCmdSaveGetTitle, {43, 4, 0, 0});
  ASSERT_NE(LayerSprite(43), 0u);
  // The title is drawn in the colours already set and takes just the size from the save font,
  // hence the size-only reference.
  EXPECT_EQ(Pixels(LayerSprite(43)), Expected(u8"第一話", true));

  // A long text in a narrow box is wrapped and cut: the picture stays within the box.
  std::string longer(300, 'a');
  std::strcpy(s.szSaveText, longer.c_str());
  // No new save point is taken: the text is the one current at the moment of saving, as a load
  // menu would show it.
  Cmd(AdvCmdSave, {5, 0});
  s.nTextBoxWidth = 120;
  s.nTextBoxHeight = 40;
  Cmd(AdvCmdGetSaveText, {44, 5, 0, 0});
  int w = 0, h = 0;
  Pixels(LayerSprite(44), &w, &h);
  // The box is 120 x 40, and the check allows 8 pixels more in each direction.
  EXPECT_LE(w, 120 + 8);
  EXPECT_LE(h, 40 + 8);
  // The same layer again: drawn into its picture, no new one.
  const VelHandle first = LayerSprite(44);
  Cmd(AdvCmdGetSaveText, {44, 5, 2, 2});
  // The same handle shows that the second call used the existing picture. A new sprite would also
  // upset the count at the end.
  EXPECT_EQ(LayerSprite(44), first);
  EXPECT_TRUE(Logged("get_save_text  44, 5, 2, 2", 10));
  for (int l : {43, 44}) ClearLayer(l);

  // A save made before any title was set draws none and is no error; an id past this
  // Text.dat's texts (a save from another build) is refused with its line.
  s.dwTitleTextId = 0;
  // A changed title id reaches a file only through a new snapshot, so the point is taken again
  // before saving.
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("start")), 1);
  Cmd(AdvCmdSave, {6, 1});
  Cmd(AdvCmdSaveGetTitle, {45, 6, 0, 0});
  EXPECT_EQ(LayerSprite(45), 0u);
  EXPECT_TRUE(Logged("save_get_title  45, 6, 0, 0 : no title", 10));
  s.dwTitleTextId = 0x00FFFFF0u;
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("start")), 1);
  Cmd(AdvCmdSave, {7, 1});
  ExpectError("is no text of this game");
  Cmd(AdvCmdSaveGetTitle, {45, 7, 0, 0});
  EXPECT_EQ(LayerSprite(45), 0u);
  EXPECT_EQ(VelRenderTestSpriteCount(), sprites_);
}

TEST_F(SaveInfo, SaveTextIsExpandedAndCutWhole) {
  ctx_->script.UserMemory[3] = 42;
  Cmd(AdvCmdSaveSetText, {static_cast<int32_t>(images_.mSymbols.at("t_line"))});
  // rfind with position 0 looks at the start alone, so this means "begins with".
  EXPECT_EQ(std::string(ctx_->saveContext.szSaveText).rfind("Aki: ", 0), 0u);
  EXPECT_NE(std::string(ctx_->saveContext.szSaveText), "Aki: &f[3]") << "the variable is expanded";

  // 5000 bytes of two-byte characters: at most 4095, on a whole character.
  char* slot = ctx_->stringVariables.szSlots[0];
  std::string kana;
  while (kana.size() < 2000) kana += "\x82\xA0";  // CP932 hiragana a
  std::memcpy(slot, kana.data(), kana.size());
  slot[kana.size()] = 0;
  // The reference bit makes the argument name string slot 0 instead of a text in Text.dat.
  Cmd(AdvCmdSaveSetText, {static_cast<int32_t>(kStringRefBit | 0)});
  const size_t n = std::strlen(ctx_->saveContext.szSaveText);
  EXPECT_LE(n, 4095u);
  // The characters here are two bytes long, so an odd length would mean that one was cut in half.
  EXPECT_EQ(n % 2, 0u);
}

TEST_F(SaveInfo, ThumbnailSizeRulesAndUserWords) {
  MakeSave(6);
  EXPECT_EQ(Cmd(AdvCmdSaveGetUsermemory, {6, 5}), 555);
  Cmd(AdvCmdSaveSetThumbnailSize, {8, 4});
  SaveContext& s = ctx_->saveContext;
  // 8 x 4 pixels at 4 bytes each make 128.
  EXPECT_EQ(s.dwThumbBytes, 128u);
  for (uint32_t i = 0; i < s.dwThumbBytes; ++i) ASSERT_EQ(s.lpThumbPixels[i], 0) << "new pixels are 0";
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("start")), 1);
  Cmd(AdvCmdSave, {7, 0});
  const std::vector<uint8_t> file = FileBytes(Slot(7));
  EXPECT_EQ(save_test::WordAt(file, 0x1014), 8u);
  EXPECT_EQ(save_test::WordAt(file, 0x1018), 4u);
  EXPECT_EQ(save_test::WordAt(file, 0x101C), 128u);
  EXPECT_EQ(Cmd(AdvCmdSaveGetUsermemory, {7, 5}), 555);
  // Slot 6 was written with the earlier thumbnail size. Its user words are found from the size
  // stored in that file, not from the present setting.
  EXPECT_EQ(Cmd(AdvCmdSaveGetUsermemory, {6, 5}), 555) << "each file by its own thumbnail size";

  ExpectError("save_set_thumbnail_size");
  // Zero, negative and too wide sizes are refused. The last one passes as numbers but needs 1024 x
  // 512 x 4 = 2 MB, the whole of what a snapshot may hold. A refusal keeps the 8 x 4 setting.
  for (auto wh : std::vector<std::pair<int, int>>{{0, 4}, {-1, 4}, {9000, 4}, {1024, 512}}) {
    Cmd(AdvCmdSaveSetThumbnailSize, {wh.first, wh.second});
    EXPECT_EQ(s.nThumbWidth, 8) << wh.first;
    EXPECT_EQ(s.dwThumbBytes, 128u);
  }
  uint8_t* before = s.lpThumbPixels;
  // The size 400 x 300 is asked for while the next allocation fails. The old buffer and width must
  // both remain, so the old pixels may be given up only after the new ones exist.
  VelHeadlessFailAllocAt(1);
  Cmd(AdvCmdSaveSetThumbnailSize, {400, 300});
  VelHeadlessFailAllocAt(0);
  EXPECT_EQ(s.lpThumbPixels, before);
  EXPECT_EQ(s.nThumbWidth, 8);
  ExpectError("index");
  // A bad index gives 0 as its result, whereas a file that cannot be read leaves the result
  // unwritten.
  EXPECT_EQ(Cmd(AdvCmdSaveGetUsermemory, {6, 1024}), 0);
}

TEST_F(SaveInfo, LoadThumbnailFromAPictureAndBackToTheScreen) {
  SaveContext& s = ctx_->saveContext;
  // File names from string slots (this fixture loads no File.dat).
  std::strcpy(ctx_->stringVariables.szSlots[1], "#80FF0000");
  std::strcpy(ctx_->stringVariables.szSlots[2], "NO_SUCH_PICTURE");
  Cmd(AdvCmdLoadThumbnail, {static_cast<int32_t>(kStringRefBit | 1)});
  // Screen capture is off after a picture is loaded, or the next save point would replace the
  // picture with the screen.
  EXPECT_EQ(s.bScreenCapture, 0u);
  // Half-transparent red over black: 0x80 red, opaque.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(s.lpThumbPixels)[0], 0xFF800000u);
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("start")), 1);
  EXPECT_EQ(save_test::WordAt(Held(), 0x1024), 0xFF800000u) << "the take keeps the picture's thumbnail";

  ExpectError("NO_SUCH_PICTURE");
  Cmd(AdvCmdLoadThumbnail, {static_cast<int32_t>(kStringRefBit | 2)});
  EXPECT_EQ(reinterpret_cast<uint32_t*>(s.lpThumbPixels)[0], 0u) << "a failed load leaves zeros";
  // This value names no picture but hands the thumbnail back to the screen.
  Cmd(AdvCmdLoadThumbnail, {0x0FFFFFFF});
  EXPECT_EQ(s.bScreenCapture, 1u);
  EXPECT_EQ(VelRenderTestSpriteCount(), sprites_);
}

TEST_F(SaveInfo, DamagedFilesAreRefusedWhole) {
  MakeSave(8);
  const std::vector<uint8_t> good = FileBytes(Slot(8));
  const uint32_t n = save_test::WordAt(good, 0x101C);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Changes one word in a copy of the good file, so the length stays right and that word is the
  // only damage.
  auto with_word = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    save_test::PutWord(b, at, v);
    return b;
  };
  // The head is 0x1024 bytes long, so the first four cases end inside it. With the huge width,
  // 0x40000000 x 4 no longer fits in 32 bits, and a product that wrapped around could look
  // harmless.
  std::vector<Case> cases = {
      {"empty", {}},
      {"100 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"0x1008 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 0x1008)},
      {"0x1020 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 0x1020)},
      {"inside the thumbnail", std::vector<uint8_t>(good.begin(), good.begin() + 0x1024 + n / 2)},
      {"N not w x h x 4", with_word(0x101C, n + 4)},
      {"huge width", with_word(0x1014, 0x40000000)},
  };
  ExpectError("damaged");
  for (const Case& c : cases) {
    FilePut(Slot(9), c.bytes);
    ClearLogs();
    EXPECT_EQ(Cmd(AdvCmdSaveGetUsermemory, {9, 5}), 0x7E7E7E7E) << c.name << ": no result";
    Cmd(AdvCmdThumbnailSet, {45, 9, 0, 0});
    Cmd(AdvCmdSaveGetTitle, {45, 9, 0, 0});
    Cmd(AdvCmdGetSaveText, {45, 9, 0, 0});
    EXPECT_EQ(LayerSprite(45), 0u) << c.name << ": nothing drawn";
    EXPECT_TRUE(Logged("damaged", 0)) << c.name;
  }
  // A save text with no NUL reads as 4095 bytes.
  std::vector<uint8_t> b = good;
  // The text field covers 4096 bytes from offset 8. Filled without a NUL, it must still end within
  // the field, so 4095 characters are read.
  std::memset(b.data() + 8, 'x', 4096);
  FilePut(Slot(9), b);
  SaveInfoFile file;
  ASSERT_TRUE(SaveInfoOpen(ctx_, 9, true, &file));
  EXPECT_EQ(std::strlen(file.header.szText), 4095u);
  // The user words end before the file does.
  b.resize(0x1024 + n + 4 * 5);
  FilePut(Slot(9), b);
  EXPECT_EQ(Cmd(AdvCmdSaveGetUsermemory, {9, 5}), 0x7E7E7E7E);
  EXPECT_EQ(Cmd(AdvCmdSaveGetUsermemory, {9, 4}), save_test::WordAt(good, 0x1024 + n + 16));

  // A missing file and a slot outside the range.
  ClearLogs();
  Cmd(AdvCmdThumbnailSet, {45, 77, 0, 0});
  EXPECT_TRUE(Logged("No SaveData. Therefore disregards", 10));
  EXPECT_TRUE(Logged("open error SaveFileNo(77)", 10));
  ExpectError("outside -1..999");
  // The highest slot is 999, so 1000 is the first one past the range.
  Cmd(AdvCmdSaveGetTitle, {45, 1000, 0, 0});
  EXPECT_EQ(LayerSprite(45), 0u);
  EXPECT_EQ(VelRenderTestSpriteCount(), sprites_);
}

TEST(SaveInfoThumbnailEx, FilterAndRefusals) {
  // 12 x 6: the left half opaque white, the right half transparent white; to 2 x 1.
  std::vector<uint32_t> src(12 * 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) src[y * 12 + x] = x < 6 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  uint32_t out[2] = {};
  // Each of the two output pixels covers a 6 x 6 square of the source, one wholly white and one
  // wholly transparent.
  ASSERT_EQ(VelThumbnailCreateEx(out, sizeof out, 2, 1, src.data(), 12, 6), 1);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0xFF000000u) << "transparent counts as black";
  uint32_t mosaic[6 * 3] = {};
  // A block size of 6 makes the whole 6 x 3 output one block. Half white and half black average to
  // 127.5, which comes out as 0x80.
  ASSERT_EQ(VelThumbnailCreateMosaicEx(mosaic, sizeof mosaic, 6, 3, src.data(), 12, 6, 6), 1);
  for (uint32_t p : mosaic) EXPECT_EQ(p, 0xFF808080u) << "one 6 x 3 block: the average";
  // The refused calls must leave this pixel alone: a zero width, no source, a buffer of 3 bytes
  // for a 4-byte pixel and a source of zero width.
  uint32_t keep = 0x12345678;
  EXPECT_EQ(VelThumbnailCreateEx(&keep, 4, 0, 1, src.data(), 12, 6), 0);
  EXPECT_EQ(VelThumbnailCreateEx(&keep, 4, 1, 1, nullptr, 12, 6), 0);
  EXPECT_EQ(VelThumbnailCreateEx(&keep, 3, 1, 1, src.data(), 12, 6), 0);
  EXPECT_EQ(VelThumbnailCreateEx(&keep, 4, 1, 1, src.data(), 0, 6), 0);
  EXPECT_EQ(keep, 0x12345678u);
}

}  // namespace
}  // namespace save_files_test
