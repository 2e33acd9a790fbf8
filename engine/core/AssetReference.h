#pragma once

// Asset references as every file kind writes them: "@path", the path below the resources root
// without its extension. The resolvers of scenes, data assets, sprites and behaviour-tree files
// all read them here, so a reference means the same thing, and fails with the same message,
// wherever it stands.

#include <memory>
#include <string>
#include <typeindex>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Asset;
class Resources;
class Template;

// The path a reference "@path" names, or empty when the token is not one.
std::string ReferencedPath(const nlohmann::json& token);
// The asset of that type a reference names; none, with error set, when the token is no
// reference or nothing of that type is stored at its path.
std::shared_ptr<Asset> LoadReferencedAsset(Resources& resources, const nlohmann::json& token,
                                           std::type_index type, std::string& error);
// The template a reference names (as an object reference: its root is the object); none, with
// error set, when the token is no reference or there is no template at its path.
std::shared_ptr<Template> LoadReferencedTemplate(Resources& resources, const nlohmann::json& token,
                                                 std::string& error);

}  // namespace engine
