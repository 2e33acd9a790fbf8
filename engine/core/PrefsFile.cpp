#include <sqlite3.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SqliteFile.h"
#include "engine/core/Storage.h"

// Opening the settings file, telling a broken file from a busy, read-only or full one, reading
// its values into the copy in memory and saving the pending changes into it.

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value)";

int Primary(int rc) {
    return rc & 0xff;
}
bool IsReadOnly(int rc) {
    return Primary(rc) == SQLITE_READONLY || Primary(rc) == SQLITE_PERM ||
           Primary(rc) == SQLITE_AUTH;
}
bool IsBusy(int rc) {
    return Primary(rc) == SQLITE_BUSY || Primary(rc) == SQLITE_LOCKED;
}

std::string Describe(int rc, sqlite3* db) {
    std::string what = sqlite3_errstr(Primary(rc));
    // The connection's message describes its latest failed call, so it is added only when that
    // call gave this very code, and only when it says more than the general text.
    if (db && sqlite3_errcode(db) == rc) {
        const std::string detail = sqlite3_errmsg(db);
        if (detail != what) what += ": " + detail;
    }
    return what;
}

sqlite3_stmt* PrepareOn(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return s;
}

long long CountOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = PrepareOn(db, sql);
    long long n = -1;
    if (s && sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

// A settings table made by hand (or by an old tool) may lack the unique key: every write would
// add a row and the reads would see the oldest. The newest row of each key is what the game
// wrote last, so that one is kept.
void RepairUniqueKey(sqlite3* db, const std::string& path) {
    if (CountOf(db, "SELECT count(*) FROM pragma_table_info('prefs') WHERE pk > 0") == 1 &&
        CountOf(db, "SELECT pk FROM pragma_table_info('prefs') WHERE name = 'key'") == 1)
        return;
    const long long rows = CountOf(db, "SELECT count(*) FROM prefs");
    const long long keys = CountOf(db, "SELECT count(DISTINCT key) FROM prefs");
    const int rc = sqlite3_exec(
        db,
        "BEGIN IMMEDIATE; "
        "CREATE TABLE prefs_repaired (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
        "value); "
        "INSERT OR REPLACE INTO prefs_repaired (key, kind, value) SELECT key, kind, value FROM "
        "prefs WHERE key IS NOT NULL AND kind IS NOT NULL ORDER BY rowid; "
        "DROP TABLE prefs; ALTER TABLE prefs_repaired RENAME TO prefs; COMMIT;",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;  // the table cannot be read as settings either: said when it is read
    }
    Storage::Committed();
    Log::Error(path + ": the settings table had no unique key (" + std::to_string(rows) +
               " rows for " + std::to_string(keys) +
               " keys); repaired it, keeping the newest value of each key");
}

// Checks that the connection reads a sound settings database, making the table when the file
// is new. SQLITE_OK, or the code of the first failure (SQLITE_CORRUPT for a failed quick check)
// with `why` set.
int Probe(sqlite3* db, bool write, const std::string& path, std::string& why) {
    int rc = SQLITE_OK;
    if (write) {
        // WAL with NORMAL sync: each committed write survives a crash of the game.
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                          nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            why = Describe(rc, db);
            return rc;
        }
    }
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        const std::string result = text ? text : "";
        rc = result == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        if (rc != SQLITE_OK) why = "quick check: " + LogValue(result);
    } else {
        why = Describe(rc, db);
    }
    sqlite3_finalize(check);
    if (rc == SQLITE_OK && write) RepairUniqueKey(db, path);
    return rc;
}

// Returns null with the reason in rc on failure. SQLite can hand back a handle even when opening
// fails, and it has to be closed to free it.
sqlite3* OpenConnection(const std::string& name, int flags, int busyMs, int& rc) {
    sqlite3* db = nullptr;
    rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (db) sqlite3_busy_timeout(db, busyMs);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// "file:" URI of a path, for the immutable read of a file in a read-only folder.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        // These characters have a meaning of their own in a URI. '#' is 0x23, so "a#b" becomes
        // "a%23b"; left as it is, it would cut the path short.
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 15];
            uri += hex[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    // With immutable=1 SQLite takes no locks and looks for no changes, so it needs no helper files
    // beside the database.
    return uri + "?immutable=1";
}

