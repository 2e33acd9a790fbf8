#pragma once

// Loading of assets from the resources root by path without extension: Load<T>("Types/Box")
// reads assets/Types/Box.json once and caches it. A missing path gives none (not an error); a
// broken file logs one error line naming the file and field and gives none as well (LoadOrThrow
// throws the AssetError instead). Component classes and SceneObject load templates: the result
// is the template's root object (or its component of that class), a copy that never runs; pass
// it to Instantiate for a live one.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace engine {

class Template;

class Resources {
public:
    // A loader reads one file into an asset of class `type`; Resources tries the extensions in
    // order. Data assets (.json with a "type") and templates are built in.
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& file)>;
    static void RegisterLoader(std::type_index type, std::vector<std::string> extensions,
                               Loader loader);
    // Assets of class `type` made in code rather than read from a file (the primitive meshes):
    // `make` gets the path and returns the asset, or none when it has no asset of that path.
    using Builtin = std::function<std::shared_ptr<Asset>(const std::string& path)>;
    static void RegisterBuiltin(std::type_index type, Builtin make);

    explicit Resources(std::string root);
    ~Resources();
    const std::string& Root() const { return root_; }

    template <class T>
    static auto Load(const std::string& path);
    template <class T>
    static auto LoadOrThrow(const std::string& path);
    // Every asset directly in the folder, of class T, sorted by file name.
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAll(const std::string& folder);

    std::shared_ptr<Asset> LoadAsset(const std::string& path, std::type_index type);
    std::shared_ptr<Template> LoadTemplate(const std::string& path);
    std::vector<std::string> ListFolder(const std::string& folder) const;
    // Serves `asset` for a JSON path (a data asset or template) in place of its file, until
    // replaced or unloaded: a tool's unsaved copy of a level, for instance. None removes it.
    void Put(const std::string& path, std::shared_ptr<Asset> asset);
    // Whether a file for the path exists (built-in assets aside), without loading it: a broken
    // file exists, a missing one does not; an asset served by Put exists as well.
    bool Exists(const std::string& path, std::type_index type) const;
    // Drops cached assets that nothing else holds.
    int UnloadUnusedAssets();
    std::string FileFor(const std::string& path, std::string_view extension) const;
    static Resources& Current();

private:
    std::shared_ptr<Asset> LoadUncached(const std::string& path, std::type_index type);
    std::shared_ptr<Asset> LoadJsonAsset(const std::string& path, const std::string& file);
    std::string root_;
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache_;
    std::vector<std::string> loading_;  // templates being built, to refuse cycles
    friend class Template;
};

}  // namespace engine

#include "engine/core/Template.h"

namespace engine {

template <class T>
auto Resources::LoadOrThrow(const std::string& path) {
    if constexpr (std::is_base_of_v<Component, T> || std::is_same_v<T, SceneObject>) {
        std::shared_ptr<Template> t = Current().LoadTemplate(path);
        T* result = nullptr;
        if (t) {
            if constexpr (std::is_same_v<T, SceneObject>)
                result = t->Root();
            else
                result = t->Root()->template GetComponent<T>();
        }
        return result;
    } else {
        return std::dynamic_pointer_cast<T>(Current().LoadAsset(path, typeid(T)));
    }
}

template <class T>
auto Resources::Load(const std::string& path) {
    try {
        return LoadOrThrow<T>(path);
    } catch (const AssetError& e) {
        Log::Error(e.what());
        return decltype(LoadOrThrow<T>(path)){};
    }
}

template <class T>
std::vector<std::shared_ptr<T>> Resources::LoadAll(const std::string& folder) {
    std::vector<std::shared_ptr<T>> out;
    for (const std::string& path : Current().ListFolder(folder))
        if (auto a = Load<T>(path)) out.push_back(std::move(a));
    return out;
}

}  // namespace engine
