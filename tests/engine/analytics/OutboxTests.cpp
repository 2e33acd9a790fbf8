#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/analytics/Outbox.h"
#include "engine/core/Log.h"
#include "tests/support/LockHolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Wipes what an earlier run left, so ids and rows start afresh. Two cases must not share a name,
// or the later one would delete the other's files.
std::string FreshDir(const std::string& name) {
    std::string dir = ::testing::TempDir() + "/outbox_" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The fixed level and balance are read back in the reopen test. The id and time are left for
// Append to fill in.
AnalyticsEvent Event(std::string name, std::optional<double> value = std::nullopt) {
    return AnalyticsEvent{
        .sink = "app_events", .name = std::move(name), .value = value, .level = 5, .balance = 120};
}

std::vector<std::string> BrokenCopies(const std::string& dir) {
    std::vector<std::string> out;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("analytics.sqlite.broken-", 0) == 0)
            out.push_back(e.path().string());
    return out;
}
}  // namespace

// Rows are committed when Append returns: a second connection (another run) finds them in order,
// with their ids, numbers and the same install id; texts go in as data, never as SQL.
TEST(Outbox, RowsAndInstallIdOutliveTheProcessThatWroteThem) {
    const std::string dir = FreshDir("reopen");
    std::string installId;
    {
        Outbox outbox(dir);
        installId = outbox.InstallId();
        AnalyticsEvent a = Event("LevelComplete", 120), b = Event("x'); DROP TABLE events; --");
        ASSERT_TRUE(outbox.Append(a));
        ASSERT_TRUE(outbox.Append(b));
        EXPECT_LT(a.id, b.id);
        // Guards the unit: a time in seconds would be about a thousandth of this and fail.
        EXPECT_GT(a.timeMs, 1700000000000);
    }
    // The form of a random UUID: the third group starts with the version digit 4 and the fourth
    // with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        installId,
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << installId;
    // The first Outbox was closed with its scope, so everything read here comes from the file.
    Outbox again(dir);
    EXPECT_EQ(again.InstallId(), installId);
    std::vector<AnalyticsEvent> rows = again.Oldest(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "LevelComplete");
    EXPECT_EQ(rows[0].value, 120.0);
    EXPECT_EQ(rows[0].level, 5);
    EXPECT_EQ(rows[0].balance, 120.0);
    EXPECT_EQ(rows[1].name, "x'); DROP TABLE events; --");
    // A missing value comes back as missing and not as 0.
    EXPECT_FALSE(rows[1].value.has_value());

    EXPECT_TRUE(again.Remove({rows[0].id}));
    EXPECT_EQ(again.Count(), 1);
    // Another install gets another id.
    EXPECT_NE(Outbox(FreshDir("other")).InstallId(), installId);
}

TEST(Outbox, KeepsTheNewestRowsWhenFull) {
    Outbox outbox("", 3);
    // With a limit of 3, E0 and E1 have to make room for E3 and E4.
    for (int i = 0; i < 5; ++i) {
        AnalyticsEvent e = Event(std::string("E").append(std::to_string(i)));
        outbox.Append(e);
    }
    std::vector<AnalyticsEvent> rows = outbox.Oldest(10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.front().name, "E2");
    EXPECT_EQ(rows.back().name, "E4");
}

