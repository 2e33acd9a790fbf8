#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <cassert>
#include <charconv>
#include <filesystem>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SqliteFile.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value)";

// Keys already reported as holding the wrong kind of value, so a read every frame logs once.
std::set<std::string>& Reported() {
    static std::set<std::string> keys;
    return keys;
}
}  // namespace

Prefs::Prefs(const std::string& dataDir) {
    if (dataDir.empty()) {
        path_ = ":memory:";
        Open(path_);
        return;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    path_ = (fs::path(dataDir) / "prefs.sqlite").string();
    if (Open(path_)) return;
    // Not a settings database: keep it under a new name and start afresh.
    Close();
    const std::string kept = sqlite::KeepAside(path_);
    Log::Error(path_ + ": not a valid settings database; kept it as " + kept +
               " and started new settings");
    if (!Open(path_)) {
        Log::Error(path_ + ": cannot create a settings database; settings are kept in memory only");
        Close();
        path_ = ":memory:";
        Open(path_);
    }
}

Prefs::~Prefs() {
    Close();
}

bool Prefs::Open(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 1000);
    // WAL with NORMAL sync: each committed write survives a crash of the game.
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (!sqlite::QuickCheckOk(db_)) return false;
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

void Prefs::Close() {
    for (sqlite3_stmt** s : {&get_, &setInt_, &setFloat_, &setText_, &del_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool Prefs::ReadRow(std::string_view key, int& kind, sqlite3_stmt*& row) const {
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(get_) != SQLITE_ROW) return false;
    kind = sqlite3_column_int(get_, 0);
    row = get_;
    return true;
}

namespace {
void ReportWrongKind(const std::string& file, std::string_view key, const char* wanted) {
    std::string k(key);
    if (!Reported().insert(file + "|" + k).second) return;
    Log::Error(file + ": setting '" + k + "' does not hold " + wanted + "; using the default");
}
}  // namespace

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    int kind;
    sqlite3_stmt* row;
    if (!ReadRow(key, kind, row)) return defaultValue;
    if (kind != kInt || sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
        ReportWrongKind(path_, key, "an integer");
        return defaultValue;
    }
    sqlite3_int64 v = sqlite3_column_int64(row, 1);
    if (v < INT32_MIN || v > INT32_MAX) {
        ReportWrongKind(path_, key, "a 32-bit integer");
        return defaultValue;
    }
    return static_cast<int>(v);
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    int kind;
    sqlite3_stmt* row;
    if (!ReadRow(key, kind, row)) return defaultValue;
    int t = sqlite3_column_type(row, 1);
    if (kind != kFloat || (t != SQLITE_FLOAT && t != SQLITE_INTEGER)) {
        ReportWrongKind(path_, key, "a number");
        return defaultValue;
    }
    return static_cast<float>(sqlite3_column_double(row, 1));
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    int kind;
    sqlite3_stmt* row;
    if (!ReadRow(key, kind, row)) return std::string(defaultValue);
    if (kind != kString || sqlite3_column_type(row, 1) != SQLITE_TEXT) {
        ReportWrongKind(path_, key, "a text");
        return std::string(defaultValue);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    return std::string(text, sqlite3_column_bytes(row, 1));
}

std::optional<std::string> Prefs::GetAsText(std::string_view key) const {
    int kind;
    sqlite3_stmt* row;
    if (!ReadRow(key, kind, row)) return std::nullopt;
    switch (sqlite3_column_type(row, 1)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(row, 1));
        case SQLITE_FLOAT: {
            char buf[64];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf,
                                           static_cast<float>(sqlite3_column_double(row, 1)));
            return std::string(buf, ec == std::errc() ? end : buf);
        }
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
            return std::string(text, sqlite3_column_bytes(row, 1));
        }
        default:
            return std::nullopt;
    }
}

void Prefs::Write(std::string_view key, Kind kind, const void* value) {
    sqlite3_stmt* s = kind == kInt ? setInt_ : kind == kFloat ? setFloat_ : setText_;
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (kind == kInt)
        sqlite3_bind_int(s, 2, *static_cast<const int*>(value));
    else if (kind == kFloat)
        sqlite3_bind_double(s, 2, *static_cast<const float*>(value));
    else {
        auto* sv = static_cast<const std::string_view*>(value);
        sqlite3_bind_text(s, 2, sv->data(), static_cast<int>(sv->size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(s) != SQLITE_DONE)
        Log::Error(path_ + ": cannot store setting '" + std::string(key) +
                   "': " + sqlite3_errmsg(db_));
    sqlite3_reset(s);
}

void Prefs::SetInt(std::string_view key, int value) {
    Write(key, kInt, &value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    Write(key, kFloat, &value);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    Write(key, kString, &value);
}

bool Prefs::HasKey(std::string_view key) const {
    int kind;
    sqlite3_stmt* row;
    bool has = ReadRow(key, kind, row);
    sqlite3_reset(get_);
    return has;
}

void Prefs::DeleteKey(std::string_view key) {
    sqlite3_reset(del_);
    sqlite3_bind_text(del_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(del_);
    sqlite3_reset(del_);
}

void Prefs::DeleteAll() {
    sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
}

Prefs& Prefs::Current() {
    Runtime* rt = Runtime::Current();
    assert(rt && "Prefs::Current needs a live Runtime");
    return rt->GetPrefs();
}

}  // namespace engine
