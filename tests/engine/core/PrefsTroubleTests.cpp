#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "tests/support/LockHolder.h"

using namespace engine;
namespace fs = std::filesystem;

// A settings file that cannot be used right now is kept, its progress is never lost, and each
// trouble is one error line.

namespace {
// Permissions are opened up first because a run that stopped midway may have left the folder at
// 0555, where remove_all could not delete its entries. Errors land in ec and are ignored, so a
// path that does not exist yet is fine. With level 0 nothing is created, and the caller makes the
// folder or puts a file in its place.
std::string DirWithProgress(const std::string& name, int level) {
    std::string dir = ::testing::TempDir() + "/prefs_trouble_" + name;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
    // The temporary Prefs is gone at the end of this statement, so no object is left on the folder
    // when the test starts to tamper with it.
    if (level > 0) Prefs(dir).SetInt("LevelIndex", level);
    return dir;
}

// Opens a Prefs of its own, so the answer comes from the file and not from the memory of an object
// under test. A missing level reads as 1, which can be told apart from the seeded 7.
int StoredLevel(const std::string& dir) {
    Prefs p(dir);
    return p.GetInt("LevelIndex", 1);
}

// A name containing `.broken-` marks a file that was moved out of the way. The folder must exist,
// since this form of directory_iterator throws otherwise.
bool NothingSetAside(const std::string& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".broken-") != std::string::npos) return false;
    return true;
}

// Runs `body` in a child process that has no right to write what it does not own (root's
// children drop to an unprivileged user), so read-only files are read-only even for root.
// The child's checks give its exit code: 0 when all held, otherwise the number of the first
// that failed.
int InChild(const std::function<int()>& body, bool unprivileged) {
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once setuid has given up root, setgid is no longer allowed. 90
        // keeps a failed drop apart from the small numbers of the checks.
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        Log::SetConsole(false);
        // _exit ends the child here, without the inherited exit handlers and the rest of the test
        // run. A gtest failure recorded in the child would vanish with it, which is why bodies
        // return numbers.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 100 plus the signal number, so a crash by signal 11 reads
    // as 111 and cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Returns from the enclosing lambda at the first false condition, so later checks may rely on
// earlier ones.
#define CHECK_OR(n, cond) \
    if (!(cond)) return n

// The size is tested first, so element 0 is not read from an empty list.
bool OneErrorWith(const LogCapture& log, const std::string& text) {
    return log.Errors().size() == 1 && log.Errors()[0].find(text) != std::string::npos;
}
}  // namespace

TEST(PrefsTrouble, AReadOnlyFileIsReadAndNeverWritten) {
    const std::string dir = DirWithProgress("readonly", 7);
    // Both lose their write bits: the file so that it cannot be changed, the folder so that SQLite
    // cannot create a journal beside it.
    chmod((dir + "/prefs.sqlite").c_str(), 0444);
    chmod(dir.c_str(), 0555);
    EXPECT_EQ(InChild(
                  [&] {
                      LogCapture log;
                      Prefs p(dir);
                      CHECK_OR(1, p.CurrentMode() == Prefs::Mode::ReadOnly);
                      CHECK_OR(2, p.GetInt("LevelIndex", 1) == 7);
                      p.SetInt("LevelIndex", 8);
                      // The new value lives in memory for this run only; the parent still finds 7
                      // in the file below.
                      CHECK_OR(3, p.GetInt("LevelIndex", 1) == 8);
                      CHECK_OR(4, OneErrorWith(log, "cannot be written"));
                      return 0;
                  },
                  true),
              0);
    chmod(dir.c_str(), 0755);
    chmod((dir + "/prefs.sqlite").c_str(), 0644);
    EXPECT_EQ(StoredLevel(dir), 7);
    EXPECT_TRUE(NothingSetAside(dir));
}

TEST(PrefsTrouble, ABrokenFileThatCannotBeMovedIsLeftAlone) {
    const std::string dir = DirWithProgress("stuck", 0);
    fs::create_directories(dir);
    // These bytes are no SQLite database, and renaming the file needs write permission on the
    // folder, which the next line takes away.
    std::ofstream(dir + "/prefs.sqlite") << "somebody's precious bytes";
    chmod(dir.c_str(), 0555);
    EXPECT_EQ(InChild(
                  [&] {
                      LogCapture log;
                      Prefs p(dir);
                      CHECK_OR(1, p.CurrentMode() == Prefs::Mode::Memory);
                      CHECK_OR(2, OneErrorWith(log, "cannot be moved aside"));
                      // The log must not claim a rename that did not happen.
                      CHECK_OR(3, log.Errors()[0].find("kept it as") == std::string::npos);
                      return 0;
                  },
                  true),
              0);
    chmod(dir.c_str(), 0755);
    std::ifstream in(dir + "/prefs.sqlite");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "somebody's precious bytes");
}

