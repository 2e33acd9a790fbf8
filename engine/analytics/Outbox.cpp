/*
 * Keeps analytics events in a SQLite file until their upload is acknowledged, and in a bounded
 * memory queue while the file refuses them. An event goes straight to the file unless others
 * already wait, in which case it joins the queue behind them. The frame's retry opens a file that
 * was locked at the start, deletes acknowledged rows, then stores the whole queue in one
 * transaction. Null prepared statements mean that no database is open, and the methods that use
 * them check for this first.
 */
#include "engine/analytics/Outbox.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/SqliteFile.h"
#include "engine/core/Storage.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// AUTOINCREMENT keeps SQLite from giving a deleted row's id to a new event, which a receiver that
// dedupes by id relies on.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, sink TEXT NOT NULL,"
    " name TEXT NOT NULL, value REAL, level INTEGER, balance REAL, time_ms INTEGER NOT NULL);";

// A version 4 UUID from the system's entropy source: never the game's seeded random source,
// which would give every install the same id.
std::string RandomInstallId() {
    std::random_device entropy;
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        // One 32-bit draw fills four bytes, lowest byte first, so four draws make the sixteen.
        const unsigned v = entropy();
        for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 become the
    // variant, binary 10: 0xff turns into 0x4f and 0xbf.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void BindOptional(sqlite3_stmt* s, int index, const std::optional<double>& v) {
    v ? sqlite3_bind_double(s, index, *v) : sqlite3_bind_null(s, index);
}
}  // namespace

Outbox::Outbox(const std::string& dataDir, int maxRows) : maxRows_(maxRows < 1 ? 1 : maxRows) {
    if (dataDir.empty()) {
        OpenInMemory();
        return;
    }
    std::error_code ec;
    // A failure here is not checked, because opening the file below then fails and is reported
    // there.
    fs::create_directories(dataDir, ec);
    path_ = (fs::path(dataDir) / "analytics.sqlite").string();
    int rc = Open(path_);
    if (rc == SQLITE_OK) return;
    // The message belongs to the connection, so it is copied before Close.
    std::string why = Error();
    Close();
    // The low byte of an extended result code is the primary one: SQLITE_BUSY_RECOVERY, 261, masks
    // to 5, SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        // Another program holds the file: events wait in memory and the file is tried again.
        Log::Error(path_ +
                   ": the analytics database is locked by another program; events wait "
                   "in memory until it can be opened");
        // The database stays closed, so Append queues each event until Retry manages to open
        // path_.
        reopen_ = true;
        return;
    }
    // Only damage moves the file aside, and the fresh file gets a single try. If that fails too,
    // the code below falls back to memory.
    if (sqlite::IsCorruption(rc)) {
        const std::string kept = sqlite::KeepAside(path_);
        if (!kept.empty()) {
            Log::Error(path_ + ": damaged analytics database; kept it as " + kept +
                       " and started a new one");
            if ((rc = Open(path_)) == SQLITE_OK) return;
            why = Error();
            Close();
        } else {
            why = "cannot move the damaged file aside";
        }
    }
    Log::Error(path_ + ": cannot open the analytics database (" + why +
               "); this run's events are kept in memory only");
    OpenInMemory();
}

Outbox::~Outbox() {
    Close();
}

void Outbox::OpenInMemory() {
    path_ = ":memory:";
    Open(path_);
}

