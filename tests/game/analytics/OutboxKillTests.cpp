#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "tests/engine/analytics/LoopbackServer.h"

using tests::LoopbackServer;
namespace fs = std::filesystem;

extern char** environ;

namespace {
// Runs the game in the background, its output into a file beside the data.
pid_t StartGame(const std::string& dataDir, const std::string& log,
                std::vector<std::string> extra) {
    std::vector<std::string> args = {
        TIPTOE_BINARY, "--headless", "--frames", "10000000",
        "--data-dir",  dataDir,      "--assets", TIPTOE_SOURCE_DIR "/assets"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ids of the "LevelComplete" rows the server was sent.
std::vector<long long> LevelCompleteIds(const LoopbackServer& server) {
    std::vector<long long> ids;
    for (const std::string& body : server.Bodies()) {
        const nlohmann::json batch = nlohmann::json::parse(body);
        for (const auto& e : batch["events"])
            if (e["name"] == "LevelComplete") ids.push_back(e["id"].get<long long>());
    }
    return ids;
}

// Ids of the "LevelComplete" rows in the game's outbox file, or nothing when the file could not
// be read just now (the game holds it while it writes or recovers it after the kill): a failed
// read is never taken for an empty outbox.
std::optional<std::vector<long long>> StoredLevelCompletes(const std::string& dataDir) {
    std::vector<long long> ids;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2((dataDir + "/analytics.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                             nullptr);
    sqlite3_stmt* s = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        rc = sqlite3_prepare_v2(
            db, "SELECT id FROM events WHERE name = 'LevelComplete' ORDER BY id", -1, &s, nullptr);
    }
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rc != SQLITE_DONE) return std::nullopt;
    return ids;
}

// The outbox as soon as it can be read.
std::vector<long long> ReadStoredLevelCompletes(const std::string& dataDir) {
    std::optional<std::vector<long long>> ids;
    WaitFor([&] { return (ids = StoredLevelCompletes(dataDir)).has_value(); }, 60);
    return ids.value_or(std::vector<long long>{});
}
}  // namespace

// The bot wins level 1 while the endpoint takes uploads and never answers them; the game is
// killed once a win's row is on its way. The next run sends every stored win once, under its id.
TEST(AnalyticsOutbox, AKilledGameLosesNoEventBetweenTheAppendAndTheUpload) {
    const std::string dir = ::testing::TempDir() + "/outbox_kill";
    fs::remove_all(dir);
    fs::create_directories(dir);

    LoopbackServer silent(LoopbackServer::Mode::Hang);
    pid_t game =
        StartGame(dir + "/data", dir + "/first.txt",
                  {"--autoplay", "--pref", "LevelIndex=1", "--pref",
                   "analytics.endpoint=" + silent.Url(), "--pref", "analytics.timeoutMs=300",
                   "--pref", "analytics.retryMs=50", "--pref", "analytics.retryMaxMs=100"});
    ASSERT_GT(game, 0);
    const bool sent = WaitFor([&] { return !LevelCompleteIds(silent).empty(); }, 150);
    Kill(game);
    ASSERT_TRUE(sent) << "the bot's win never reached the endpoint; see " << dir << "/first.txt";
    // Every win the game stored is still there, the one already on its way included.
    const std::vector<long long> stored = ReadStoredLevelCompletes(dir + "/data");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front(), LevelCompleteIds(silent).front());

    LoopbackServer server;
    game = StartGame(dir + "/data", dir + "/second.txt",
                     {"--pref", "analytics.endpoint=" + server.Url()});
    const bool delivered = WaitFor(
        [&] {
            const auto left = StoredLevelCompletes(dir + "/data");
            return left && left->empty();
        },
        60);
    Kill(game);
    ASSERT_TRUE(delivered) << "see " << dir << "/second.txt";
    EXPECT_EQ(LevelCompleteIds(server), stored);
}
