// graphic.dat built with tools/gdat: look-ups, scrambling, Apply and damaged files.
#include "graphics/anime.h"
#include "graphics/graphic_data.h"
#include "tests/graphics/graphics_fixture.h"
#include "tools/gdat/gdat.h"

namespace {

using graphics_test::FolderTest;

// Turns a short text list into graphic.dat bytes, which the tests write to a temporary data
// folder, load, and query by name. The Put helpers then overwrite fields in a plain file to make
// damaged ones. The loaded table is shared state: AdvGraphicFind takes no context and answers from
// the latest load, so a load has to come before a look-up. AdvGraphicApply in turn works from the
// record a look-up filled in.
std::vector<uint8_t> Build(const std::string& list, bool scramble = false) {
  std::vector<GraphicRecord> records;
  std::vector<uint8_t> file;
  std::string error;
  EXPECT_TRUE(gdat::ParseList(list, &records, &error)) << error;
  EXPECT_TRUE(gdat::Build(records, scramble, &file, &error)) << error;
  return file;
}

// Stores the value low byte first and does no bounds check, so at + 3 must lie inside f.
// 0xFFFFFF00 becomes the bytes 00 FF FF FF.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// HERO sets flags as well as a file and a step, HEROINE has keys that set no flag, and HIRO has no
// keys. These three share the 'H' bucket, while ALIAS_ONLY sits in another and gives its colour
// with a leading '#'.
const char* const kList =
    "# presets\n"
    "hero file=chara_a anime=wave step=2 mode=1 x=10 y=-20 scale=150 colour=80FF8040 centre=3,4\n"
    "heroine file=chara_b step=1\n"
    "alias_only step=-1 colour=#FFEEDDCC\n"
    "Hiro\n";

class GraphicDataTest : public FolderTest {
 protected:
  // The free needs ctx, which belongs to the harness that the base TearDown destroys, so it has to
  // come first. It also runs after tests that have already freed their table.
  void TearDown() override {
    AdvGraphicDataFree(ctx);
    FolderTest::TearDown();
  }
};

TEST_F(GraphicDataTest, MissingFileFindsNothingQuietly) {
  AdvGraphicDataLoad(ctx);
  GraphicRecord r;
  // The 0xAB fill makes the comparison below meaningful: a failed look-up has to clear the
  // caller's record, not just leave it alone.
  std::memset(&r, 0xAB, sizeof r);
  EXPECT_EQ(AdvGraphicFind("HERO", &r), 0);
  const GraphicRecord zero{};
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0) << "an all-zero record";
}

TEST_F(GraphicDataTest, PlainAndScrambledFilesGiveTheSameRecords) {
  for (bool scramble : {false, true}) {
    Write("graphic.dat", Build(kList, scramble));
    AdvGraphicDataLoad(ctx);
    GraphicRecord r;
    ASSERT_EQ(AdvGraphicFind("HERO", &r), 1) << scramble;
    EXPECT_STREQ(r.szName, "HERO") << "names are upper-cased";
    EXPECT_STREQ(r.szFile, "CHARA_A");
    EXPECT_STREQ(r.szAnime, "wave");
    // The six bits add up to 0x1AE000. The Apply test below shows that 0x4000 goes with anime= and
    // 0x2000 with mode=.
    EXPECT_EQ(r.dwFlags, 0x4000u | 0x2000 | 0x20000 | 0x100000 | 0x80000 | 0x8000);
    EXPECT_EQ(r.nPriorityStep, 2);
    EXPECT_EQ(r.nRenderMode, 1);
    EXPECT_EQ(r.nX, 10);
    EXPECT_EQ(r.nY, -20);
    EXPECT_EQ(r.nScale, 150);
    EXPECT_EQ(r.dwColor, 0x80FF8040u);
    EXPECT_EQ(r.nCenterX, 3);
    EXPECT_EQ(r.nCenterY, 4);
    // The second record of the 'H' bucket, and one with no file.
    ASSERT_EQ(AdvGraphicFind("HEROINE", &r), 1);
    EXPECT_EQ(r.nPriorityStep, 1);
    EXPECT_EQ(r.dwFlags, 0u) << "file= and step= set no flag";
    ASSERT_EQ(AdvGraphicFind("HIRO", &r), 1);
    // 32 bytes for a full name field and one for the terminator.
    char file[33];
    AdvGraphicFileName(&r, "HIRO", file);
    EXPECT_STREQ(file, "HIRO") << "an empty file field keeps the name";
    ASSERT_EQ(AdvGraphicFind("ALIAS_ONLY", &r), 1);
    EXPECT_EQ(r.dwColor, 0xFFEEDDCCu);
    // The builder stored HERO in capitals, so the lower-case name misses. The next line shows that
    // a mere prefix misses too.
    EXPECT_EQ(AdvGraphicFind("hero", &r), 0) << "look-ups compare exact bytes";
    EXPECT_EQ(AdvGraphicFind("HER", &r), 0);
    EXPECT_EQ(AdvGraphicFind("", &r), 0);
    AdvGraphicDataFree(ctx);
  }
}

