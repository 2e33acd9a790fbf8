#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <charconv>
#include <functional>
#include <set>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Runtime.h"
#include "engine/core/Storage.h"

// Reading and writing settings; opening the file and its troubles are in PrefsFile.cpp.

namespace engine {

namespace {
// Keys already reported as holding the wrong kind of value, so a read every frame logs once.
std::set<std::string>& Reported() {
    static std::set<std::string> keys;
    return keys;
}

void ReportWrongKind(const std::string& file, std::string_view key, const char* wanted) {
    std::string k(key);
    if (!Reported().insert(file + "|" + k).second) return;
    Log::Error(file + ": setting '" + k + "' does not hold " + wanted + "; using the default");
}

int Primary(int rc) {
    return rc & 0xff;
}
}  // namespace

Prefs::Prefs(const std::string& dataDir) {
    if (dataDir.empty()) {
        path_ = ":memory:";
        UseMemory(nullptr);
        return;
    }
    OpenDataFile(dataDir);
}

Prefs::~Prefs() {
    if (mode_ == Mode::Detached && !Flush())
        Log::Error(path_ + ": " + std::to_string(PendingWrites()) +
                   " changed settings could not be saved before the game closed");
    Close();
}

bool Prefs::ReadRow(std::string_view key, int& kind, sqlite3_stmt*& row) const {
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(get_) != SQLITE_ROW) return false;
    kind = sqlite3_column_int(get_, 0);
    row = get_;
    return true;
}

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
        case SQLITE_FLOAT:
            return ShortestText(static_cast<float>(sqlite3_column_double(row, 1)));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
            return std::string(text, sqlite3_column_bytes(row, 1));
        }
        default:
            return std::nullopt;
    }
}

namespace {
int StepOnce(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc;
}
}  // namespace

// A change that fails in the file detaches the settings into memory and is made there.
bool Prefs::Change(const std::string& what, const std::function<int()>& run, int done) {
    int rc = run();
    if (rc != done && mode_ == Mode::File) {
        Detach("cannot " + what + " (" + sqlite3_errstr(Primary(rc)) + ")", true);
        rc = run();
    }
    if (rc != done) Log::Error(path_ + ": cannot " + what + ": " + sqlite3_errstr(Primary(rc)));
    if (rc == done && mode_ == Mode::File && depth_ == 0) Storage::Committed();
    return rc == done;
}

void Prefs::Write(std::string_view key, Kind kind, const void* value) {
    auto run = [&] {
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
        return StepOnce(s);
    };
    if (Change("store setting '" + std::string(key) + "'", run, SQLITE_DONE)) Changed(key);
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
    auto run = [&] {
        sqlite3_reset(del_);
        sqlite3_bind_text(del_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return StepOnce(del_);
    };
    if (Change("delete setting '" + std::string(key) + "'", run, SQLITE_DONE)) Changed(key);
}

void Prefs::DeleteAll() {
    auto run = [&] { return sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr); };
    if (!Change("delete the settings", run, SQLITE_OK) || mode_ != Mode::Detached) return;
    pendingDeleteAll_ = true;
    pending_.clear();
    Flush();
}

void Prefs::Changed(std::string_view key) {
    if (mode_ != Mode::Detached) return;
    pending_.emplace(key);
    Flush();
}

void Prefs::Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Log::Error(path_ + ": " + sql + " failed: " + sqlite3_errmsg(db_));
}

Prefs::Transaction::Transaction(Prefs& prefs) : prefs_(prefs) {
    if (prefs_.depth_++ == 0) prefs_.Exec("BEGIN IMMEDIATE");
}

Prefs::Transaction::~Transaction() {
    if (--prefs_.depth_ > 0) return;
    if (sqlite3_get_autocommit(prefs_.db_))
        return;  // BEGIN failed: the writes committed one by one
    if (sqlite3_exec(prefs_.db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        if (prefs_.mode_ == Mode::File) Storage::Committed();
        return;
    }
    Log::Error(prefs_.path_ + ": cannot commit settings: " + sqlite3_errmsg(prefs_.db_));
    sqlite3_exec(prefs_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Prefs& Prefs::Current() {
    Runtime* rt = Runtime::Current();
    if (!TIPTOE_ASSERT(rt, "Prefs::Current needs a live Runtime")) {
        static Prefs nowhere("");  // settings of no runtime: kept in memory, never stored
        return nowhere;
    }
    return rt->GetPrefs();
}

}  // namespace engine
