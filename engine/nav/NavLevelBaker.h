#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/nav/NavMeshBaker.h"

namespace engine {

class Resources;

// The library side of the tiptoe-bake tool: bakes a level template file and stores the result
// as Base64 in the "bytes" field of the root object's Level component, in place. Only that
// value changes in the file; every other byte stays as it was written.
class NavLevelBaker {
public:
    struct Report {
        int layers = 0;                         // tile layers baked
        std::size_t bytes = 0;                  // navigation data before Base64
        std::vector<std::string> skippedTypes;  // component types this program does not know
    };

    // One-line `error` naming the file (and the field where there is one) on failure; the file
    // is then left untouched.
    static bool BakeFile(const std::string& file, Resources& resources,
                         const NavBakeSettings& settings, std::string& error,
                         Report* report = nullptr);

    // Bakes a level template given as JSON (the text of `file`, or an editor's unsaved copy)
    // and gives its navigation data as the Base64 text of the Level component's "bytes".
    static std::optional<std::string> BakeJson(const nlohmann::json& root, const std::string& file,
                                               Resources& resources,
                                               const NavBakeSettings& settings, std::string& error,
                                               Report* report = nullptr);

    // `json` with the root Level component's "bytes" set to `base64` (added when missing).
    // None with `error` (no file name) when the text has no such component.
    static std::optional<std::string> SetLevelBytes(const std::string& json,
                                                    const std::string& base64, std::string& error);
};

}  // namespace engine