TEST_F(GraphicDataTest, ScrambledTailsOfEveryLengthLoad) {
  // Files of 16k + 0..3 bytes: the scrambler leaves a 1-3 byte tail as stored.
  for (size_t extra = 0; extra < 4; ++extra) {
    std::vector<uint8_t> f = Build("a1 x=5\n", true);
    // The zeros are added after scrambling and behind the one record, so whatever they turn into
    // on loading, no bucket counts them. 16384 divides by 4, so extra is the length of the tail.
    f.resize(16 * 1024 + extra, 0);
    Write("graphic.dat", f);
    AdvGraphicDataLoad(ctx);
    GraphicRecord r;
    EXPECT_EQ(AdvGraphicFind("A1", &r), 1) << extra;
    EXPECT_EQ(r.nX, 5);
    AdvGraphicDataFree(ctx);
  }
}

TEST_F(GraphicDataTest, NamesAreCutAtThirtyTwoBytesAndBucket255IsNeverFound) {
  // 26 letters and 6 digits fill the 32-byte name field exactly, leaving no room for a terminator.
  Write("graphic.dat", Build("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 x=1\n"));
  AdvGraphicDataLoad(ctx);
  GraphicRecord r;
  EXPECT_EQ(AdvGraphicFind("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", &r), 1);
  EXPECT_EQ(AdvGraphicFind("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", &r), 1) << "compared over 32 bytes";
  char file[33];
  AdvGraphicFileName(&r, "", file);
  EXPECT_EQ(std::strlen(file), 0u);
  // 31 digits and an X fill szFile with no terminator, so the copy has to stop by length and add
  // its own.
  std::memcpy(r.szFile, "0123456789012345678901234567890X", 32);
  AdvGraphicFileName(&r, "", file);
  EXPECT_EQ(std::strlen(file), 32u) << "a full field is cut, not overrun";
  const char name255[] = {static_cast<char>(0xFF), 'A', 0};
  EXPECT_EQ(AdvGraphicFind(name255, &r), 0);

  // A hand-made record goes round ParseList, so the refusal has to come from gdat::Build itself.
  std::vector<GraphicRecord> recs(1);
  recs[0].szName[0] = static_cast<char>(0xFF);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(gdat::Build(recs, false, &out, &error)) << "gdat refuses what no look-up reaches";
}

TEST_F(GraphicDataTest, DamagedFilesAreRefusedAndLogged) {
  ExpectError("graphic.dat is damaged");
  GraphicRecord r;
  // 2055 is one byte short of 16 bytes followed by 255 bucket entries of 8 bytes (16 + 255 * 8 =
  // 2056).
  for (size_t size : {size_t{0}, size_t{2055}}) {
    ClearLogs();
    Write("graphic.dat", std::vector<uint8_t>(size, 'H'));
    AdvGraphicDataLoad(ctx);
    EXPECT_EQ(AdvGraphicFind("H", &r), 0);
    if (size) {
      EXPECT_TRUE(Logged("graphic.dat is damaged: 2055 bytes", 0));
    }
  }
  // A bucket whose records run past the end is dropped; the others still work.
  std::vector<uint8_t> f = Build("hero x=1\nbeta x=2\n");
  // 'H' is 72, so its entry starts at 16 + 72 * 8 = 592, with the count there and the offset 4
  // bytes on. The patch works because the file was built unscrambled.
  Put16(f, 16 + 'H' * 8, 2);  // two records where there is one
  Write("graphic.dat", f);
  ClearLogs();
  AdvGraphicDataLoad(ctx);
  EXPECT_TRUE(Logged("graphic.dat is damaged: bucket 72 runs past the end", 0));
  // The whole bucket goes, even though its first record is intact.
  EXPECT_EQ(AdvGraphicFind("HERO", &r), 0);
  EXPECT_EQ(AdvGraphicFind("BETA", &r), 1);
  AdvGraphicDataFree(ctx);
  // A huge count and an offset near 4 GB must not wrap round into the file.
  f = Build("hero x=1\n");
  Put16(f, 16 + 'H' * 8, 0xFFFF);
  Put32(f, 16 + 'H' * 8 + 4, 0xFFFFFF00u);
  AdvGraphicDataLoadBytes(f.data(), f.size());
  EXPECT_EQ(AdvGraphicFind("HERO", &r), 0);
  // With the count back at 1, the offset alone is what puts the record outside the file.
  Put16(f, 16 + 'H' * 8, 1);
  AdvGraphicDataLoadBytes(f.data(), f.size());
  EXPECT_EQ(AdvGraphicFind("HERO", &r), 0);
}

