#pragma once

// Stored settings: ints, floats and strings by key, read with a default and written through to
// SQLite at once (each write is its own committed transaction, so a crash loses nothing that was
// set). Kept in <data dir>/prefs.sqlite.
//
// Stored progress is never thrown away. Only a file SQLite calls "not a database" or "corrupt"
// (or one failing its quick check) is moved aside under a new name, nothing deleted, and new
// settings are started. Every other trouble keeps the file as it is and says so in one line:
// - locked by another program (past the busy timeout), a full disk, a failing write: the game
//   plays on a copy in memory and saves the changed keys into the file as soon as it can (at
//   the next write and when the game closes);
// - a read-only file or folder: the settings are read and changes last until the game closes;
// - a data folder that cannot hold the file at all: settings are kept in memory only.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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
    bool HasKey(std::string_view key) const;
    // The value under key whatever its kind, as text (numbers in their shortest form), or none.
    std::optional<std::string> GetAsText(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    const std::string& FilePath() const { return path_; }

    // Where the settings live now.
    enum class Mode {
        File,      // in the file, each write committed at once
        Memory,    // in memory only (no data folder, or none usable)
        Detached,  // a copy in memory; changed keys are saved into the file when it can be written
        ReadOnly,  // read from the file; changes last until the game closes
    };
    Mode CurrentMode() const { return mode_; }
    // Keys changed in memory and not yet in the file (Detached only).
    size_t PendingWrites() const { return pending_.size() + (pendingDeleteAll_ ? 1 : 0); }
    // Tries to save the pending keys into the file now; true when nothing is pending any more.
    bool Flush();

    // Groups writes into one committed transaction: either all of them reach the file or, after
    // a crash, none. Transactions nest; only the outermost one commits (when it goes out of
    // scope). While one is open, reads see the writes made inside it.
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
    // How long opening waits for another program's lock before the game plays on a copy.
    static constexpr int kBusyTimeoutMs = 1000;

private:
    enum Kind { kInt = 0, kFloat = 1, kString = 2 };
    void OpenDataFile(const std::string& dataDir);
    bool Prepare();
    void Finalize();
    void Close();
    void UseMemory(sqlite3* copyFrom);
    void MoveAside(const std::string& why);
    void OpenReadOnly(const std::string& why);
    void Detach(const std::string& line, bool copy);
    // Runs one change (`run` gives SQLite's code, `done` on success); a failure in the file
    // detaches the settings into memory and runs it there.
    bool Change(const std::string& what, const std::function<int()>& run, int done);
    void Write(std::string_view key, Kind kind, const void* value);
    void Changed(std::string_view key);
    bool ReadRow(std::string_view key, int& kind, sqlite3_stmt*& row) const;
    void Exec(const char* sql);

    std::string path_;
    Mode mode_ = Mode::Memory;
    sqlite3* db_ = nullptr;  // the file in File mode, else the memory copy
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setFloat_ = nullptr;
    sqlite3_stmt* setText_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    std::set<std::string, std::less<>> pending_;
    bool pendingDeleteAll_ = false;
    bool copied_ = false;  // the memory copy started from the file's rows

    int depth_ = 0;
};

}  // namespace engine
