/*
 * Serves settings from a SQLite table in memory and keeps a journal of what the file still has to
 * take. A read goes through one shared prepared statement and falls back to the caller's default
 * when the row is missing or of the wrong kind. A write is applied to the memory table first, then
 * folded into the key's journal entry, then followed by a save attempt that does not wait for
 * locks. Inside a transaction that attempt is put off until the outermost one ends. While the file
 * is detached, Update repeats the attempt every so many frames, and the destructor makes a last
 * one that may wait.
 */
#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Runtime.h"

// Reading and writing the copy in memory, and the journal of changes the file has not taken
// yet; opening the file, its troubles and saving into it are in PrefsFile.cpp.

namespace engine {

namespace {
// Keys already reported as holding the wrong kind of value, so a read every frame logs once.
std::set<std::string>& Reported() {
    // Shared by all Prefs objects in the process, which is why the file's path is part of each
    // entry.
    static std::set<std::string> keys;
    return keys;
}

void ReportWrongKind(const std::string& file, std::string_view key, const char* wanted) {
    std::string k(key);
    if (!Reported().insert(file + "|" + k).second) return;
    Log::Error(file + ": setting '" + LogValue(k) + "' does not hold " + wanted +
               "; using the default");
}

// The stored integer of a row as Add and Raise see it: anything else counts as missing.
constexpr const char* kStoredInt =
    "CASE WHEN kind = 0 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND "
    "2147483647 THEN value ELSE NULL END";

// Returns null when the SQL cannot be prepared; otherwise the caller owns the statement and must
// finalize it.
sqlite3_stmt* PrepareOn(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return s;
}

// Takes over the statement and finalizes it whatever the outcome. A null one counts as failure.
bool StepDone(sqlite3_stmt* s) {
    const bool ok = s && sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    return ok;
}

bool HasRow(sqlite3* db, const std::string& key) {
    sqlite3_stmt* s = PrepareOn(db, "SELECT 1 FROM prefs WHERE key = ?1");
    if (!s) return false;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const bool has = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    return has;
}
}  // namespace

Prefs::Prefs(const std::string& dataDir) {
    if (dataDir.empty()) {
        path_ = ":memory:";
        UseMemory();
        return;
    }
    OpenDataFile(dataDir);
}

Prefs::~Prefs() {
    // Closing may wait up to kBusyTimeoutMs for a lock, unlike the saves made during frames, since
    // no later retry will come.
    if (mode_ == Mode::Detached && !Save(kBusyTimeoutMs) && PendingWrites() > 0)
        Log::Error(path_ + ": " + std::to_string(PendingWrites()) +
                   " changed settings could not be saved before the game closed");
    CloseFile();
    // SQLite refuses to close a connection that still has statements, so this one goes before
    // mem_.
    sqlite3_finalize(get_);
    sqlite3_close(mem_);
}

// --- Reading ---------------------------------------------------------------------------------

bool Prefs::ReadRow(std::string_view key, int& kind, sqlite3_stmt*& row) const {
    if (!get_) return false;
    // A statement must be reset before it can be bound again. Since all reads share this one,
    // `row` is good only until the next ReadRow, and callers copy the value out at once.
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
    // Both the kind column and SQLite's own type must agree, because a row can claim one kind and
    // hold another.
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
    // The length comes from SQLite, so a text with a zero byte inside is returned whole.
    return std::string(text, sqlite3_column_bytes(row, 1));
}

std::vector<std::string> Prefs::Keys() const {
    std::vector<std::string> keys;
    sqlite3_stmt* s = nullptr;
    if (!mem_ || sqlite3_prepare_v2(mem_, "SELECT key FROM prefs ORDER BY key", -1, &s, nullptr) !=
                     SQLITE_OK)
        return keys;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (text) keys.emplace_back(text, sqlite3_column_bytes(s, 0));
    }
    sqlite3_finalize(s);
    return keys;
}

Prefs::StoredKind Prefs::KindOf(std::string_view key) const {
    int kind;
    sqlite3_stmt* row;
    if (!ReadRow(key, kind, row)) return StoredKind::None;
    return kind == kInt ? StoredKind::Int : kind == kFloat ? StoredKind::Float : StoredKind::Text;
}

