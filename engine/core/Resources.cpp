/*
 * Turns an asset path into a shared, cached object. LoadAsset looks in the cache; on a miss
 * LoadUncached tries the assets made in code, then the files of a registered loader, or for types
 * without one a .json file that becomes a template or a data asset. Loaders and builtins are
 * shared by the whole process and must be registered before their type is first loaded, while each
 * Resources has its own root and cache. Loading JSON can recurse, since references in a file load
 * through the same Resources.
 */
#include "engine/core/Resources.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/AssetReference.h"
#include "engine/core/JsonFields.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
struct LoaderEntry {
    std::vector<std::string> extensions;
    Resources::Loader load;
};
std::map<std::type_index, LoaderEntry>& Loaders() {
    static std::map<std::type_index, LoaderEntry> loaders;
    return loaders;
}
std::map<std::type_index, Resources::Builtin>& Builtins() {
    static std::map<std::type_index, Resources::Builtin> builtins;
    return builtins;
}

// Data assets name other assets only ("@path"); "#id" means nothing in them.
class AssetResolver : public RefResolver {
public:
    explicit AssetResolver(Resources& r) : resources_(r) {}
    Object* ResolveObject(const json& token, std::string& error) override {
        if (!ReferencedPath(token).empty()) {
            // The caller gets a bare pointer into the template, so pinned keeps the template alive
            // until LoadJsonAsset hands it on to the asset being read.
            auto t = LoadReferencedTemplate(resources_, token, error);
            if (t) pinned.push_back(t);
            return t ? t->Root() : nullptr;
        }
        error = "a data asset can only reference other assets, as \"@path\"";
        return nullptr;
    }
    std::shared_ptr<Asset> ResolveAsset(const json& token, std::type_index type,
                                        std::string& error) override {
        return LoadReferencedAsset(resources_, token, type, error);
    }
    std::vector<std::shared_ptr<Template>> pinned;

private:
    Resources& resources_;
};
}  // namespace

void Resources::RegisterLoader(std::type_index type, std::vector<std::string> extensions,
                               Loader loader) {
    Loaders()[type] = {std::move(extensions), std::move(loader)};
}

void Resources::RegisterBuiltin(std::type_index type, Builtin make) {
    Builtins()[type] = std::move(make);
}

Resources::Resources(std::string root) : root_(std::move(root)) {}
Resources::~Resources() {
    // Templates own detached objects whose fields may hold other cached assets: drop the
    // cache in one go, then let the last owners go.
    auto cache = std::move(cache_);
    // A moved-from map has unspecified contents, so it is emptied explicitly. Destructors run by
    // the next line then find an empty cache_ if they call back here.
    cache_.clear();
    cache.clear();
}

Resources& Resources::Current() {
    Runtime* rt = Runtime::Current();
    if (rt) return rt->GetResources();
    static Resources fallback("assets");
    return fallback;
}

std::string Resources::FileFor(const std::string& path, std::string_view extension) const {
    return root_ + "/" + path + std::string(extension);
}

namespace {
// Any failure while reading a file (a library's exception, an allocation refused) becomes one
// AssetError line naming the file.
template <class F>
std::shared_ptr<Asset> Guarded(const std::string& file, F&& read) {
    // An AssetError passes through unchanged, so a broken nested file is reported in its own
    // words, without the outer file's name put in front.
    try {
        return read();
    } catch (const AssetError&) {
        throw;
    } catch (const std::exception& e) {
        std::string what = e.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        throw AssetError(file + ": " + what);
    }
}

// An object with a type still counts as a scene node if it has one of the three other keys:
// {"type": "Box", "size": 2} is a data asset, but adding "children" makes it a template.
bool IsSceneNode(const json& j) {
    return j.is_object() && (!j.contains("type") || j.contains("components") ||
                             j.contains("children") || j.contains("template"));
}
}  // namespace

std::shared_ptr<Template> Resources::LoadTemplate(const std::string& path) {
    return std::dynamic_pointer_cast<Template>(LoadAsset(path, typeid(Template)));
}

std::shared_ptr<Asset> Resources::LoadAsset(const std::string& path, std::type_index type) {
    auto loader = Loaders().find(type);
    // Types with a loader get their own keys, so one path can be cached once per such type; all
    // other types share the "json|" entry of that path.
    const std::string key =
        (loader != Loaders().end() ? std::string(type.name()) + "|" : "json|") + path;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    std::shared_ptr<Asset> a = LoadUncached(path, type);
    // Misses are not cached, so a file that appears later is found by the next call. The map is
    // searched afresh here because nested loads may have added entries and rehashed it.
    if (a) {
        a->SetPath(path);
        cache_[key] = a;
    }
    return a;
}

