#pragma once

// Stored settings: ints, floats and strings by key, read with a default and written through to
// SQLite at once (each write is its own committed transaction, so a crash loses nothing that was
// set). Kept in <data dir>/prefs.sqlite.
//
// The game reads and writes a copy in memory; every change is also kept as a change (a value
// set, a key deleted, a number added to, a number raised) until the file holds it. So a read
// never waits for the file, and a write that the file refuses right now stays pending and is
// retried on a later frame: no frame waits on another program's lock.
//
// Stored progress is never thrown away. Only a file SQLite calls "not a database" or "corrupt"
// (or one failing its quick check) is moved aside under a new name, nothing deleted, and new
// settings are started. Every other trouble keeps the file as it is and says so in one line:
// - locked by another program, a full disk, a failing write: the game plays on, and the
//   pending changes are saved into the file as soon as it takes them;
// - a file that could not even be read at the start: the game starts from the defaults, and
//   nothing it writes replaces a stored value it has not read. Once the file can be read, its
//   values are read first, the run's changes are applied to them (numbers added stay additions,
//   a value set lands only where the file has none), and `onReloaded` tells the game;
// - a read-only file or folder: the settings are read and changes last until the game closes;
// - a data folder that cannot hold the file at all: settings are kept in memory only.
//
// Numbers that several runs may change at once (two games on one data folder, a coin balance)
// are written with AddInt: the addition is made inside the file's write transaction, on the
// value the file holds then, so no run's change overwrites another's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Delegate.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Prefs {
public:
    // Empty folder: settings live in memory only.
    explicit Prefs(const std::string& dataDir);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    // Adds delta to the stored integer (a missing or unusable value counts as 0) and keeps the
    // sum within lo..hi; returns the new value as this run sees it.
    int AddInt(std::string_view key, int delta, int lo = INT32_MIN, int hi = INT32_MAX);
    // Stores value unless the stored integer is already larger (flags that only ever turn on).
    void RaiseInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    // The value under key whatever its kind, as text (numbers in their shortest form), or none.
    std::optional<std::string> GetAsText(std::string_view key) const;
    // Every stored key, in order (a replay carries the settings it was recorded with).
    std::vector<std::string> Keys() const;
    enum class StoredKind { None, Int, Float, Text };
    StoredKind KindOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    const std::string& FilePath() const { return path_; }

    // Where the settings live now.
    enum class Mode {
        File,      // in the file, every change saved
        Memory,    // in memory only (no data folder, or none usable)
        Detached,  // changes (or the file's values) wait for the file to take them
        ReadOnly,  // read from the file; changes last until the game closes
    };
    Mode CurrentMode() const { return mode_; }
    // Keys with changes not yet in the file (Detached only).
    size_t PendingWrites() const { return pending_.size() + (pendingDeleteAll_ ? 1 : 0); }
    // Tries to save the pending changes into the file now, without waiting for a lock; true
    // when nothing is pending any more.
    bool Flush();
    // Once a frame: while detached, retries the file every kRetryFrames frames.
    void Update();
    // After the file's values replaced the defaults this run started from (see above).
    CallbackList<> onReloaded;

    // Groups writes into one committed transaction: either all of them reach the file or, after
    // a crash, none. Transactions nest; only the outermost one saves (when it goes out of
    // scope). A save the file refuses keeps every write of it pending, as one transaction.
    class Transaction {
    public:
        explicit Transaction(Prefs& prefs);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Prefs& prefs_;
    };
    bool InTransaction() const { return depth_ > 0; }

    // The current runtime's settings.
    static Prefs& Current();
    // How long the start (and the close) waits for another program's lock; frames never wait.
    static constexpr int kBusyTimeoutMs = 1000;
    static constexpr int kRetryFrames = 30;

private:
    enum Kind { kInt = 0, kFloat = 1, kString = 2 };
    // One change waiting for the file.
    struct Op {
        enum Type { Set, Delete, Add, Raise } type = Set;
        int kind = kInt;
        std::int64_t number = 0;  // Set of an int, Add's delta, Raise's value
        double real = 0;          // Set of a float
        std::string text;         // Set of a string
        int lo = INT32_MIN, hi = INT32_MAX;
    };
    using Journal = std::map<std::string, std::vector<Op>, std::less<>>;

    // PrefsFile.cpp: opening, reading and saving the file.
    void OpenDataFile(const std::string& dataDir);
    void MoveAside(const std::string& why);
    void OpenReadOnly(const std::string& why);
    void UseMemory();
    bool LoadRows(sqlite3* from);
    bool Save(int busyMs);
    bool SaveJournal(bool fileWins);
    void Detach(const std::string& problem);
    void CloseFile();

    // Prefs.cpp: the copy in memory and the journal.
    void Change(std::string_view key, Op op);
    static bool Apply(sqlite3* db, const std::string& key, const Op& op, bool fileWins);
    static void Record(std::vector<Op>& ops, Op op);
    bool ReadRow(std::string_view key, int& kind, sqlite3_stmt*& row) const;
    void AfterChange();

    std::string path_;
    Mode mode_ = Mode::Memory;
    sqlite3* mem_ = nullptr;   // the settings as this run sees them
    sqlite3* file_ = nullptr;  // the open file (Detached: may be none until it can be opened)
    sqlite3_stmt* get_ = nullptr;
    bool fileRead_ = false;  // the memory copy started from the file's values
    Journal pending_;
    bool pendingDeleteAll_ = false;
    std::string problem_;  // why the file is detached, reported once
    int framesDetached_ = 0;
    int depth_ = 0;
};

}  // namespace engine
