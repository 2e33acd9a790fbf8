#include "engine/core/Storage.h"

namespace engine {

// SQLite's committed transactions are on disk already (WAL, synchronous=NORMAL).
void Storage::Committed() {}

bool Storage::Pending() {
    return false;
}

}  // namespace engine
