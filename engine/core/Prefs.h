#pragma once

// Stored settings: ints, floats and strings by key, read with a default and written through to
// SQLite at once (each write is its own committed transaction, so a crash loses nothing that was
// set). Kept in <data dir>/prefs.sqlite. A file that is not a usable settings database is moved
// aside under a new name (nothing is deleted), a fresh one is made, and an error line says so.

#include <optional>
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

    // The current runtime's settings.
    static Prefs& Current();

private:
    enum Kind { kInt = 0, kFloat = 1, kString = 2 };
    bool Open(const std::string& path);
    void Close();
    void Write(std::string_view key, Kind kind, const void* value);
    bool ReadRow(std::string_view key, int& kind, sqlite3_stmt*& row) const;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setFloat_ = nullptr;
    sqlite3_stmt* setText_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
};

}  // namespace engine
