#pragma once

// The analytics outbox: every analytics event is written to <data dir>/analytics.sqlite the
// moment it happens (each write its own committed transaction, so a crash or a kill loses
// nothing), and stays there until an upload of it has been answered with success. Rows carry
// no personal data: which service the event was for, its name and number, the level and the
// coin balance at that moment, and the time. The install id, made at random the first time the
// database is created, travels with each upload instead of with each row.
//
// A file SQLite calls damaged is set aside under a new name and replaced by a fresh one; any
// other failure to open (read-only, full, no access) leaves the file alone and keeps the
// events of this run in memory, with one error line naming the file.
//
// No frame waits for the file: another program's lock (at the start or later) or a full disk
// makes events wait in memory, at most kMaxWaiting of them, and Retry() (once a frame) stores
// them, oldest first, as soon as the file takes them again.

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct AnalyticsEvent {
    std::int64_t id = 0;  // given by the outbox; stable across runs, so a receiver can dedupe
    std::string sink;
    std::string name;
    std::optional<double> value;
    std::optional<int> level;
    std::optional<double> balance;
    std::int64_t timeMs = 0;  // milliseconds since 1970 (UTC)
};

class Outbox {
public:
    // Empty folder: the outbox lives in memory only.
    explicit Outbox(const std::string& dataDir, int maxRows = 10000);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Stores the event (its time is set when zero) and gives it its id. Past maxRows the oldest
    // rows are dropped, so a device that never uploads keeps a bounded file. False when the
    // file refused it: the event then waits in memory (without an id yet).
    bool Append(AnalyticsEvent& event);
    // Stores the waiting events (and opens a file that was locked at the start) if the file
    // takes them now; never waits for a lock.
    void Retry();
    size_t Waiting() const { return waiting_.size(); }
    static constexpr size_t kMaxWaiting = 1000;
    // The oldest events first.
    std::vector<AnalyticsEvent> Oldest(int limit) const;
    // Deletes these rows, all in one transaction (or, while the file refuses, as soon as it
    // lets them; they are no longer among the oldest meanwhile).
    bool Remove(const std::vector<std::int64_t>& ids);
    int Count() const;
    // How many events this outbox has stored since it was opened: tells a reader whether
    // anything new can be there without asking the database.
    std::uint64_t Appended() const { return appended_; }

    const std::string& InstallId() const { return installId_; }
    const std::string& FilePath() const { return path_; }
    // False when the events of this run only live in memory.
    bool IsDurable() const { return path_ != ":memory:"; }

private:
    int Open(const std::string& path);
    void Close();
    void OpenInMemory();
    bool LoadInstallId();
    bool Store(AnalyticsEvent& event);
    void Wait(AnalyticsEvent event);
    bool RemoveAcknowledged();
    std::string Error() const;

    std::string path_;
    int maxRows_;
    std::uint64_t appended_ = 0;
    int rows_ = 0;
    std::deque<AnalyticsEvent> waiting_;  // refused by the file, oldest first
    bool reopen_ = false;                 // the file was locked at the start
    size_t dropped_ = 0;                  // waiting events lost to the bound
    std::set<std::int64_t> toRemove_;     // acknowledged, not yet deleted from the file
    bool removeFailing_ =
        false;  // rows in the file, so that trimming costs nothing until it is full
    std::string installId_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* trim_ = nullptr;
    sqlite3_stmt* oldest_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
};

}  // namespace engine
