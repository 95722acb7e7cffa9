// The favourites file on disk: damaged files kept as ".bad", paths the script may not reach,
// a failed save that must not undo the store, a writer killed mid-save, and a backlog line
// added from the history.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "platform/file_io.h"
#include "save/favourite_csv.h"
#include "tests/save_favourites/favourite_fixture.h"
#include "tests/support/wav_fixture.h"
#include "text/history_state.h"
#include "vel/file/file_control.h"
#include "vel/ui/ui_control.h"

namespace favourite_test {
namespace {

// Both lines are in exactly the form the writer produces, so a load followed by a save can be
// compared byte for byte.
const std::string kGood1 = "000001,0,\"A\",\"V1\",\"one\"\r\n";
const std::string kGood2 = "000002,3,\"B\",\"V2\",\"two\"\r\n";

TEST_F(FavouriteTest, DamagedFilesLoadTheGoodRecordsAndKeepACopy) {
  ExpectError("favload [fav.csv] : ");
  std::string many;
  for (int i = 0; i < 1030; ++i) many += kGood1;
  // The counts depend on the kind of damage: a malformed line is dropped, leaving 2, but an
  // overlong name is only cut, leaving 3. Of 1030 good lines the store takes 1024.
  const struct {
    const char* what;
    std::string bytes;
    int count;
  } cases[] = {
      {"a missing quote", kGood1 + "000003,0,\"C,\"V\",\"x\"\r\n" + kGood2, 2},
      {"a 12-digit number", kGood1 + "123456789012,0,\"C\",\"V\",\"x\"\r\n" + kGood2, 2},
      {"flag 300", kGood1 + "000003,300,\"C\",\"V\",\"x\"\r\n" + kGood2, 2},
      {"a NUL", kGood1 + std::string("000003,0,\"C") + '\0' + "\",\"V\",\"x\"\r\n" + kGood2, 2},
      {"a 300-byte name", kGood1 + "000003,0,\"" + std::string(300, 'n') + "\",\"V\",\"x\"\r\n" + kGood2, 3},
      {"1030 lines", many, 1024},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FilePut(save_ + "/fav.csv", c.bytes);
    // Removed before each load, so the copy found afterwards must come from this case.
    std::filesystem::remove(save_ + "/fav.csv.bad");
    ClearLogs();
    EXPECT_EQ(Call("favload"), c.count);
    EXPECT_TRUE(Logged("favload [fav.csv] : ", 0));
    EXPECT_TRUE(Logged("kept as fav.csv.bad", 0));
    EXPECT_EQ(FileText(save_ + "/fav.csv.bad"), c.bytes);
    EXPECT_EQ(FileText(save_ + "/fav.csv"), c.bytes);  // untouched until the next save
  }
  // Looks at the logs of the last case, which are still there because they are cleared only at the
  // start of a case.
  EXPECT_TRUE(Logged("favload [fav.csv] : line 1025 damaged", 0));
  FilePut(save_ + "/fav.csv", kGood1 + "junk\r\n" + kGood2);
  ClearLogs();
  EXPECT_EQ(Call("favload"), 2);
  EXPECT_TRUE(Logged("favload [fav.csv] : 1 damaged line(s), kept as fav.csv.bad", 0));
  EXPECT_TRUE(Logged("favload [fav.csv] : line 2 damaged", 0));
  EXPECT_EQ(Call("favsave"), 1);
  // Saving writes just the records in the store, so the junk line disappears from the file. The
  // copy made at load time keeps it.
  EXPECT_EQ(FileText(save_ + "/fav.csv"), kGood1 + kGood2);
  EXPECT_EQ(FileText(save_ + "/fav.csv.bad"), kGood1 + "junk\r\n" + kGood2);
}

TEST_F(FavouriteTest, EmptyMissingAndOversizedFiles) {
  Open();
  FilePut(save_ + "/fav.csv", "");
  // A value no load here returns, so it shows whether the store was touched. The empty file counts
  // as a load of 0 records; a missing or oversized one returns -1 and leaves the 5 alone.
  Favourites.nFavCount = 5;
  EXPECT_EQ(Call("favload"), 0);
  EXPECT_TRUE(Logged("favload error [fav.csv]", 10));
  std::filesystem::remove(save_ + "/fav.csv");
  Favourites.nFavCount = 5;
  EXPECT_EQ(Call("favload"), -1);
  EXPECT_EQ(Favourites.nFavCount, 5);
  ExpectError("favload [fav.csv] : larger than");
  // Two MiB of junk is refused for its size, and no ".bad" copy is made of it.
  FilePut(save_ + "/fav.csv", std::string(2u << 20, 'x'));
  EXPECT_EQ(Call("favload"), -1);
  EXPECT_EQ(Favourites.nFavCount, 5);
  EXPECT_FALSE(std::filesystem::exists(save_ + "/fav.csv.bad"));
  // This argument leaves the store without a file name, so the load has nothing to open.
  Call("favinit", {0xFFFFFFFFu});
  EXPECT_EQ(Call("favload"), -1);  // no file name
}

TEST_F(FavouriteTest, PathsStayInTheSaveAndProgramFolders) {
  Open();
  Add("t_a", "t_v", "t_hello");
  EXPECT_EQ(Call("favsave"), 1);
  EXPECT_TRUE(std::filesystem::exists(save_ + "/fav.csv"));
  // A file shipped beside the program is found when the save folder has none.
  FilePut(program_ + "/other.csv", kGood1 + kGood2);
  Call("favsetfile", {Id("t_other")});
  // The two records can only come from the program folder, since other.csv was written nowhere
  // else.
  EXPECT_EQ(Call("favload"), 2);
  ExpectError("favourites path refused: ");
  ExpectError("script path refused: ");
  ExpectError("favsave error [");
  // Both directions are refused, each with its own failure value: 0 from a save and -1 from a
  // load.
  for (const char* name : {"t_up", "t_tmp", "t_drive"}) {
    SCOPED_TRACE(name);
    Call("favsetfile", {Id(name)});
    ClearLogs();
    EXPECT_EQ(Call("favsave"), 0);
    EXPECT_EQ(Call("favload"), -1);
    EXPECT_TRUE(Logged("favourites path refused: ", 0));
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/x.csv") && std::filesystem::file_size("/tmp/x.csv") == 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.csv"));
  // An absolute name inside the save folder is taken.
  std::strncpy(Favourites.szFavFile, (save_ + "/abs.csv").c_str(), sizeof Favourites.szFavFile - 1);
  EXPECT_EQ(Call("favsave"), 1);
  EXPECT_TRUE(std::filesystem::exists(save_ + "/abs.csv"));
  // A folder whose name starts like the save folder's is not inside it.
  std::strncpy(Favourites.szFavFile, (save_ + "x/abs.csv").c_str(), sizeof Favourites.szFavFile - 1);
  // The path starts with the same characters as the save folder, but an x follows where a
  // separator should be. A bare prefix comparison would let it through.
  EXPECT_EQ(Call("favsave"), 0);
}

// Stands in for the file layer's create step, with -1 as the failure result.
int FailCreate(const char*) { return -1; }

TEST_F(FavouriteTest, AFailedSyncKeepsTheStoreAndTheOldFile) {
  Open();
  Add("t_a", "t_v", "t_hello");
  Add("t_b", "t_v", "t_hello");
  ASSERT_EQ(Call("favsave"), 1);
  const std::string old = FileText(save_ + "/fav.csv");
  Call("favdel", {0});
  Add("t_c", "t_v", "t_hello");
  // Taken after the delete and the add, so it holds the deleted record still in its slot along
  // with the new one.
  const FavouriteStore before = Favourites;
  // Starts from the real functions and replaces create alone, so the other file operations work as
  // usual.
  platform::FileIoSeam seam = platform::FileIoSystemSeam();
  seam.create = &FailCreate;
  platform::FileIoSeamSet(&seam);
  ExpectError("favsave error [fav.csv]");
  Call("favsync");
  // Puts the real functions back. It has to happen before the next favsync, which is expected to
  // succeed.
  platform::FileIoSeamSet(nullptr);
  EXPECT_TRUE(Logged("favsave error [fav.csv]", 0));
  // A byte comparison of the whole store: the deleted record must not be squeezed out before the
  // file is written, or a failed save would already have changed the indexes.
  EXPECT_EQ(std::memcmp(&before, &Favourites, sizeof before), 0);
  EXPECT_EQ(FileText(save_ + "/fav.csv"), old);
  Call("favsync");  // now it works: the deleted record goes, the indexes close up
  // Three were added and one deleted. B moves from index 1 to 0.
  EXPECT_EQ(Favourites.nFavCount, 2);
  EXPECT_EQ(Field(Favourites.Record[0].szFavName, kFavouriteNameBytes), "B");
}

TEST_F(FavouriteTest, AWriterKilledMidSaveLeavesAWholeFile) {
  Open();
  // Set before the fork so that each child inherits it and its adds are not refused early.
  Favourites.nFavLimit = kFavouriteRecordCount;
  const std::string path = save_ + "/fav.csv";
  // The fixed seed repeats the same delays, from 0 to 7999 microseconds, in each run. Where the
  // kill lands in a save still depends on scheduling.
  std::mt19937 rng(20261219);
  for (int round = 0; round < 200; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each save holds records 0..k-1, k growing; the tag is the count.
      Favourites.nFavCount = 0;
      // Far more rounds than fit into the delay, so the child is normally still saving when it is
      // killed.
      for (int i = 0; i < 1000000; ++i) {
        // Starts again from an empty store when it is full, so the adds and growing saves go on.
        if (Favourites.nFavCount == kFavouriteRecordCount) Favourites.nFavCount = 0;
        char tag[16];
        std::snprintf(tag, sizeof tag, "%d", Favourites.nFavCount);
        AdvFavouriteAdd(Favourites.nFavCount, tag, "VO01_1", std::string(200, 't').c_str());
        AdvFavouriteSave();
      }
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(rng() % 8000));
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waiting first makes sure the child is gone and cannot change the file while it is read.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (!std::filesystem::exists(path)) continue;  // killed before the first save
    const std::string bytes = FileText(path);
    static FavouriteRecord records[kFavouriteRecordCount];
    FavouriteCsvDamage damage{};
    const int32_t n =
        FavouriteCsvRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), records, &damage);
    ASSERT_EQ(damage.nDamaged, 0) << "round " << round;
    // Record i must carry i both as number and as name, so a missing, repeated or mixed-up line is
    // noticed.
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(records[i].nFavNo, i) << "round " << round;
      ASSERT_EQ(Field(records[i].szFavName, kFavouriteNameBytes), std::to_string(i)) << "round " << round;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
  ASSERT_EQ(Call("favsave"), 1);  // sweeps the killed writers' temporaries
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(save_)) names.push_back(e.path().filename().string());
  // The folder may hold nothing else, so a temporary left behind by any round fails here.
  EXPECT_EQ(names, std::vector<std::string>{"fav.csv"});
}