std::shared_ptr<Asset> Resources::LoadUncached(const std::string& path, std::type_index type) {
    if (path.find("..") != std::string::npos) return nullptr;  // stay inside the resources root
    if (auto b = Builtins().find(type); b != Builtins().end())
        if (std::shared_ptr<Asset> made = b->second(path)) return made;
    if (auto loader = Loaders().find(type); loader != Loaders().end()) {
        // The first extension whose file exists decides, even if its load then fails. When none
        // exists the result is null, without falling back to the .json lookup below.
        for (const std::string& ext : loader->second.extensions) {
            std::string file = FileFor(path, ext);
            std::error_code ec;  // a name too long for the system is simply not there
            if (fs::is_regular_file(file, ec))
                return Guarded(file, [&] { return loader->second.load(file); });
        }
        return nullptr;
    }
    const std::string file = FileFor(path, ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    return Guarded(file, [&] { return LoadJsonAsset(path, file); });
}

std::shared_ptr<Asset> Resources::LoadJsonAsset(const std::string& path, const std::string& file) {
    json j = ReadJsonFile(file);
    if (IsSceneNode(j)) {
        // loading_ is the stack of templates being built. If A includes B and B includes A, it
        // holds A, B when A is requested again; A is not cached yet, so the request gets here and
        // throws instead of recursing without end.
        if (std::find(loading_.begin(), loading_.end(), path) != loading_.end())
            throw AssetError(file + ": template includes itself");
        loading_.push_back(path);
        try {
            auto t = Template::Build(j, file, *this);
            loading_.pop_back();
            return t;
        } catch (...) {
            // Popped on failure too, or a later retry of this path would be refused as including
            // itself.
            loading_.pop_back();
            throw;
        }
    }
    if (!j.is_object() || !j["type"].is_string()) throw AssetError(file + ": type: missing");
    const std::string typeName = j["type"].get<std::string>();
    const AssetType* at = TypeRegistry::FindAsset(typeName);
    if (!at) throw AssetError(file + ": type: unknown asset type '" + typeName + "'");
    std::shared_ptr<Asset> asset = at->create();
    asset->SetName(fs::path(path).filename().string());
    asset->SetPath(path);
    AssetResolver resolver(*this);
    JsonReader reader(j, file, typeName, resolver);
    reader.ReadInto(*asset);
    for (auto& t : resolver.pinned) asset->Pin(t);
    return asset;
}

// Touches only the "json|" key, so loads of a type with a registered loader do not see this asset.
void Resources::Put(const std::string& path, std::shared_ptr<Asset> asset) {
    if (!asset) {
        cache_.erase("json|" + path);
        return;
    }
    asset->SetPath(path);
    cache_["json|" + path] = std::move(asset);
}

bool Resources::Exists(const std::string& path, std::type_index type) const {
    if (path.find("..") != std::string::npos) return false;
    auto loader = Loaders().find(type);
    const std::string key =
        (loader != Loaders().end() ? std::string(type.name()) + "|" : "json|") + path;
    if (cache_.count(key)) return true;
    std::error_code ec;
    if (loader != Loaders().end()) {
        for (const std::string& ext : loader->second.extensions)
            if (fs::is_regular_file(FileFor(path, ext), ec)) return true;
        return false;
    }
    return fs::is_regular_file(FileFor(path, ".json"), ec);
}

std::vector<std::string> Resources::ListFolder(const std::string& folder) const {
    std::vector<std::string> out;
    const fs::path dir = fs::path(root_) / folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        std::string stem = e.path().stem().string();
        out.push_back(folder.empty() ? stem : folder + "/" + stem);
    }
    // unique drops only equal neighbours, so sorting must come first. Box.json and Box.png both
    // give the stem Box and end up as one entry.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int Resources::UnloadUnusedAssets() {
    int dropped = 0;
    // Dropping one template can release the last hold on another: repeat until stable.
    for (bool again = true; again;) {
        again = false;
        for (auto it = cache_.begin(); it != cache_.end();) {
            // A count of one means the cache is the last owner. If A holds B and B is visited
            // first, the first pass drops only A, the second drops B, and the third finds nothing
            // and ends the loop.
            if (it->second.use_count() == 1) {
                it = cache_.erase(it);
                ++dropped;
                again = true;
            } else {
                ++it;
            }
        }
    }
    return dropped;
}

}  // namespace engine
