#include <sqlite3.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/SqliteFile.h"
#include "engine/core/Storage.h"

// Opening the settings file, telling a broken file from a busy, read-only or full one, and
// saving what changed while the file could not be written.

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value)";
// A retry while the game runs waits only briefly for another program's lock.
constexpr int kRetryBusyMs = 20;

int Primary(int rc) {
    return rc & 0xff;
}
bool IsReadOnly(int rc) {
    return Primary(rc) == SQLITE_READONLY || Primary(rc) == SQLITE_PERM ||
           Primary(rc) == SQLITE_AUTH;
}

std::string Describe(int rc, sqlite3* db) {
    std::string what = sqlite3_errstr(Primary(rc));
    if (db && sqlite3_errcode(db) == rc) {
        const std::string detail = sqlite3_errmsg(db);
        if (detail != what) what += ": " + detail;
    }
    return what;
}

// Checks that the connection reads a sound settings database, making the table when the file
// is new. SQLITE_OK, or the code of the first failure (SQLITE_CORRUPT for a failed quick check)
// with `why` set.
int Probe(sqlite3* db, bool write, std::string& why) {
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
        if (rc != SQLITE_OK) why = "quick check: " + result;
    } else {
        why = Describe(rc, db);
    }
    sqlite3_finalize(check);
    return rc;
}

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
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 15];
            uri += hex[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

void RemoveEmptyFile(const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0) fs::remove(path, ec);
}
}  // namespace

void Prefs::OpenDataFile(const std::string& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    path_ = (fs::path(dataDir) / "prefs.sqlite").string();
    if (!fs::is_directory(dataDir)) {
        Log::Error(dataDir + ": not a folder the settings can be kept in" +
                   (ec ? " (" + ec.message() + ")" : std::string()) +
                   "; settings are kept in memory only");
        UseMemory(nullptr);
        return;
    }
    const bool existed = fs::exists(path_, ec);
    if (existed && !fs::is_regular_file(path_, ec)) {
        Log::Error(path_ + ": not a file; settings are kept in memory only");
        UseMemory(nullptr);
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
        rc = Probe(db, true, why);
    }
    if (rc == SQLITE_OK) {
        db_ = db;
        mode_ = Mode::File;
        if (Prepare()) return;
        why = sqlite3_errmsg(db_);
        Close();
        Log::Error(path_ + ": holds no settings table this game can use (" + why +
                   "); the file is left as it is and settings are kept in memory only");
        UseMemory(nullptr);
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
            UseMemory(nullptr);
            return;
        }
    }
    const std::string problem = Primary(rc) == SQLITE_BUSY || Primary(rc) == SQLITE_LOCKED
                                    ? "locked by another program"
                                    : "cannot be used (" + why + ")";
    Detach(problem, existed);
}

void Prefs::MoveAside(const std::string& why) {
    const std::string kept = sqlite::KeepAside(path_);
    if (kept.empty()) {
        Log::Error(path_ + ": not a valid settings database (" + why +
                   ") and it cannot be moved aside; the file is left as it is and settings are "
                   "kept in memory only");
        UseMemory(nullptr);
        return;
    }
    int rc = SQLITE_OK;
    std::string problem;
    sqlite3* db =
        OpenConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kBusyTimeoutMs, rc);
    if (db) rc = Probe(db, true, problem);
    if (rc == SQLITE_OK) {
        db_ = db;
        mode_ = Mode::File;
        if (Prepare()) {
            Log::Error(path_ + ": not a valid settings database (" + why + "); kept it as " + kept +
                       " and started new settings");
            return;
        }
        problem = sqlite3_errmsg(db_);
        Close();
    } else {
        if (problem.empty()) problem = sqlite3_errstr(rc);
        sqlite3_close(db);
        RemoveEmptyFile(path_);
    }
    Log::Error(path_ + ": not a valid settings database (" + why + "); kept it as " + kept +
               ", but a new one cannot be made (" + problem +
               "); settings are kept in memory only");
    UseMemory(nullptr);
}

void Prefs::OpenReadOnly(const std::string& why) {
    int rc = SQLITE_OK;
    std::string problem;
    sqlite3* src = OpenConnection(path_, SQLITE_OPEN_READONLY, kBusyTimeoutMs, rc);
    if (src) rc = Probe(src, false, problem);
    if (rc != SQLITE_OK && !sqlite::IsCorruption(rc)) {
        // A WAL file in a read-only folder cannot get its shared-memory file: read it as it is.
        sqlite3_close(src);
        src = OpenConnection(FileUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, kBusyTimeoutMs,
                             rc);
        if (src) rc = Probe(src, false, problem);
    }
    if (sqlite::IsCorruption(rc)) {
        sqlite3_close(src);
        return MoveAside(problem);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(src);
        Log::Error(path_ + ": can be neither written (" + why + ") nor read (" + problem +
                   "); the file is left as it is and settings are kept in memory only");
        UseMemory(nullptr);
        return;
    }
    UseMemory(src);
    sqlite3_close(src);
    mode_ = Mode::ReadOnly;
    Log::Error(path_ + ": cannot be written (" + why +
               "); settings are read from it and changes last until the game closes");
}

