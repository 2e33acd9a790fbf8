#pragma once

#include <cstdlib>
#include <string>

namespace editor {

// The game's resources, or those TIPTOE_ASSETS names.
inline std::string AssetsDir() {
    const char* env = std::getenv("TIPTOE_ASSETS");
    return env ? env : TIPTOE_SOURCE_DIR "/assets";
}

}  // namespace editor
