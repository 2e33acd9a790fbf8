#pragma once

// Shared by the loaders of clips and controllers: reading a file, and resolving the asset
// references inside it, where a clip may also be written inline as an object.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"

namespace engine {

class AnimationClip;

namespace anim_files {

// Parses a JSON file; throws AssetError "file: malformed JSON: ..." on one line.
nlohmann::json Parse(const std::string& file);
// The resources path of a file under the current resources root ("Animations/Player"), or ""
// when the file lies elsewhere.
std::string PathOf(const std::string& file);
// "file: path: problem" -> "path: problem", to nest one reader's message in another's.
std::string StripFile(const std::string& message, const std::string& file);

// Assets as "@path" through Resources; clips also inline, as an object of clip fields with a
// "name".
class Resolver : public RefResolver {
public:
    explicit Resolver(std::string file) : file_(std::move(file)) {}
    Object* ResolveObject(const nlohmann::json& token, std::string& error) override;
    std::shared_ptr<Asset> ResolveAsset(const nlohmann::json& token, std::type_index type,
                                        std::string& error) override;

private:
    std::string file_;
};

}  // namespace anim_files
}  // namespace engine
