#include <emscripten/emscripten.h>

#include "engine/core/Storage.h"

// The page's data folder is IDBFS, mounted and loaded from IndexedDB before main() (see
// engine/web/platform.js). Writing it back is asynchronous: one write-back runs at a time,
// and a commit made while one runs asks for another after it, so the last commit always
// reaches IndexedDB.

namespace engine {

void Storage::Committed() {
    EM_ASM({ Module.tiptoeStorage.commit(); });
}

bool Storage::Pending() {
    return EM_ASM_INT({ return Module.tiptoeStorage.pending() ? 1 : 0; }) != 0;
}

}  // namespace engine