TEST(PrefsTrouble, ADataFolderThatIsAFileKeepsSettingsInMemory) {
    const std::string dir = DirWithProgress("isafile", 0);
    std::ofstream(dir) << "not a folder";
    LogCapture log;
    {
        // The scope ends the Prefs before the path is read back, so a write made during its
        // destruction would be noticed too.
        Prefs p(dir);
        EXPECT_EQ(p.CurrentMode(), Prefs::Mode::Memory);
        p.SetInt("Coins", 3);
        EXPECT_EQ(p.GetInt("Coins"), 3);
    }
    EXPECT_TRUE(OneErrorWith(log, "not a folder"));
    std::ifstream in(dir);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not a folder");
    fs::remove(dir);
}

TEST(PrefsTrouble, WritesBlockedByAnotherProgramAreSavedOnceItLetsGo) {
    const std::string dir = DirWithProgress("busy", 7);
    Prefs p(dir);
    ASSERT_EQ(p.CurrentMode(), Prefs::Mode::File);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/prefs.sqlite").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once but still lets others read, so the stored level
    // can be copied while the write of Coins is refused.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    p.SetInt("Coins", 3);
    EXPECT_EQ(p.CurrentMode(), Prefs::Mode::Detached);
    EXPECT_EQ(p.GetInt("Coins"), 3);
    EXPECT_EQ(p.GetInt("LevelIndex", 1), 7);  // the copy holds the file's progress
    EXPECT_TRUE(OneErrorWith(log, "saved into the file once it can be written"));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    p.SetInt("LevelIndex", 8);  // the next write saves everything
    EXPECT_EQ(p.CurrentMode(), Prefs::Mode::File);
    // Coins from the blocked write and the new level have both left the queue, and `again` finds
    // them in the file while p is still open.
    EXPECT_EQ(p.PendingWrites(), 0u);
    Prefs again(dir);
    EXPECT_EQ(again.GetInt("Coins"), 3);
    EXPECT_EQ(again.GetInt("LevelIndex", 1), 8);
}

TEST(PrefsTrouble, AFileLockedAtTheStartKeepsItsProgress) {
    const std::string dir = DirWithProgress("locked", 7);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/prefs.sqlite").c_str(), &other), SQLITE_OK);
    // Stronger than a write lock: here p cannot even read the file, so it starts without knowing
    // that level 7 is stored.
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT * FROM prefs;",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    LogCapture log;
    {
        Prefs p(dir);
        EXPECT_EQ(p.CurrentMode(), Prefs::Mode::Detached);
        EXPECT_TRUE(OneErrorWith(log, "locked by another program"));
        // This run could not read the file: what it changes is saved where the file has
        // nothing of its own, and the stored level number wins.
        p.SetInt("LevelIndex", 2);
        p.SetInt("Coins", 3);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        // In exclusive locking mode SQLite holds its lock past COMMIT, so it is the close that
        // lets the file go.
        sqlite3_close(other);
        // Flush merges key by key: level 2 gives way to the stored 7, while Coins has no stored
        // value and goes in as 3.
        EXPECT_TRUE(p.Flush());
        EXPECT_EQ(p.GetInt("LevelIndex", 1), 7);
    }
    Prefs again(dir);
    EXPECT_EQ(again.GetInt("LevelIndex", 1), 7);
    EXPECT_EQ(again.GetInt("Coins"), 3);
    EXPECT_TRUE(NothingSetAside(dir));
}

