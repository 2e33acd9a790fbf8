/*
 * Checks that settings reach the disk, fall back to defaults when missing or of another kind, and
 * come through a corrupt file or an abruptly ended process. Persistence is shown by closing one
 * Runtime or Prefs and opening another on the same directory, so the inner scopes matter: they
 * decide when the first one closes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Removes what an earlier run left but does not create the directory. The corrupt-file test makes
// it itself; the others leave that to the engine.
std::string FreshDir(const std::string& name) {
    std::string dir = ::testing::TempDir() + "/prefs_" + name;
    fs::remove_all(dir);
    return dir;
}
}  // namespace

TEST(Prefs, SettingsSurviveASecondRuntime) {
    std::string dir = FreshDir("survive");
    {
        Runtime rt({.dataDir = dir});
        Prefs& p = Prefs::Current();
        EXPECT_EQ(p.GetInt("LevelIndex", 1), 1);
        p.SetInt("LevelIndex", 5);
        p.SetFloat("Volume", 0.25f);
        p.SetString("Merch0", "a,b");
        p.SetString("Empty", "");
    }
    Runtime rt({.dataDir = dir});
    Prefs& p = Prefs::Current();
    EXPECT_EQ(p.GetInt("LevelIndex", 1), 5);
    EXPECT_FLOAT_EQ(p.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(p.GetString("Merch0"), "a,b");
    EXPECT_TRUE(p.HasKey("Empty"));
    EXPECT_EQ(p.GetString("Empty", "x"), "");
    p.DeleteKey("LevelIndex");
    EXPECT_FALSE(p.HasKey("LevelIndex"));
    // A deleted key behaves like one never set: the default 1 comes back, not the stored 5.
    EXPECT_EQ(p.GetInt("LevelIndex", 1), 1);
}

TEST(Prefs, ACorruptFileIsKeptAsideAndReplaced) {
    std::string dir = FreshDir("corrupt");
    fs::create_directories(dir);
    const std::string junk = "this is not a database, but somebody's precious bytes";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // Runtime opens the file.
    std::ofstream(dir + "/prefs.sqlite") << junk;
    // Must exist before the Runtime, or an error logged while the file is opened would be missed.
    LogCapture log;
    {
        Runtime rt({.dataDir = dir});
        Prefs::Current().SetInt("Coins", 3);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("not a valid settings database"), std::string::npos);
    }
    int kept = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().find("prefs.sqlite.broken-") != 0) continue;
        // SQLite's side files share the prefix and would otherwise be compared and counted as kept
        // copies.
        if (e.path().string().ends_with("-wal") || e.path().string().ends_with("-shm")) continue;
        std::ifstream in(e.path());
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, junk);
        kept++;
    }
    EXPECT_EQ(kept, 1);
    // Reading 3 in a second Runtime shows that the replacement file really stores values.
    Runtime rt({.dataDir = dir});
    EXPECT_EQ(Prefs::Current().GetInt("Coins"), 3);
}

TEST(Prefs, AValueOfTheWrongKindGivesTheDefaultAndOneError) {
    Runtime rt;
    LogCapture log;
    Prefs& p = Prefs::Current();
    p.SetString("LevelIndex", "three");
    EXPECT_EQ(p.GetInt("LevelIndex", 1), 1);
    // The second read gives the default again but must not log again, hence the single error
    // below.
    EXPECT_EQ(p.GetInt("LevelIndex", 1), 1);
    EXPECT_EQ(log.Errors().size(), 1u);
    // Writing an int over the text changes the stored kind, so the next read gives 2 and not the
    // default.
    p.SetInt("LevelIndex", 2);
    EXPECT_EQ(p.GetInt("LevelIndex", 1), 2);
}

// A process killed inside a transaction leaves none of its writes; one killed right after the
// outermost transaction closed leaves all of them (the inner one commits nothing by itself).
TEST(Prefs, ATransactionReachesTheFileWholeOrNotAtAll) {
    std::string dir = FreshDir("transaction");
    auto killedChild = [&](bool closeOuter) {
        // The parent has no Prefs open on this directory at either call; an SQLite connection must
        // not be carried across a fork.
        pid_t pid = fork();
        if (pid == 0) {
            Prefs p(dir);
            // On the heap so that closing is a choice: delete ends the transaction, and without it
            // the process exits with the transaction still open.
            auto* outer = new Prefs::Transaction(p);
            p.SetInt("Coins", 40);
            {
                Prefs::Transaction inner(p);
                p.SetString("Merch0", "Hat");
            }
            if (p.GetInt("Coins") != 40) _exit(3);  // reads see the open transaction
            if (closeOuter) delete outer;
            _exit(0);  // no destructors: as abrupt as a kill
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A failed ASSERT returns from the lambda only, so the test body goes on. Exit code 3
        // means the child could not read its own uncommitted 40.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    };
    killedChild(false);
    {
        Prefs p(dir);
        EXPECT_FALSE(p.HasKey("Coins"));
        // Merch0 was written in an inner transaction that did close, yet it is lost along with the
        // outer one.
        EXPECT_FALSE(p.HasKey("Merch0"));
        EXPECT_FALSE(p.InTransaction());
    }
    killedChild(true);
    Prefs p(dir);
    EXPECT_EQ(p.GetInt("Coins"), 40);
    EXPECT_EQ(p.GetString("Merch0"), "Hat");
}