void RemoveEmptyFile(const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0) fs::remove(path, ec);
}

bool IsEmptyNewFile(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path + "-wal", ec)) return false;
    const auto size = fs::file_size(path, ec);
    return !ec && size == 0;
}

// Copies one key's row (or its absence) from one database into another.
void CopyRow(sqlite3* from, sqlite3* to, const std::string& key) {
    sqlite3_stmt* read = PrepareOn(from, "SELECT kind, value FROM prefs WHERE key = ?1");
    if (!read) return;
    sqlite3_bind_text(read, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const bool has = sqlite3_step(read) == SQLITE_ROW;
    sqlite3_stmt* put = PrepareOn(to, has ? "INSERT OR REPLACE INTO prefs (key, kind, value) "
                                            "VALUES (?1, ?2, ?3)"
                                          : "DELETE FROM prefs WHERE key = ?1");
    if (put) {
        sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (has) {
            sqlite3_bind_value(put, 2, sqlite3_column_value(read, 0));
            sqlite3_bind_value(put, 3, sqlite3_column_value(read, 1));
        }
        sqlite3_step(put);
    }
    sqlite3_finalize(put);
    sqlite3_finalize(read);
}
}  // namespace

void Prefs::OpenDataFile(const std::string& dataDir) {
    UseMemory();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    std::error_code dirEc;
    path_ = (fs::path(dataDir) / "prefs.sqlite").string();
    if (!fs::is_directory(dataDir, dirEc)) {
        if (!ec) ec = dirEc;
        Log::Error(LogValue(dataDir) + ": not a folder the settings can be kept in" +
                   (ec ? " (" + ec.message() + ")" : std::string()) +
                   "; settings are kept in memory only");
        return;
    }
    const bool existed = fs::exists(path_, ec);
    if (existed && !fs::is_regular_file(path_, ec)) {
        Log::Error(path_ + ": not a file; settings are kept in memory only");
        return;
    }
    int rc = SQLITE_OK;
    std::string why;
    sqlite3* db =
        OpenConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kBusyTimeoutMs, rc);
    if (!db) {
        why = sqlite3_errstr(rc);
    } else if (sqlite3_db_readonly(db, "main") == 1) {
        rc = SQLITE_READONLY;
        why = "the file cannot be written";
    } else {
        rc = Probe(db, true, path_, why);
    }
    if (rc == SQLITE_OK) {
        if (!LoadRows(db)) {
            why = sqlite3_errmsg(db);
            sqlite3_close(db);
            Log::Error(path_ + ": holds no settings table this game can use (" + why +
                       "); the file is left as it is and settings are kept in memory only");
            return;
        }
        file_ = db;
        sqlite3_busy_timeout(file_, 0);  // from now on a lock is retried on a later frame
        fileRead_ = true;
        mode_ = Mode::File;
        return;
    }
    sqlite3_close(db);
    if (sqlite::IsCorruption(rc)) return MoveAside(why);
    if (IsReadOnly(rc) || (existed && Primary(rc) == SQLITE_CANTOPEN)) return OpenReadOnly(why);
    if (!existed) {
        // Nothing of the player's is there: leave no empty file behind for the next start.
        RemoveEmptyFile(path_);
        if (Primary(rc) == SQLITE_CANTOPEN) {
            Log::Error(path_ + ": cannot be created (" + why +
                       "); settings are kept in memory only");
            return;
        }
    } else {
        // The file cannot be written now (a lock, a full disk): read what it holds if it lets us.
        int readRc = SQLITE_OK;
        std::string ignored;
        sqlite3* src = OpenConnection(path_, SQLITE_OPEN_READONLY, 0, readRc);
        fileRead_ = src && Probe(src, false, path_, ignored) == SQLITE_OK && LoadRows(src);
        sqlite3_close(src);
        std::error_code walEc;
        if (!fileRead_ && !IsBusy(rc) && fs::file_size(path_ + "-wal", walEc) == 0) {
            // A full disk leaves no room for the shared-memory file a WAL reader needs; with no
            // commits waiting in a WAL, the file alone holds every value, read as it is.
            src = OpenConnection(FileUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, 0, readRc);
            fileRead_ = src && Probe(src, false, path_, ignored) == SQLITE_OK && LoadRows(src);
            sqlite3_close(src);
        }
    }
    mode_ = Mode::Detached;
    Detach(IsBusy(rc) || why.find("locked") != std::string::npos ? "locked by another program"
                                                                 : "cannot be used (" + why + ")");
}

