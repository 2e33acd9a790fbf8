#pragma once

// Helpers shared by the SQLite files the engine keeps in the data folder (settings, the analytics
// outbox). Only a file SQLite itself calls damaged is ever set aside: a busy, locked, read-only
// or full file is somebody else's problem to fix and must keep its data.

#include <string>

struct sqlite3;

namespace engine::sqlite {

// SQLITE_NOTADB or SQLITE_CORRUPT (any extended form).
bool IsCorruption(int resultCode);
// PRAGMA quick_check answers "ok".
bool QuickCheckOk(sqlite3* db);
// Renames a damaged database (and its -wal and -shm companions) to "<path>.broken-<stamp>",
// never over an earlier one. Returns the new name, or an empty text when the rename failed.
std::string KeepAside(const std::string& path);

}  // namespace engine::sqlite