TEST(PrefsTrouble, AFullDiskKeepsTheFileAndSavesOnceThereIsRoom) {
    // A file size limit of 0 makes every write into a file fail as on a full disk.
    for (const bool existing : {true, false}) {
        const std::string dir = DirWithProgress(existing ? "full" : "fullnew", existing ? 7 : 0);
        fs::create_directories(dir);
        EXPECT_EQ(InChild(
                      [&] {
                          std::signal(SIGXFSZ, SIG_IGN);
                          rlimit limit{};
                          getrlimit(RLIMIT_FSIZE, &limit);
                          const rlimit roomless{0, limit.rlim_max};
                          setrlimit(RLIMIT_FSIZE, &roomless);
                          LogCapture log;
                          Prefs p(dir);
                          // Reading needs no room: the stored progress is there at once.
                          CHECK_OR(6, p.GetInt("LevelIndex", 1) == (existing ? 7 : 1));
                          p.SetInt("Coins", 3);
                          CHECK_OR(1, p.CurrentMode() == Prefs::Mode::Detached);
                          CHECK_OR(2, log.Errors().size() == 1);
                          CHECK_OR(3, p.GetInt("Coins") == 3);
                          CHECK_OR(4, existing || !fs::exists(dir + "/prefs.sqlite") ||
                                          fs::file_size(dir + "/prefs.sqlite") == 0);
                          setrlimit(RLIMIT_FSIZE, &limit);
                          CHECK_OR(5, p.Flush());
                          return 0;
                      },
                      false),
                  0)
            << (existing ? "existing file" : "new file");
        EXPECT_EQ(StoredLevel(dir), existing ? 7 : 1);
        EXPECT_EQ(Prefs(dir).GetInt("Coins"), 3);
        EXPECT_TRUE(NothingSetAside(dir));
    }
}

namespace {
void RunFrames(Prefs& p, int frames) {
    for (int i = 0; i < frames; ++i) p.Update();
}

std::string DirWithPurchases(const std::string& name) {
    const std::string dir = DirWithProgress(name, 5);
    Prefs p(dir);
    p.SetInt("Coins", 500);
    p.SetInt("Merch0IsItemOpenedHat", 1);
    p.SetString("Merch0", "Hat");
    return dir;
}
}  // namespace

// Another program holds the file so that it cannot even be read while the game starts. The run
// starts from the defaults, and once the lock goes (retried on later frames, never waited for)
// the file's values are read first and the run's changes are applied to them: coins earned are
// added, an outfit bought is owned too, and values the run set without having seen the file's
// do not replace them.
TEST(PrefsTrouble, ProgressUnreadAtTheStartIsNeverOverwritten) {
    const std::string dir = DirWithPurchases("unread");
    LockHolder other(dir + "/prefs.sqlite",
                     "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;");
    ASSERT_TRUE(other.Held());
    LogCapture log;
    Prefs p(dir);
    int reloads = 0;
    p.onReloaded.Add([&] { ++reloads; });
    ASSERT_EQ(p.CurrentMode(), Prefs::Mode::Detached);
    EXPECT_TRUE(OneErrorWith(log, "could not be read"));
    EXPECT_EQ(p.GetInt("Coins"), 0);  // nothing better is known yet
    EXPECT_EQ(p.AddInt("Coins", 50, 0, 999999), 50);
    p.RaiseInt("Merch0IsItemOpenedCap", 1);
    p.SetString("Merch0", "Cap");
    p.SetInt("LevelIndex", 2);
    p.DeleteKey("Merch0IsItemOpenedHat");
    RunFrames(p, 3 * Prefs::kRetryFrames);
    EXPECT_EQ(p.CurrentMode(), Prefs::Mode::Detached);
    EXPECT_EQ(reloads, 0);

    other.Release();
    RunFrames(p, Prefs::kRetryFrames);
    EXPECT_EQ(p.CurrentMode(), Prefs::Mode::File);
    EXPECT_EQ(reloads, 1);
    Prefs again(dir);
    for (const Prefs* q : {&p, &again}) {
        EXPECT_EQ(q->GetInt("Coins"), 550);
        EXPECT_EQ(q->GetInt("LevelIndex", 1), 5);
        EXPECT_EQ(q->GetString("Merch0"), "Hat");
        EXPECT_EQ(q->GetInt("Merch0IsItemOpenedHat"), 1);
        EXPECT_EQ(q->GetInt("Merch0IsItemOpenedCap"), 1);
    }
    EXPECT_EQ(log.Errors().size(), 1u);
}