TEST_F(GraphicDataTest, ApplyUsesOnlyTheMaskedFlags) {
  Write("graphic.dat", Build(kList));
  // The record's program: "wait forever", an empty label table, start pc 0.
  Write("wave.ani", {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
  AdvGraphicDataLoad(ctx);
  GraphicRecord rec;
  ASSERT_EQ(AdvGraphicFind("HERO", &rec), 1);
  struct Case {
    uint32_t mask;
    // The value expected in sprite word 18. The record's mode=1 reads back as 2, and 0 means the
    // mask held the mode back.
    int mode;
    uint32_t colour;
    float scale, x;
    uint32_t centre_x;
  } cases[] = {
      {0xFFFFFFFF, 2, 0x80FF8040, 1.5f, 10, 3},
      {0xFFFFFFFF & ~0x4000u, 2, 0x80FF8040, 1.5f, 10, 3},
      {0x4000, 0, 0xFFFFFFFF, 1.0f, 0, 0},
      {0x6000, 2, 0xFFFFFFFF, 1.0f, 0, 0},
      {0x2000, 2, 0xFFFFFFFF, 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    GraphObject* o = Layer(0);
    AdvGraphicApply(o, &rec, c.mask);
    // The mask limits what reaches the sprite, not the copy: the object keeps the full record in
    // each case.
    EXPECT_EQ(std::memcmp(&o->rcGraphic, &rec, sizeof rec), 0);
    VelSpriteInfo i = Info(o->hSprite);
    EXPECT_EQ(static_cast<int>(i.dwWord[18]), c.mode) << std::hex << c.mask;
    EXPECT_EQ(i.dwWord[1], c.colour) << std::hex << c.mask;
    EXPECT_EQ(F(i, 14), c.scale) << std::hex << c.mask;
    EXPECT_EQ(F(i, 2), c.x) << std::hex << c.mask;
    // x stands for the whole position here: when it was applied, y must be -20, otherwise both
    // stay 0.
    EXPECT_EQ(F(i, 3), c.x ? -20.0f : 0.0f);
    EXPECT_EQ(i.dwWord[11], c.centre_x) << std::hex << c.mask;
    EXPECT_EQ(o->hAnime != 0, (c.mask & 0x4000) != 0) << std::hex << c.mask;
    AdvGraphObjectRelease(o);
  }
  // Flags 0: nothing applied, nothing copied.
  GraphicRecord none;
  ASSERT_EQ(AdvGraphicFind("HEROINE", &none), 1);
  // HEROINE's own flags are 0, so even a mask of all ones selects nothing and the object's record
  // stays empty.
  GraphObject* o = Layer(0);
  AdvGraphicApply(o, &none, 0xFFFFFFFF);
  EXPECT_EQ(o->rcGraphic.szName[0], 0);
}

TEST_F(GraphicDataTest, DumpPrintsAListThatBuildsTheSameFile) {
  std::vector<uint8_t> f = Build(kList, true);
  std::string text, error;
  ASSERT_TRUE(gdat::Dump(f, &text, &error)) << error;
  EXPECT_NE(text.find("HERO file=CHARA_A anime=wave step=2 mode=1 x=10 y=-20 scale=150 colour=80FF8040 centre=3,4"),
            std::string::npos)
      << text;
  // The comment line of kList is not stored in the file, so the round trip is compared as built
  // bytes and not as text.
  EXPECT_EQ(Build(text, true), f);
  EXPECT_FALSE(gdat::Dump(std::vector<uint8_t>(100), &text, &error));
  std::vector<GraphicRecord> recs;
  EXPECT_FALSE(gdat::ParseList("x scale=abc\n", &recs, &error));
  EXPECT_EQ(error, "line 1: bad number for scale: 'abc'");
  EXPECT_FALSE(gdat::ParseList("\nx nope=1\n", &recs, &error));
  EXPECT_EQ(error, "line 2: unknown key 'nope'");
}

}  // namespace
