#pragma once

namespace engine {

// Keeps what the game wrote into its data folder (settings, the analytics outbox) where it
// lasts. On the desktop a committed SQLite transaction is on disk already and there is nothing
// to do (StorageDesktop.cpp). In a browser the data folder is a copy in memory of the page's
// IndexedDB, loaded before the game starts, and every committed transaction writes the copy
// back (StorageWeb.cpp): a purchase survives the tab being closed right after it.
class Storage {
public:
    // After a transaction of a file in the data folder committed.
    static void Committed();
    // True while a write-back is running or waiting to run.
    static bool Pending();
};

}  // namespace engine