// A purchase (one transaction: coins spent, outfit owned, outfit selected) on a full disk stays
// whole in memory and pending, and reaches the file on a later frame once there is room.
TEST(PrefsTrouble, APurchaseOnAFullDiskIsSavedOnceThereIsRoom) {
    const std::string dir = DirWithPurchases("fullbuy");
    EXPECT_EQ(InChild(
                  [&] {
                      std::signal(SIGXFSZ, SIG_IGN);
                      LogCapture log;
                      Prefs p(dir);
                      rlimit limit{};
                      getrlimit(RLIMIT_FSIZE, &limit);
                      const rlimit roomless{0, limit.rlim_max};
                      setrlimit(RLIMIT_FSIZE, &roomless);
                      {
                          Prefs::Transaction buy(p);
                          p.AddInt("Coins", -300, 0, 999999);
                          p.RaiseInt("Merch0IsItemOpenedTomato", 1);
                          p.SetString("Merch0", "Tomato");
                      }
                      CHECK_OR(1, p.CurrentMode() == Prefs::Mode::Detached);
                      CHECK_OR(2, p.PendingWrites() == 3);
                      CHECK_OR(3, p.GetInt("Coins") == 200 && p.GetString("Merch0") == "Tomato");
                      CHECK_OR(4, OneErrorWith(log, "cannot save settings"));
                      RunFrames(p, Prefs::kRetryFrames);
                      CHECK_OR(5, p.CurrentMode() == Prefs::Mode::Detached);  // still full
                      setrlimit(RLIMIT_FSIZE, &limit);
                      RunFrames(p, Prefs::kRetryFrames);
                      CHECK_OR(6, p.CurrentMode() == Prefs::Mode::File && p.PendingWrites() == 0);
                      _exit(0);  // no closing flush: the frames saved it
                  },
                  false),
              0);
    Prefs p(dir);
    EXPECT_EQ(p.GetInt("Coins"), 200);
    EXPECT_EQ(p.GetInt("Merch0IsItemOpenedTomato"), 1);
    EXPECT_EQ(p.GetString("Merch0"), "Tomato");
}

// Two games on one data folder: each adds its awards to what the file holds at the moment of
// writing, inside the write transaction, so neither overwrites the other's coins, even when
// one finds the file busy with the other's write and saves its additions a little later.
TEST(PrefsTrouble, TwoGamesOnOneDataFolderLoseNoCoins) {
    const std::string dir = DirWithPurchases("twogames");
    auto game = [&] {
        Prefs p(dir);
        for (int i = 0; i < 300; ++i) {
            p.AddInt("Coins", 5, 0, 999999);
            p.SetInt("LevelIndex", 5 + i % 3);
            if (i % 50 == 0) p.Update();
        }
        return 0;  // the close saves what the other game's writes kept back
    };
    std::fflush(nullptr);
    const pid_t a = fork();
    if (a == 0) _exit(InChild(game, false));
    EXPECT_EQ(InChild(game, false), 0);
    int status = 0;
    waitpid(a, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Prefs(dir).GetInt("Coins"), 500 + 2 * 300 * 5);
}

// The additions and raises that keep concurrent changes: bounds, a stored value of the wrong
// kind counted as none, a raise that never lowers.
TEST(Prefs, AddAndRaiseKeepWithinTheirBounds) {
    Prefs p("");
    p.SetString("Text", "five");
    struct Case {
        const char* key;
        int delta, lo, hi, expected;
    } cases[] = {
        {"New", 7, 0, 100, 7},  {"New", 200, 0, 100, 100}, {"New", -300, 0, 100, 0},
        {"Text", 3, 0, 100, 3}, {"Neg", -5, -10, 10, -5},  {"Neg", -50, -10, 10, -10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.AddInt(c.key, c.delta, c.lo, c.hi), c.expected) << c.key << " " << c.delta;
    p.RaiseInt("Flag", 1);
    p.RaiseInt("Flag", 0);
    EXPECT_EQ(p.GetInt("Flag"), 1);
}

// A settings table made without its unique key (every write added a row, the reads saw the
// oldest) is repaired once, with one line, keeping the newest value of each key.
TEST(PrefsTrouble, ATableWithoutAUniqueKeyIsRepaired) {
    const std::string dir = DirWithProgress("nokey", 0);
    fs::create_directories(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/prefs.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE prefs (key TEXT, kind INTEGER, value);"
                           "INSERT INTO prefs VALUES ('LevelIndex', 0, 3), ('Coins', 0, 10),"
                           " ('LevelIndex', 0, 6);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    LogCapture log;
    {
        Prefs p(dir);
        EXPECT_EQ(p.CurrentMode(), Prefs::Mode::File);
        EXPECT_EQ(p.GetInt("LevelIndex", 1), 6);
        p.SetInt("LevelIndex", 7);
        p.AddInt("Coins", 5);
    }
    EXPECT_TRUE(OneErrorWith(log, "no unique key (3 rows for 2 keys)"));
    Prefs again(dir);
    EXPECT_EQ(again.GetInt("LevelIndex", 1), 7);
    EXPECT_EQ(again.GetInt("Coins"), 15);
    EXPECT_EQ(log.Errors().size(), 1u);
}
