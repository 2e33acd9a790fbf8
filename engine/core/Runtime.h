#pragma once

// The runtime owns one scene and the subsystems, and runs frames. One Runtime::Step(dt):
//   1. pending scene load, then input (Subsystem::BeginFrame)
//   2. Start of every enabled, active component not yet started
//   3. physics: fixed steps of 0.02 s of scaled time, accumulated (trigger/collision hooks)
//   4. Update
//   5. routines waiting for time, the next frame or a condition
//   6. animators (Subsystem::Animate; animation events fire here)
//   7. LateUpdate
//   8. destruction of what was destroyed this frame (OnDisable, OnDestroy, refs go null)
//   9. render (Subsystem::Render)
//  10. routines waiting for the end of the frame
//  11. a retry of settings changes the file has not taken yet (Prefs::Update)
// Several runtimes may exist one after another (tests); the newest is Runtime::Current().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GamePause.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"
#include "engine/core/TokenListeners.h"

namespace engine {

class Resources;
class Prefs;

struct RuntimeOptions {
    std::string assetsDir = "assets";
    // Folder of the settings database prefs.sqlite; empty keeps settings in memory only.
    std::string dataDir;
    std::uint32_t seed = 1;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();

    void Step(float dt);

    Scene& GetScene() { return *scene_; }
    TimeState& GetTime() { return time_; }
    Random& GetRandom() { return random_; }
    RoutineScheduler& Routines() { return routines_; }
    Resources& GetResources() { return *resources_; }
    Prefs& GetPrefs();
    const RuntimeOptions& Options() const { return options_; }

    // The subsystem of class S, made on first use with S(Runtime&).
    template <class S>
    S& Get();
    template <class S>
    S* Find() const;

    // Loads a scene asset (e.g. "Scenes/Main") at the start of the next frame.
    void LoadScene(std::string path);
    // Loads it now; throws AssetError when the asset is broken or missing.
    void LoadSceneNow(const std::string& path);
    // Called after every scene load with the scene's path.
    int OnSceneLoaded(std::function<void(const std::string&)> fn);
    void RemoveSceneLoaded(int token);

    // Application notifications, forwarded to every awake component. Losing focus or going
    // to the background also pauses game time (GetPause()) until the application returns.
    void SetFocus(bool hasFocus);
    void SetPaused(bool paused);
    GamePause& GetPause() { return pause_; }
    void Quit();
    bool QuitRequested() const { return quitRequested_; }
    bool HasFocus() const { return hasFocus_; }

private:
    Subsystem* FindSubsystem(std::type_index type) const;
    void AddSubsystem(std::type_index type, std::unique_ptr<Subsystem> s);
    // A number of its own for each subsystem class, the first time one is asked for: Get and
    // Find index slots_ with it instead of hashing the type's name (rays and the interface
    // ask for their subsystem thousands of times a frame).
    static int NextSlot();
    template <class S>
    static int SlotOf() {
        static const int slot = NextSlot();
        return slot;
    }
    template <class S>
    Subsystem* Slotted() const;
    template <class Fn>
    void EachSubsystem(Fn&& fn);

    RuntimeOptions options_;
    Runtime* previous_ = nullptr;
    TimeState time_;
    GamePause pause_;
    Random random_;
    RoutineScheduler routines_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Scene> scene_;
    std::unordered_map<std::type_index, Subsystem*> subsystemByType_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;  // sorted by priority, then creation
    mutable std::vector<Subsystem*> slots_;               // by SlotOf, filled on first lookup
    double fixedAccumulator_ = 0;
    std::string pendingScene_;
    TokenListeners<const std::string&> sceneLoaded_;
    bool quitRequested_ = false;
    bool hasFocus_ = true;
};

template <class S>
Subsystem* Runtime::Slotted() const {
    const auto slot = static_cast<size_t>(SlotOf<S>());
    if (slot < slots_.size() && slots_[slot]) return slots_[slot];
    Subsystem* s = FindSubsystem(typeid(S));
    if (s) {
        if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
        slots_[slot] = s;
    }
    return s;
}

template <class S>
S& Runtime::Get() {
    if (Subsystem* s = Slotted<S>()) return static_cast<S&>(*s);
    auto made = std::make_unique<S>(*this);
    S& ref = *made;
    AddSubsystem(typeid(S), std::move(made));
    return ref;
}

template <class S>
S* Runtime::Find() const {
    return static_cast<S*>(Slotted<S>());
}

// Shorthands on the current runtime's scene.
void Destroy(Object* object);
void DestroyImmediate(Object* object);
void DontDestroyOnLoad(SceneObject* object);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    Runtime* rt = Runtime::Current();
    return rt ? rt->GetScene().FindObjectOfType<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    Runtime* rt = Runtime::Current();
    return rt ? rt->GetScene().FindObjectsOfType<T>(includeInactive) : std::vector<T*>{};
}
template <class T, class Fn>
void ForEachObjectOfType(Fn&& fn, bool includeInactive = false) {
    if (Runtime* rt = Runtime::Current())
        rt->GetScene().ForEachObjectOfType<T>(std::forward<Fn>(fn), includeInactive);
}

}  // namespace engine