void Prefs::Detach(const std::string& problem, bool copy) {
    sqlite3* src = nullptr;
    if (copy && mode_ == Mode::File) {
        // Copy from the open file, then let it go.
        src = db_;
        db_ = nullptr;
        Finalize();
    } else if (copy) {
        int rc = SQLITE_OK;
        src = OpenConnection(path_, SQLITE_OPEN_READONLY, kRetryBusyMs, rc);
    }
    UseMemory(src);
    sqlite3_close(src);
    mode_ = Mode::Detached;
    std::string line =
        path_ + ": " + problem +
        "; playing on a copy in memory, and changes are saved into the file once it can be written";
    if (copy && !copied_)
        line +=
            " (its settings could not be read: this run starts from the defaults, and the file "
            "keeps its own values)";
    Log::Error(line);
}

void Prefs::UseMemory(sqlite3* copyFrom) {
    Close();
    mode_ = Mode::Memory;
    copied_ = false;
    int rc = SQLITE_OK;
    db_ = OpenConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0, rc);
    if (!db_) return;
    if (copyFrom) {
        sqlite3_backup* b = sqlite3_backup_init(db_, "main", copyFrom, "main");
        copied_ = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        sqlite3_backup_finish(b);
    }
    sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    Prepare();
}

bool Prefs::Prepare() {
    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) ==
               SQLITE_OK;
    };
    return prepare("SELECT kind, value FROM prefs WHERE key = ?1", &get_) &&
           prepare("INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, 0, ?2)",
                   &setInt_) &&
           prepare("INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, 1, ?2)",
                   &setFloat_) &&
           prepare("INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, 2, ?2)",
                   &setText_) &&
           prepare("DELETE FROM prefs WHERE key = ?1", &del_);
}

void Prefs::Finalize() {
    for (sqlite3_stmt** s : {&get_, &setInt_, &setFloat_, &setText_, &del_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

void Prefs::Close() {
    Finalize();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

namespace {
// Copies the memory rows of the pending keys into the file, in one transaction.
bool SaveKeys(sqlite3* file, sqlite3* memory, const std::set<std::string, std::less<>>& keys,
              bool deleteAll) {
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    bool ok = sqlite3_exec(file, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok &&
         sqlite3_prepare_v2(memory, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &read,
                            nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(file,
                            "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)",
                            -1, &put, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(file, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) ==
             SQLITE_OK;
    if (ok && deleteAll)
        ok = sqlite3_exec(file, "DELETE FROM prefs", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = keys.begin(); ok && it != keys.end(); ++it) {
        sqlite3_reset(read);
        sqlite3_bind_text(read, 1, it->data(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        sqlite3_stmt* s = del;
        sqlite3_reset(s);
        if (sqlite3_step(read) == SQLITE_ROW) {
            s = put;
            sqlite3_reset(s);
            sqlite3_bind_int(s, 2, sqlite3_column_int(read, 0));
            sqlite3_bind_value(s, 3, sqlite3_column_value(read, 1));
        }
        sqlite3_bind_text(s, 1, it->data(), static_cast<int>(it->size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(s) == SQLITE_DONE;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    if (ok) ok = sqlite3_exec(file, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) sqlite3_exec(file, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

bool FileHasKey(sqlite3* file, const std::string& key) {
    sqlite3_stmt* s = nullptr;
    bool has = false;
    if (sqlite3_prepare_v2(file, "SELECT 1 FROM prefs WHERE key = ?1", -1, &s, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        has = sqlite3_step(s) == SQLITE_ROW;
    }
    sqlite3_finalize(s);
    return has;
}
}  // namespace

bool Prefs::Flush() {
    if (mode_ != Mode::Detached) return true;
    int rc = SQLITE_OK;
    std::string why;
    sqlite3* file =
        OpenConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kRetryBusyMs, rc);
    const bool fresh = file && !fs::exists(path_ + "-wal") && fs::file_size(path_) == 0;
    if (!file || sqlite3_db_readonly(file, "main") == 1 || Probe(file, true, why) != SQLITE_OK) {
        sqlite3_close(file);
        if (fresh) RemoveEmptyFile(path_);
        return false;
    }
    if (!copied_ && !fresh) {
        // This run never saw the file's values: where the file holds a key, the file wins.
        for (auto it = pending_.begin(); it != pending_.end();)
            it = FileHasKey(file, *it) ? pending_.erase(it) : std::next(it);
        pendingDeleteAll_ = false;
    }
    if (!SaveKeys(file, db_, pending_, pendingDeleteAll_)) {
        sqlite3_close(file);
        return false;
    }
    // The file is the settings again, with every change of this run in it.
    Close();
    db_ = file;
    mode_ = Mode::File;
    pending_.clear();
    pendingDeleteAll_ = false;
    Prepare();
    Storage::Committed();
    Log::Info(path_ + ": the settings changed meanwhile are saved");
    return true;
}

}  // namespace engine