// Returns an SQLite result code. After a failure the connection or some statements may still be
// held, so the caller must call Close before opening again.
int Outbox::Open(const std::string& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Never a wait for another program's lock: events wait in memory instead.
    sqlite3_busy_timeout(db_, 0);
    // WAL with NORMAL sync: a committed row survives a crash or a kill of the game.
    if ((rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                           nullptr, nullptr)) != SQLITE_OK)
        return rc;
    if ((rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    // Reported as corruption so that the constructor sets the file aside, as it does when SQLite
    // finds the damage itself.
    if (!sqlite::QuickCheckOk(db_)) return SQLITE_CORRUPT;
    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    };
    // Statements are prepared once, after the schema exists, and reused until Close.
    for (auto [sql, stmt] : {
             std::pair{"INSERT INTO events (sink, name, value, level, balance, time_ms)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       &insert_},
             std::pair{
                 "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?1)",
                 &trim_},
             std::pair{"SELECT id, sink, name, value, level, balance, time_ms FROM events"
                       " ORDER BY id LIMIT ?1",
                       &oldest_},
             std::pair{"DELETE FROM events WHERE id = ?1", &remove_},
             std::pair{"SELECT COUNT(*) FROM events", &count_},
         })
        if ((rc = prepare(sql, stmt)) != SQLITE_OK) return rc;
    if (!LoadInstallId()) return sqlite3_errcode(db_);
    // From here the row count is kept in memory, so Store can tell when to trim without a query.
    rows_ = Count();
    return SQLITE_OK;
}

// Reads the id stored with the database, or makes one and stores it on first use.
bool Outbox::LoadInstallId() {
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = 'install_id'", -1, &get, nullptr);
    if (get && sqlite3_step(get) == SQLITE_ROW && sqlite3_column_type(get, 0) == SQLITE_TEXT)
        installId_ = reinterpret_cast<const char*>(sqlite3_column_text(get, 0));
    sqlite3_finalize(get);
    if (!installId_.empty()) return true;
    installId_ = RandomInstallId();
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES ('install_id', ?1)",
                       -1, &put, nullptr);
    sqlite3_bind_text(put, 1, installId_.c_str(), -1, SQLITE_TRANSIENT);
    const bool ok = put && sqlite3_step(put) == SQLITE_DONE;
    sqlite3_finalize(put);
    return ok;
}