std::optional<std::string> Prefs::GetAsText(std::string_view key) const {
    int kind;
    sqlite3_stmt* row;
    if (!ReadRow(key, kind, row)) return std::nullopt;
    // Goes by the type SQLite holds, not by the kind column, so a row the typed getters refuse can
    // still be shown. A NULL or a blob gives none.
    switch (sqlite3_column_type(row, 1)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(row, 1));
        case SQLITE_FLOAT:
            // Narrowing to float first keeps the text short: 0.1f is held as a double near
            // 0.1000000015 and still comes out as "0.1".
            return ShortestText(static_cast<float>(sqlite3_column_double(row, 1)));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
            return std::string(text, sqlite3_column_bytes(row, 1));
        }
        default:
            return std::nullopt;
    }
}

bool Prefs::HasKey(std::string_view key) const {
    int kind;
    sqlite3_stmt* row;
    bool has = ReadRow(key, kind, row);
    if (get_) sqlite3_reset(get_);
    return has;
}

// --- Changing --------------------------------------------------------------------------------

// Makes one change on a database: the memory copy, or the file when it is saved. With
// fileWins (the run never read the file's values) a value set or deleted by the run does not
// replace one the file holds; additions and raises always apply to what the file holds.
bool Prefs::Apply(sqlite3* db, const std::string& key, const Op& op, bool fileWins) {
    sqlite3_stmt* s = nullptr;
    switch (op.type) {
        case Op::Set:
            // Leaving the file's value alone counts as success, so the caller sees the change as
            // dealt with.
            if (fileWins && HasRow(db, key)) return true;
            s = PrepareOn(db,
                          "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
            if (!s) return false;
            sqlite3_bind_int(s, 2, op.kind);
            if (op.kind == kInt)
                sqlite3_bind_int64(s, 3, op.number);
            else if (op.kind == kFloat)
                sqlite3_bind_double(s, 3, op.real);
            else
                sqlite3_bind_text(s, 3, op.text.data(), static_cast<int>(op.text.size()),
                                  SQLITE_TRANSIENT);
            break;
        case Op::Delete:
            if (fileWins) return true;
            s = PrepareOn(db, "DELETE FROM prefs WHERE key = ?1");
            break;
        case Op::Add:
            // With no row, the delta itself is clamped and stored; otherwise it is added to the
            // stored integer, or to 0 if that is unusable. With 95 stored, a delta of 10 and
            // limits 0..100, min(max(105, 0), 100) stores 100.
            s = PrepareOn(db, std::string("INSERT INTO prefs (key, kind, value) VALUES (?1, 0, "
                                          "min(max(?2, ?3), ?4)) ON CONFLICT(key) DO UPDATE SET "
                                          "kind = 0, value = min(max(coalesce(") +
                                  kStoredInt + ", 0) + ?2, ?3), ?4)");
            if (!s) return false;
            sqlite3_bind_int64(s, 2, op.number);
            sqlite3_bind_int(s, 3, op.lo);
            sqlite3_bind_int(s, 4, op.hi);
            break;
        case Op::Raise:
            // Raising a stored 7 to 3 leaves 7. An unusable value is replaced by the new one, and
            // the row becomes an integer.
            s = PrepareOn(
                db, std::string("INSERT INTO prefs (key, kind, value) VALUES (?1, 0, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET kind = 0, value = max(coalesce(") +
                        kStoredInt + ", ?2), ?2)");
            if (!s) return false;
            sqlite3_bind_int64(s, 2, op.number);
            break;
    }
    if (!s) return false;
    // The key is ?1 in each of the statements above, so it is bound once here.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return StepDone(s);
}

// Folds a new change of one key into the key's pending ones, so the journal stays as short as
// the changes that still matter.
void Prefs::Record(std::vector<Op>& ops, Op op) {
    // A set or a delete makes the key's earlier changes irrelevant, so they are dropped.
    if (op.type == Op::Set || op.type == Op::Delete || ops.empty()) {
        if (op.type == Op::Set || op.type == Op::Delete) ops.clear();
        ops.push_back(std::move(op));
        return;
    }
    Op& last = ops.back();
    const bool lastIsInt = last.type == Op::Set && last.kind == kInt;
    if (op.type == Op::Add && last.type == Op::Add) {
        // Two additions become one, +5 and +3 giving +8, with the newer limits. The sum is made in
        // 64 bits, so it cannot overflow before it is clamped.
        last.number = std::clamp<std::int64_t>(last.number + op.number, INT32_MIN, INT32_MAX);
        last.lo = op.lo;
        last.hi = op.hi;
    } else if (op.type == Op::Add && (lastIsInt || last.type == Op::Delete)) {
        // After a set or a delete the result no longer depends on the file, so the addition
        // becomes a set: 10 plus 5 within 0..12 is a set of 12.
        const std::int64_t base = last.type == Op::Delete ? 0 : last.number;
        last =
            Op{.type = Op::Set, .number = std::clamp<std::int64_t>(base + op.number, op.lo, op.hi)};
    } else if (op.type == Op::Raise && last.type == Op::Raise) {
        last.number = std::max(last.number, op.number);
    } else if (op.type == Op::Raise && lastIsInt) {
        // Stays a set, now of the larger value.
        last.number = std::max(last.number, op.number);
    } else {
        // Other pairs keep their order, as their result depends on the stored value: raise to 5,
        // then add 2, gives 12 if the file holds 10 but 7 if it holds 1.
        ops.push_back(std::move(op));
    }
}

void Prefs::Change(std::string_view key, Op op) {
    const std::string k(key);
    // Memory goes first: a change it refuses is logged and never reaches the journal.
    if (!Apply(mem_, k, op, false)) {
        Log::Error(path_ + ": cannot change setting '" + LogValue(k) +
                   "': " + sqlite3_errmsg(mem_));
        return;
    }
    // These two modes have no file to write to, so a journal would only grow.
    if (mode_ == Mode::Memory || mode_ == Mode::ReadOnly) return;
    auto it = pending_.try_emplace(k).first;
    Record(it->second, std::move(op));
    AfterChange();
}

void Prefs::AfterChange() {
    if (depth_ > 0) return;  // the outermost transaction saves
    Save(0);
}

void Prefs::SetInt(std::string_view key, int value) {
    Change(key, Op{.type = Op::Set, .kind = kInt, .number = value});
}
void Prefs::SetFloat(std::string_view key, float value) {
    Change(key, Op{.type = Op::Set, .kind = kFloat, .real = value});
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    Change(key, Op{.type = Op::Set, .kind = kString, .text = std::string(value)});
}

int Prefs::AddInt(std::string_view key, int delta, int lo, int hi) {
    // std::clamp, used when the change is folded into the journal, needs lo <= hi.
    if (lo > hi) std::swap(lo, hi);
    Change(key, Op{.type = Op::Add, .number = delta, .lo = lo, .hi = hi});
    // Read back from the memory copy, so the result includes the clamping.
    return GetInt(key, 0);
}

void Prefs::RaiseInt(std::string_view key, int value) {
    Change(key, Op{.type = Op::Raise, .number = value});
}

void Prefs::DeleteKey(std::string_view key) {
    Change(key, Op{.type = Op::Delete});
}

void Prefs::DeleteAll() {
    if (sqlite3_exec(mem_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    if (mode_ == Mode::Memory || mode_ == Mode::ReadOnly) return;
    // The wipe outdates all earlier changes. Entries recorded from here on are newer than it and
    // belong after it.
    pending_.clear();
    pendingDeleteAll_ = true;
    AfterChange();
}

bool Prefs::Flush() {
    return Save(0);
}

void Prefs::Update() {
    if (mode_ != Mode::Detached) return;
    // With kRetryFrames at 30, the attempts fall on detached frames 30, 60 and so on.
    if (++framesDetached_ % kRetryFrames == 0) Save(0);
}

Prefs::Transaction::Transaction(Prefs& prefs) : prefs_(prefs) {
    prefs_.depth_++;
}

Prefs::Transaction::~Transaction() {
    // An inner transaction only lowers the depth; its changes stay in the journal for the
    // outermost one to save.
    if (--prefs_.depth_ > 0) return;
    prefs_.Save(0);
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