void Prefs::MoveAside(const std::string& why) {
    const std::string kept = sqlite::KeepAside(path_);
    if (kept.empty()) {
        Log::Error(path_ + ": not a valid settings database (" + why +
                   ") and it cannot be moved aside; the file is left as it is and settings are "
                   "kept in memory only");
        return;
    }
    int rc = SQLITE_OK;
    std::string problem;
    sqlite3* db =
        OpenConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kBusyTimeoutMs, rc);
    if (db) rc = Probe(db, true, path_, problem);
    if (rc == SQLITE_OK && LoadRows(db)) {
        file_ = db;
        sqlite3_busy_timeout(file_, 0);
        fileRead_ = true;
        mode_ = Mode::File;
        Log::Error(path_ + ": not a valid settings database (" + why + "); kept it as " + kept +
                   " and started new settings");
        return;
    }
    if (problem.empty()) problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    RemoveEmptyFile(path_);
    Log::Error(path_ + ": not a valid settings database (" + why + "); kept it as " + kept +
               ", but a new one cannot be made (" + problem +
               "); settings are kept in memory only");
}

void Prefs::OpenReadOnly(const std::string& why) {
    int rc = SQLITE_OK;
    std::string problem;
    sqlite3* src = OpenConnection(path_, SQLITE_OPEN_READONLY, kBusyTimeoutMs, rc);
    if (src) rc = Probe(src, false, path_, problem);
    if (rc != SQLITE_OK && !sqlite::IsCorruption(rc)) {
        // A WAL file in a read-only folder cannot get its shared-memory file: read it as it is.
        sqlite3_close(src);
        src = OpenConnection(FileUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kBusyTimeoutMs,
                             rc);
        if (src) rc = Probe(src, false, path_, problem);
    }
    if (sqlite::IsCorruption(rc)) {
        sqlite3_close(src);
        return MoveAside(problem);
    }
    if (rc == SQLITE_OK && !LoadRows(src)) {
        rc = SQLITE_ERROR;
        problem = sqlite3_errmsg(src);
    }
    sqlite3_close(src);
    if (rc != SQLITE_OK) {
        Log::Error(path_ + ": can be neither written (" + why + ") nor read (" + problem +
                   "); the file is left as it is and settings are kept in memory only");
        return;
    }
    fileRead_ = true;
    mode_ = Mode::ReadOnly;
    Log::Error(path_ + ": cannot be written (" + why +
               "); settings are read from it and changes last until the game closes");
}

void Prefs::Detach(const std::string& problem) {
    mode_ = Mode::Detached;
    framesDetached_ = 0;
    std::string line = path_ + ": " + problem +
                       "; playing on a copy in memory, and changes are saved into the file once "
                       "it can be written";
    if (!fileRead_)
        line +=
            " (its settings could not be read: this run starts from the defaults, and the file "
            "keeps its own values)";
    Log::Error(line);
}

void Prefs::UseMemory() {
    mode_ = Mode::Memory;
    if (mem_) return;
    int rc = SQLITE_OK;
    mem_ = OpenConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0, rc);
    if (!mem_) return;
    sqlite3_exec(mem_, kSchema, nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(mem_, "SELECT kind, value FROM prefs WHERE key = ?1", -1,
                       SQLITE_PREPARE_PERSISTENT, &get_, nullptr);
}