void Outbox::Close() {
    // Statements go before the connection, since sqlite3_close refuses while any are left.
    // Finalizing a null one does nothing, so this also works after a partial Open.
    for (sqlite3_stmt** s : {&insert_, &trim_, &oldest_, &remove_, &count_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

std::string Outbox::Error() const {
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

bool Outbox::Append(AnalyticsEvent& event) {
    if (event.timeMs == 0) event.timeMs = NowMs();
    if (!waiting_.empty() || !insert_) {
        Wait(event);  // after the ones already waiting, so the order stays
        return false;
    }
    // No transaction is open here, so the insert commits by itself.
    if (Store(event)) {
        Storage::Committed();
        return true;
    }
    Log::Error(path_ + ": cannot store analytics events (" + Error() +
               "); they wait in memory until the file takes them (at most " +
               std::to_string(kMaxWaiting) + ")");
    Wait(event);
    return false;
}

void Outbox::Wait(AnalyticsEvent event) {
    // At the bound the oldest event makes room: the 1001st to wait pushes out the first.
    if (waiting_.size() >= kMaxWaiting) {
        waiting_.pop_front();
        ++dropped_;
    }
    waiting_.push_back(std::move(event));
}

void Outbox::Retry() {
    if (reopen_) {
        // Another program may still hold the file; this is tried again on the next call.
        if (Open(path_) != SQLITE_OK) {
            Close();
            return;
        }
        reopen_ = false;
        Log::Info(path_ + ": the analytics database is open again");
    }
    // Runs even when nothing waits, so deletions that failed earlier get another chance.
    RemoveAcknowledged();
    if (waiting_.empty() || !insert_) return;
    // IMMEDIATE takes the write lock now, so a locked file shows before any insert, and with a
    // busy timeout of 0 it returns at once.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    size_t stored = 0;
    while (stored < waiting_.size() && Store(waiting_[stored])) ++stored;
    // All or nothing: if the fourth of five events fails, the three inserts are rolled back,
    // appended_ drops by 3 and all five keep waiting. The rows are counted again because Store may
    // also have trimmed some.
    if (stored < waiting_.size() ||
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        appended_ -= stored;
        rows_ = Count();
        return;
    }
    waiting_.clear();
    Storage::Committed();
    Log::Info(path_ + ": stored the analytics events that waited" +
              (dropped_ ? " (" + std::to_string(dropped_) + " older ones were dropped)" : ""));
    dropped_ = 0;
}

// Inserts one row, inside the caller's transaction if there is one, and trims the oldest rows past
// the limit. The caller handles a refusal.
bool Outbox::Store(AnalyticsEvent& event) {
    sqlite3_reset(insert_);
    sqlite3_bind_text(insert_, 1, event.sink.data(), static_cast<int>(event.sink.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, event.name.data(), static_cast<int>(event.name.size()),
                      SQLITE_TRANSIENT);
    BindOptional(insert_, 3, event.value);
    event.level ? sqlite3_bind_int(insert_, 4, *event.level) : sqlite3_bind_null(insert_, 4);
    BindOptional(insert_, 5, event.balance);
    sqlite3_bind_int64(insert_, 6, event.timeMs);
    const bool ok = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    if (!ok) return false;
    event.id = sqlite3_last_insert_rowid(db_);
    ++appended_;
    // Usually one row goes per insert once the file is full. A file of 12000 rows opened with a
    // limit of 10000 loses 2001 at the first insert. If the trim fails, rows_ stays too high and
    // the next insert tries again.
    if (++rows_ > maxRows_) {
        sqlite3_reset(trim_);
        sqlite3_bind_int(trim_, 1, rows_ - maxRows_);
        if (sqlite3_step(trim_) == SQLITE_DONE) rows_ -= sqlite3_changes(db_);
        sqlite3_reset(trim_);
    }
    return true;
}

std::vector<AnalyticsEvent> Outbox::Oldest(int limit) const {
    std::vector<AnalyticsEvent> out;
    if (!oldest_) return out;
    auto optional = [&](int col) {
        return sqlite3_column_type(oldest_, col) == SQLITE_NULL
                   ? std::nullopt
                   : std::optional<double>(sqlite3_column_double(oldest_, col));
    };
    auto text = [&](int col) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(oldest_, col));
        return t ? std::string(t, sqlite3_column_bytes(oldest_, col)) : std::string();
    };
    // The statement is shared between calls, so it is reset before binding, and again at the end
    // so that it does not hold a read open on the file.
    sqlite3_reset(oldest_);
    // Acknowledged rows may still be in the file and are skipped below, so the query asks for that
    // many more: a limit of 50 with 3 pending deletions reads up to 53 rows.
    sqlite3_bind_int64(
        oldest_, 1,
        static_cast<sqlite3_int64>(limit) + static_cast<sqlite3_int64>(toRemove_.size()));
    while (static_cast<int>(out.size()) < limit && sqlite3_step(oldest_) == SQLITE_ROW) {
        AnalyticsEvent e;
        e.id = sqlite3_column_int64(oldest_, 0);
        if (toRemove_.contains(e.id)) continue;
        e.sink = text(1);
        e.name = text(2);
        e.value = optional(3);
        if (sqlite3_column_type(oldest_, 4) != SQLITE_NULL)
            e.level = sqlite3_column_int(oldest_, 4);
        e.balance = optional(5);
        e.timeMs = sqlite3_column_int64(oldest_, 6);
        out.push_back(std::move(e));
    }
    sqlite3_reset(oldest_);
    return out;
}

bool Outbox::Remove(const std::vector<std::int64_t>& ids) {
    // Ids are noted before the delete is tried, so Oldest skips them even if the file refuses. The
    // set absorbs duplicates.
    toRemove_.insert(ids.begin(), ids.end());
    return RemoveAcknowledged();
}

// Rows the endpoint acknowledged leave the file; while it refuses (a lock), they are kept
// apart so that they are not sent again.
bool Outbox::RemoveAcknowledged() {
    if (toRemove_.empty()) return true;
    if (!remove_) return false;
    bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // An id whose row was already trimmed deletes nothing and still counts as success.
    for (auto it = toRemove_.begin(); ok && it != toRemove_.end(); ++it) {
        sqlite3_reset(remove_);
        sqlite3_bind_int64(remove_, 1, *it);
        ok = sqlite3_step(remove_) == SQLITE_DONE;
    }
    sqlite3_reset(remove_);
    ok = ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        // Retry comes here every frame, so the flag limits a run of failures to one error line.
        // The line is written before ROLLBACK, which would replace SQLite's message.
        if (!removeFailing_)
            Log::Error(path_ + ": cannot remove uploaded analytics events yet (" + Error() +
                       "); they are not sent again and leave the file once it lets them");
        removeFailing_ = true;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    toRemove_.clear();
    removeFailing_ = false;
    // Counted anew rather than reduced by the number of ids, since some of those rows may have
    // been trimmed before.
    rows_ = Count();
    Storage::Committed();
    return true;
}

int Outbox::Count() const {
    // Gives 0 while the database is not open; waiting events are not part of this count.
    if (!count_) return 0;
    sqlite3_reset(count_);
    const int n = sqlite3_step(count_) == SQLITE_ROW ? sqlite3_column_int(count_, 0) : 0;
    sqlite3_reset(count_);
    return n;
}

}  // namespace engine
