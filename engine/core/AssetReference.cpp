/*
 * Turns a JSON token into a loaded asset or template: both loaders first reduce the reference to
 * its path, then ask Resources for it. Failure comes back as a null pointer plus error text. The
 * text is left untouched on success, so the pointer is what tells the two apart.
 */
#include "engine/core/AssetReference.h"

#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/core/Template.h"

namespace engine {

std::string ReferencedPath(const nlohmann::json& token) {
    if (!token.is_string()) return {};
    const std::string& s = token.get_ref<const std::string&>();
    // The size test rejects a lone "@": "@Types/Box" gives "Types/Box", while "@" and "Box" both
    // give the empty string that the loaders treat as no reference.
    return s.size() > 1 && s[0] == '@' ? s.substr(1) : std::string();
}

std::shared_ptr<Asset> LoadReferencedAsset(Resources& resources, const nlohmann::json& token,
                                           std::type_index type, std::string& error) {
    const std::string path = ReferencedPath(token);
    if (path.empty()) {
        error = "expected an asset reference \"@path\"";
        return nullptr;
    }
    auto asset = resources.LoadAsset(path, type);
    if (!asset) error = "missing asset " + token.dump();
    return asset;
}

std::shared_ptr<Template> LoadReferencedTemplate(Resources& resources, const nlohmann::json& token,
                                                 std::string& error) {
    const std::string path = ReferencedPath(token);
    if (path.empty()) {
        error = "expected a template reference \"@path\"";
        return nullptr;
    }
    auto found = resources.LoadTemplate(path);
    if (!found) error = "missing template @" + path;
    return found;
}

}  // namespace engine
