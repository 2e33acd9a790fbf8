/*
 * Supports the reading of animation assets from JSON: it turns file locations into resource paths
 * and resolves references to other assets. A reference is either an "@path" text, loaded through
 * Resources, or, where a clip is wanted, an object that is built and validated on the spot. An
 * AssetError raised on the way is caught and comes back as a null result with its text in error.
 */
#include "engine/anim/AnimAssetFiles.h"

#include <algorithm>
#include <filesystem>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Resources.h"

namespace engine::anim_files {

using nlohmann::json;
namespace fs = std::filesystem;

json Parse(const std::string& file) {
    return ReadJsonFile(file);
}

std::string PathOf(const std::string& file) {
    std::error_code ec;
    // Both paths are made canonical first, because lexically_relative only compares their text.
    // With the root /game/res, the file /game/res/anim/run.json becomes anim/run, and a file
    // outside the root gives an empty string.
    fs::path root = fs::weakly_canonical(Resources::Current().Root(), ec);
    fs::path full = fs::weakly_canonical(file, ec);
    fs::path rel = full.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return "";
    rel.replace_extension();
    return rel.generic_string();
}

// Removes the file name only where it starts the message: "run.json: bad key" becomes "bad key"
// for run.json, and other messages pass unchanged.
std::string StripFile(const std::string& message, const std::string& file) {
    const std::string prefix = file + ": ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

Object* Resolver::ResolveObject(const json&, std::string& error) {
    error = "an animation asset can only reference other assets, as \"@path\"";
    return nullptr;
}

std::shared_ptr<Asset> Resolver::ResolveAsset(const json& token, std::type_index type,
                                              std::string& error) {
    if (token.is_object() && type == std::type_index(typeid(AnimationClip))) {
        auto clip = std::make_shared<AnimationClip>();
        try {
            const json* name = token.contains("name") ? &token["name"] : nullptr;
            if (!name || !name->is_string() || name->get<std::string>().empty()) {
                error = "name: an inline clip needs a name";
                return nullptr;
            }
            clip->SetName(name->get<std::string>());
            JsonReader reader(token, file_, "", *this, {"name"});
            reader.ReadInto(*clip);
            clip->Validate(file_, "");
        } catch (const AssetError& e) {
            error = StripFile(e.what(), file_);
            return nullptr;
        }
        return clip;
    }
    // The type is tested first, since reading a non-text token as a string would throw. Requiring
    // two characters turns away a lone "@", which names no path.
    if (!token.is_string() || token.get<std::string>().size() < 2 ||
        token.get<std::string>()[0] != '@') {
        error = type == std::type_index(typeid(AnimationClip))
                    ? "expected a clip \"@path\" or an inline clip object"
                    : "expected an asset reference \"@path\"";
        return nullptr;
    }
    const std::string path = token.get<std::string>().substr(1);
    std::type_index asked = type;
    // Every kind of controller is cached once, under the common base.
    if (type == std::type_index(typeid(AnimatorController)) ||
        type == std::type_index(typeid(AnimatorOverrideController)))
        asked = typeid(RuntimeAnimatorController);
    std::shared_ptr<Asset> a;
    try {
        a = Resources::Current().LoadAsset(path, asked);
    } catch (const AssetError& e) {
        // An asset that fails to load is reported as broken with its own reason, while a null
        // result without an exception is reported below as missing.
        error = std::string("broken asset ") + token.dump() + " (" + e.what() + ")";
        return nullptr;
    }
    if (!a) error = "missing asset " + token.dump();
    return a;
}

}  // namespace engine::anim_files