// Replaces the memory copy with the file's rows. A table without a unique key may hold a key
// more than once: the newest row wins, as in its repair.
bool Prefs::LoadRows(sqlite3* from) {
    sqlite3_stmt* read =
        PrepareOn(from,
                  "SELECT key, kind, value FROM prefs WHERE key IS NOT NULL AND kind IS NOT NULL "
                  "ORDER BY rowid");
    if (!read)
        read = PrepareOn(from,
                         "SELECT key, kind, value FROM prefs WHERE key IS NOT NULL AND kind IS "
                         "NOT NULL");
    if (!read) return false;
    sqlite3_exec(mem_, "BEGIN; DELETE FROM prefs;", nullptr, nullptr, nullptr);
    sqlite3_stmt* put =
        PrepareOn(mem_, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
    int rc = SQLITE_ROW;
    while (put && (rc = sqlite3_step(read)) == SQLITE_ROW) {
        sqlite3_reset(put);
        for (int i = 0; i < 3; ++i) sqlite3_bind_value(put, i + 1, sqlite3_column_value(read, i));
        sqlite3_step(put);
    }
    sqlite3_finalize(put);
    sqlite3_finalize(read);
    const bool ok = put && rc == SQLITE_DONE;
    sqlite3_exec(mem_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

void Prefs::CloseFile() {
    sqlite3_close(file_);
    file_ = nullptr;
}

// The pending changes in one write transaction of the file; false (with problem_ said) when the
// file refused them, and then none of them is in it.
bool Prefs::SaveJournal(bool fileWins) {
    if (sqlite3_exec(file_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        problem_ = Describe(sqlite3_extended_errcode(file_), file_);
        return false;
    }
    bool ok = true;
    if (pendingDeleteAll_ && !fileWins)
        ok = sqlite3_exec(file_, "DELETE FROM prefs", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it)
        for (const Op& op : it->second)
            if (ok) ok = Apply(file_, it->first, op, fileWins);
    if (ok) ok = sqlite3_exec(file_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        problem_ = Describe(sqlite3_extended_errcode(file_), file_);
        sqlite3_exec(file_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return ok;
}

bool Prefs::Save(int busyMs) {
    if (mode_ != Mode::Detached && mode_ != Mode::File) return true;
    if (fileRead_ && pending_.empty() && !pendingDeleteAll_) return true;
    if (!file_) {
        int rc = SQLITE_OK;
        file_ = OpenConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyMs, rc);
        const bool fresh = file_ && IsEmptyNewFile(path_);
        std::string why;
        if (!file_ || sqlite3_db_readonly(file_, "main") == 1 ||
            Probe(file_, true, path_, why) != SQLITE_OK) {
            CloseFile();
            if (fresh) RemoveEmptyFile(path_);
            return false;
        }
    }
    sqlite3_busy_timeout(file_, busyMs);
    const bool reload = !fileRead_;
    const bool saved = SaveJournal(reload);
    sqlite3_busy_timeout(file_, 0);
    if (!saved) {
        if (mode_ == Mode::File) Detach("cannot save settings (" + problem_ + ")");
        return false;
    }
    if (reload) {
        // This run never saw the file's values: now it does, with its own changes applied.
        fileRead_ = LoadRows(file_);
    } else {
        // Additions by another run sharing the file show in this one's copy.
        for (const auto& [key, ops] : pending_)
            if (ops.back().type == Op::Add || ops.back().type == Op::Raise)
                CopyRow(file_, mem_, key);
    }
    pending_.clear();
    pendingDeleteAll_ = false;
    Storage::Committed();  // a platform that keeps files elsewhere (the web) syncs them now
    const bool wasDetached = mode_ == Mode::Detached;
    mode_ = fileRead_ ? Mode::File : Mode::Detached;
    if (wasDetached && mode_ == Mode::File)
        Log::Info(path_ + ": the settings changed meanwhile are saved");
    if (reload && fileRead_) onReloaded.Invoke();
    return true;
}

}  // namespace engine