// What the message box hook saw: how often it ran and the last strings it was given.
struct Box {
  int count = 0;
  std::string caption, text;
};
// The user pointer carries the Box. The strings are copied, so the test can compare them after the
// box call has returned.
void BoxHook(const char* caption, const char* text, int, void* user) {
  auto* b = static_cast<Box*>(user);
  ++b->count;
  b->caption = caption;
  b->text = text;
}

TEST_F(FavouriteTest, ABacklogLineBecomesAFavouriteOrIsRefusedWithSoundAndBox) {
  VelHeadlessSoundRecord(1);
  InitVel();
  std::filesystem::create_directories(program_ + "/data");
  // The WAV goes into the data folder under the program folder. Both must be set as below before
  // VelSoundLoad can find it by its bare name.
  FilePut(program_ + "/data/refuse.wav", std::string(reinterpret_cast<const char*>(sorvane_test::QuarterWav(4800).data()),
                                                     sorvane_test::QuarterWav(4800).size()));
  VelFileSetProgramFolder(program_.c_str());
  VelSystemPathSet("data");
  HistoryLog& log = ctx()->historyLog;
  log.view.hFavRefuseSound = VelSoundLoad("refuse.wav", 2, nullptr);
  ASSERT_NE(log.view.hFavRefuseSound, 0u);
  log.nHistCount = 2;
  std::strcpy(log.Entry[0].szHistName, "Aki");
  std::strcpy(log.Entry[0].szHistText, "first line");
  std::strcpy(log.Entry[0].szHistVoice, "VO07_1");
  std::strcpy(log.Entry[1].szHistText, "older");
  Open();
  Call("favsetlimit", {2});
  // The add loads this record first, so the new line gets number 2 after the file's 1, and the
  // saved file holds both.
  FilePut(save_ + "/fav.csv", kGood1);  // read before the add
  EXPECT_EQ(AdvHistoryFavouriteAdd(ctx(), 0), 1);
  EXPECT_TRUE(Logged("his_favadd [-1][Aki][VO07_1][first line]", 10));
  EXPECT_EQ(FileText(save_ + "/fav.csv"), kGood1 + "000002,0,\"Aki\",\"VO07_1\",\"first line\"\r\n");

  Box box;
  VelHeadlessSetBoxHook(&BoxHook, &box);
  ExpectError("his_favadd : 追加出来ませんでした。");
  EXPECT_EQ(AdvHistoryFavouriteAdd(ctx(), 1), 0);  // the file's two records fill the limit
  VelHeadlessSoundRender(50);
  uint32_t frames = 0;
  const float* pcm = VelHeadlessSoundFrames(&frames);
  float peak = 0;
  // Each frame has two samples, hence frames * 2. A peak above 0.1 shows that the refusal sound
  // was really played and not merely started.
  for (uint32_t i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(pcm[i]));
  EXPECT_GT(peak, 0.1f);
  EXPECT_EQ(box.count, 1);
  EXPECT_EQ(box.caption, u8"エラー");
  EXPECT_EQ(box.text, u8"お気に入り音声の登録がいっぱいです。");
  // The hook holds a pointer to the local box, so it is taken out before the box goes out of
  // scope.
  VelHeadlessSetBoxHook(nullptr, nullptr);

  ExpectError("his_favadd [2] : no such history entry");
  ExpectError("his_favadd [-1] : no such history entry");
  // Index 2 is the first one past the two entries, and -1 lies below the range. Both are refused
  // with 0 before any entry is used.
  EXPECT_EQ(AdvHistoryFavouriteAdd(ctx(), 2), 0);
  EXPECT_EQ(AdvHistoryFavouriteAdd(ctx(), -1), 0);
  VelSoundRelease(log.view.hFavRefuseSound);
  // The handle is cleared along with the release, so the log does not keep a handle to a sound
  // that is gone.
  log.view.hFavRefuseSound = 0;
  VelSystemPathClear();
  VelFileSetProgramFolder(nullptr);
  VelHeadlessSoundRecord(0);
}

}  // namespace
}  // namespace favourite_test
