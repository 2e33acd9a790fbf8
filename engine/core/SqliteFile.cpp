/*
 * Tells real damage in a SQLite file from other errors, and moves a damaged file aside with its
 * companions so that its path is free again.
 */
#include "engine/core/SqliteFile.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

namespace engine::sqlite {

namespace fs = std::filesystem;

bool IsCorruption(int resultCode) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = resultCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool QuickCheckOk(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW && sqlite3_column_text(check, 0) &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    return ok;
}

std::string KeepAside(const std::string& path) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const std::string base = path + ".broken-" + std::to_string(stamp);
    std::string kept = base;
    std::error_code ec;
    for (int n = 1; fs::exists(kept, ec) && n < 1000; ++n) kept = base + "-" + std::to_string(n);
    fs::rename(path, kept, ec);
    if (ec) return {};
    // The companions follow once the main file has moved: a -wal left behind could be taken for
    // the log of a new database at this path.
    for (const char* side : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path + side, ignored)) fs::rename(path + side, kept + side, ignored);
    }
    return kept;
}

}  // namespace engine::sqlite
