/*
 * Feeds raw bytes to the engine's loaders and turns what happens into an Outcome. Most feeds write
 * the bytes under Root(), where the runtime looks for assets, and run the load inside Try, which
 * catches an AssetError, picks up logged errors and deletes the input. FeedNavMesh loads from
 * memory, and FeedPrefs opens a settings folder of its own without Try. Resources, the runtime and
 * its navigation world are shared by successive inputs, so a runtime over Root() must be live
 * before feeding anything but prefs.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/RuntimeAnimatorController.h"
#include "engine/bt/ExternalBehaviorTree.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/input/InputTimeline.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavMeshWorld.h"
#include "game/level/Level.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {
// The root folder, removed when the program ends.
struct RootFolder {
    std::string path;
    RootFolder() {
        // The process id keeps fuzzers running side by side out of each other's folders. A folder
        // left by an earlier process with the same id is cleared first.
        const fs::path dir =
            fs::temp_directory_path() / ("tiptoe-fuzz-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Fuzz");
        // Only the top-level folders are linked. Removing the root later deletes the links and
        // leaves the source assets alone, because remove_all doesn't follow symbolic links.
        for (const auto& e : fs::directory_iterator(TIPTOE_SOURCE_DIR "/assets"))
            if (e.is_directory()) fs::create_directory_symlink(e.path(), dir / e.path().filename());
        path = dir.string();
    }
    ~RootFolder() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
}  // namespace

const std::string& Root() {
    static const RootFolder root;
    return root.path;
}

void StartRuntime() {
    static std::unique_ptr<engine::Runtime> runtime;
    if (runtime) return;
    // Silenced before the runtime is built, so that its start-up messages stay off the console
    // too.
    engine::Log::SetConsole(false);
    runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{.assetsDir = Root()});
}

namespace {
// Takes an asset path without its extension and returns the full file name. The temporary stream
// closes at the end of the statement, so the bytes are flushed before a loader opens the file.
std::string Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const std::string file = Root() + "/" + path + ".json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

// Each input gets a path of its own ("Fuzz/Tree-17"), so that the cache never answers for an
// earlier one while the game's own assets stay cached between inputs.
std::string FreshPath(const std::string& stem) {
    static unsigned count = 0;
    return "Fuzz/" + stem + "-" + std::to_string(++count);
}

// Runs a load; an AssetError is an expected outcome, anything else escapes to the caller.
template <class F>
Outcome Try(const std::string& file, F&& load) {
    Outcome o;
    engine::LogCapture log;
    try {
        o.loaded = load();
    } catch (const engine::AssetError& e) {
        o.error = e.what();
    }
    // Every input has a new path, so cached assets would pile up without this sweep. Try is a
    // template, so each calling lambda has its own counter: the two loads in FeedAnimator each
    // count to 256 separately.
    static unsigned loads = 0;
    if (++loads % 256 == 0) engine::Resources::Current().UnloadUnusedAssets();
    // A thrown error takes precedence; the first logged one stands in only when a load fails
    // without throwing.
    if (!o.loaded && o.error.empty() && !log.Errors().empty()) o.error = log.Errors().front();
    std::error_code ec;
    // An empty name means that there is no file, or that the caller still needs it.
    if (!file.empty()) fs::remove(file, ec);
    return o;
}
}  // namespace

Outcome FeedTemplate(const std::uint8_t* data, std::size_t size) {
    const std::string path = FreshPath("Input");
    const std::string file = Write(path, data, size);
    return Try(file, [&] {
        auto t = engine::Resources::Current().LoadTemplate(path);
        if (!t) return false;
        // A level's navigation is read when it loads, so a level's bytes go there too.
        if (auto* level = t->Root()->GetComponent<game::Level>())
            return engine::Runtime::Current()->Get<engine::NavMeshWorld>().LoadFromBase64(
                level->bytes, "Fuzz");
        return true;
    });
}

Outcome FeedNavMesh(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> body(data, data + size);
    return Try("", [&] {
        auto& nav = engine::Runtime::Current()->Get<engine::NavMeshWorld>();
        if (!nav.LoadFromBytes(engine::NavMeshData::Seal(body), "Fuzz")) return false;
        if (const engine::NavMeshData* d = nav.Data()) {
            const engine::Vector3 corner = d->origin;
            // The corner diagonally opposite the origin: with tiles 10 units wide and tilesX at 4,
            // it lies 40 units along x. The path between the two therefore spans the whole grid.
            const engine::Vector3 far = corner + engine::Vector3(d->TileWorldSize() * d->tilesX, 0,
                                                                 d->TileWorldSize() * d->tilesZ);
            nav.FinishTileUpdates();
            nav.FindPath(corner, far);
        }
        nav.Unload();
        return true;
    });
}

Outcome FeedInputTimeline(const std::uint8_t* data, std::size_t size) {
    // One fixed name is enough here, since the file is truncated for each input and read directly,
    // not through the resource cache.
    const std::string file = Write("Fuzz/Timeline", data, size);
    return Try("", [&] {
        // Only an exception marks a failure; a load that returns counts as loaded.
        engine::InputTimeline::Load(file);
        return true;
    });
}

Outcome FeedBehaviorTree(const std::uint8_t* data, std::size_t size) {
    const std::string path = FreshPath("Tree");
    const std::string file = Write(path, data, size);
    return Try(file, [&] {
        return engine::Resources::Current().LoadAsset(path, typeid(engine::ExternalBehaviorTree)) !=
               nullptr;
    });
}

Outcome FeedAnimator(const std::uint8_t* data, std::size_t size) {
    const std::string path = FreshPath("Animator");
    const std::string file = Write(path, data, size);
    // The same bytes are tried as both asset types. This first Try gets no file name, so the file
    // survives for the second, which deletes it. If both fail, the clip's error is returned.
    Outcome controller = Try("", [&] {
        return engine::Resources::Current().LoadAsset(
                   path, typeid(engine::RuntimeAnimatorController)) != nullptr;
    });
    Outcome clip = Try(file, [&] {
        return engine::Resources::Current().LoadAsset(path, typeid(engine::AnimationClip)) !=
               nullptr;
    });
    return controller.loaded ? controller : clip;
}

Outcome FeedPrefs(const std::uint8_t* data, std::size_t size) {
    // In memory where the machine has a RAM disk: a settings file is synced as it is written.
    static const fs::path dir =
        fs::is_directory("/dev/shm")
            ? fs::path("/dev/shm") / ("tiptoe-fuzz-prefs-" + std::to_string(getpid()))
            : fs::path(Root()) / "Fuzz" / "Data";
    // Emptied each time, so that nothing an earlier input left beside the database is picked up
    // with this one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream((dir / "prefs.sqlite").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Outcome o;
    engine::LogCapture log;
    {
        // The inner scope closes the settings before their folder is removed.
        engine::Prefs prefs(dir.string());
        const int level = prefs.GetInt("LevelIndex", 1);
        prefs.GetFloat("Volume", 1);
        prefs.GetString("Merch0");
        // Writes back a value derived from the input: 5 becomes 6, while 1000000 and above stay as
        // they are, so the addition can't overflow.
        prefs.SetInt("LevelIndex", level + (level < 1000000 ? 1 : 0));
        prefs.SetString("Merch0", "a,b");
        prefs.DeleteKey("Coins");
        o.loaded = prefs.CurrentMode() == engine::Prefs::Mode::File;
    }
    fs::remove_all(dir);
    if (!log.Errors().empty()) o.error = log.Errors().front();
    return o;
}

}  // namespace fuzz