// Only a file SQLite calls damaged is set aside (byte for byte) and replaced; a busy file or one
// the game cannot open keeps its data; the run's events stay in memory (those of a busy one until
// it can be opened).
TEST(Outbox, SetsAsideOnlyADamagedFile) {
    {
        const std::string dir = FreshDir("garbage");
        const std::string garbage(5000, 'x');
        std::ofstream(dir + "/analytics.sqlite", std::ios::binary) << garbage;
        LogCapture log;
        Outbox outbox(dir);
        EXPECT_TRUE(outbox.IsDurable());
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(
            log.Errors()[0].find(dir + "/analytics.sqlite: damaged analytics database; kept it as"),
            std::string::npos);
        std::vector<std::string> kept = BrokenCopies(dir);
        ASSERT_EQ(kept.size(), 1u);
        std::ifstream in(kept[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
        AnalyticsEvent e = Event("AfterRepair");
        EXPECT_TRUE(outbox.Append(e));
        EXPECT_EQ(Outbox(dir).Count(), 1);
    }
    {
        // A valid database whose pages were overwritten half way.
        const std::string dir = FreshDir("torn");
        {
            Outbox outbox(dir);
            for (int i = 0; i < 200; ++i) {
                AnalyticsEvent e = Event(std::string(200, 'a' + i % 26));
                outbox.Append(e);
            }
        }
        std::fstream f(dir + "/analytics.sqlite", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 2);
        f << std::string(4096 * 3, '\x7f');
        f.close();
        LogCapture log;
        Outbox outbox(dir);
        EXPECT_EQ(BrokenCopies(dir).size(), 1u);
        EXPECT_EQ(outbox.Count(), 0);
    }
    {
        const std::string dir = FreshDir("locked");
        sqlite3* other = nullptr;
        sqlite3_open((dir + "/analytics.sqlite").c_str(), &other);
        sqlite3_exec(other, "CREATE TABLE mine (x); INSERT INTO mine VALUES (1); BEGIN EXCLUSIVE;",
                     nullptr, nullptr, nullptr);
        LogCapture log;
        Outbox outbox(dir);
        EXPECT_TRUE(BrokenCopies(dir).empty());
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("locked by another program"), std::string::npos);
        AnalyticsEvent e = Event("Waiting");
        EXPECT_FALSE(outbox.Append(e));  // it waits in memory
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        outbox.Retry();
        EXPECT_TRUE(outbox.IsDurable());
        EXPECT_EQ(outbox.Count(), 1);
    }
    {
        const std::string dir = FreshDir("directory");
        fs::create_directories(dir + "/analytics.sqlite/inside");
        LogCapture log;
        Outbox outbox(dir);
        EXPECT_FALSE(outbox.IsDurable());
        EXPECT_TRUE(fs::is_directory(dir + "/analytics.sqlite/inside"));
        EXPECT_TRUE(BrokenCopies(dir).empty());
    }
}

// Another program's lock on the outbox (from the start, or from the middle of a run) never
// makes an event wait for it or get lost: events wait in memory, in order, and reach the file
// on the first frame after the lock goes.
TEST(Outbox, EventsWaitInMemoryWhileTheFileIsLocked) {
    for (const bool fromTheStart : {true, false}) {
        const std::string dir = FreshDir(fromTheStart ? "lockstart" : "lockrun");
        { Outbox make(dir); }
        const std::string file = dir + "/analytics.sqlite";
        std::optional<LockHolder> other;
        if (fromTheStart)
            other.emplace(file,
                          "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                          "SELECT count(*) FROM events;");
        LogCapture log;
        Outbox outbox(dir);
        if (!fromTheStart) other.emplace(file, "BEGIN IMMEDIATE; DELETE FROM meta WHERE 0;");
        ASSERT_TRUE(other->Held());
        for (const char* name : {"A", "B", "C"}) {
            AnalyticsEvent e = Event(name);
            EXPECT_FALSE(outbox.Append(e));
            outbox.Retry();
        }
        EXPECT_EQ(outbox.Waiting(), 3u);
        EXPECT_EQ(log.Errors().size(), 1u);
        other->Release();
        outbox.Retry();
        EXPECT_EQ(outbox.Waiting(), 0u);
        std::vector<AnalyticsEvent> rows = outbox.Oldest(10);
        ASSERT_EQ(rows.size(), 3u) << (fromTheStart ? "from the start" : "in the run");
        EXPECT_EQ(rows[0].name, "A");
        EXPECT_EQ(rows[2].name, "C");
        EXPECT_FALSE(outbox.InstallId().empty());
    }
}

// The memory that holds waiting events is bounded: the oldest go first, and the line says so.
TEST(Outbox, WaitingEventsAreBounded) {
    const std::string dir = FreshDir("lockbound");
    { Outbox make(dir); }
    LockHolder other(dir + "/analytics.sqlite", "BEGIN IMMEDIATE; DELETE FROM meta WHERE 0;");
    ASSERT_TRUE(other.Held());
    Outbox outbox(dir);
    LogCapture log;
    for (size_t i = 0; i < Outbox::kMaxWaiting + 5; ++i) {
        AnalyticsEvent e = Event("E" + std::to_string(i));
        outbox.Append(e);
    }
    EXPECT_EQ(outbox.Waiting(), Outbox::kMaxWaiting);
    other.Release();
    outbox.Retry();
    EXPECT_TRUE(log.Contains("5 older ones were dropped"));
    EXPECT_EQ(outbox.Oldest(1).at(0).name, "E5");
}
