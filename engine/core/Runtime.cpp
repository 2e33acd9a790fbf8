/*
 * Drives one game instance frame by frame: Step advances the clocks, then runs subsystems,
 * component updates, routines and rendering in a fixed order. The shared current pointer names the
 * runtime that free functions such as Destroy act on, and constructing or stepping a runtime makes
 * it current. LoadScene only notes a path; the next Step makes the swap before anything else runs,
 * so objects are not replaced in the middle of their own updates.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"

namespace engine {

namespace {
Runtime* current = nullptr;
// A frame that took far too long (a breakpoint, a stall) must not run a burst of physics.
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

Runtime* Runtime::Current() {
    return current;
}

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)), previous_(current), random_(options_.seed) {
    current = this;
    resources_ = std::make_unique<Resources>(options_.assetsDir);
    scene_ = std::make_unique<Scene>(*this);
}

Runtime::~Runtime() {
    // Code run during teardown must find this runtime through Current(), even if another one is
    // current now. The scene goes first, while routines, resources and subsystems still exist for
    // its components to use. At the end the other runtime becomes current again, or previous_ if
    // this one was current.
    Runtime* outer = current;
    current = this;
    scene_.reset();
    routines_.Clear();
    resources_.reset();
    // Newest first: a later subsystem may lean on an earlier one.
    while (!subsystems_.empty()) subsystems_.pop_back();
    subsystemByType_.clear();
    slots_.clear();
    prefs_.reset();
    current = outer == this ? previous_ : outer;
}

Prefs& Runtime::GetPrefs() {
    if (!prefs_) prefs_ = std::make_unique<Prefs>(options_.dataDir);
    return *prefs_;
}

int Runtime::NextSlot() {
    static std::atomic<int> next{0};
    return next++;
}

Subsystem* Runtime::FindSubsystem(std::type_index type) const {
    auto it = subsystemByType_.find(type);
    return it == subsystemByType_.end() ? nullptr : it->second;
}

void Runtime::AddSubsystem(std::type_index type, std::unique_ptr<Subsystem> s) {
    subsystemByType_[type] = s.get();
    // upper_bound inserts after equal priorities, so those keep the order they were added in: a
    // new 10 joining 0, 10, 20 lands just before the 20.
    auto pos = std::upper_bound(subsystems_.begin(), subsystems_.end(), s->Priority(),
                                [](int p, const auto& other) { return p < other->Priority(); });
    subsystems_.insert(pos, std::move(s));
}

template <class Fn>
void Runtime::EachSubsystem(Fn&& fn) {
    // Subsystems may be created during a phase; those join from the next phase on.
    std::vector<Subsystem*> snapshot;
    snapshot.reserve(subsystems_.size());
    for (auto& s : subsystems_) snapshot.push_back(s.get());
    for (Subsystem* s : snapshot) fn(*s);
}

void Runtime::Step(float dt) {
    current = this;
    if (!pendingScene_.empty()) {
        // The request is cleared before loading, so a failed load is not retried every frame and a
        // LoadScene call made during the load is kept for the next Step.
        std::string path = std::move(pendingScene_);
        pendingScene_.clear();
        try {
            LoadSceneNow(path);
        } catch (const AssetError& e) {
            Log::Error(e.what());
        }
    }
    if (dt < 0) dt = 0;
    time_.unscaledDeltaTime = dt;
    // A paused game runs its frames (menus stay alive) with game time standing still.
    time_.deltaTime = pause_.IsPaused() ? 0 : dt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += dt;
    time_.frameCount++;
    routines_.frame_ = time_.frameCount;
    routines_.time_ = time_.time;
    routines_.unscaledTime_ = time_.unscaledTime;

    EachSubsystem([](Subsystem& s) { s.BeginFrame(); });
    scene_->RunStarts();

    fixedAccumulator_ += time_.deltaTime;
    const double fixed = time_.fixedDeltaTime;
    int steps = 0;
    // Game time is spent in whole fixed steps and the rest carries over: with a step of 0.02, a
    // frame of 0.05 runs two and keeps 0.01. The small tolerance stops rounding from delaying a
    // step that is due.
    while (fixedAccumulator_ + 1e-7 >= fixed && steps < kMaxFixedStepsPerFrame) {
        EachSubsystem([&](Subsystem& s) { s.FixedStep(time_.fixedDeltaTime); });
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    // After a one second frame at 0.02, eight steps use 0.16 and the remaining 0.84 is cut to
    // 0.02, so the backlog does not spread over later frames.
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, fixed);
    EachSubsystem([](Subsystem& s) { s.AfterFixedSteps(); });

    scene_->RunUpdates();
    routines_.ResumeFrameWaits(time_.frameCount, time_.time, time_.unscaledTime);
    EachSubsystem([&](Subsystem& s) { s.Animate(time_.deltaTime); });
    scene_->RunLateUpdates();
    scene_->FlushDestroyed();
    EachSubsystem([](Subsystem& s) { s.Render(); });
    routines_.ResumeEndOfFrame();
    // Settings the file refused (a lock, a full disk) are retried here, never waited for.
    if (prefs_) prefs_->Update();
}

void Runtime::LoadScene(std::string path) {
    pendingScene_ = std::move(path);
}

void Runtime::LoadSceneNow(const std::string& path) {
    // Loading and the null check come before anything is unloaded, so a missing or broken scene
    // file leaves the running scene as it was.
    std::shared_ptr<Template> scene = resources_->LoadTemplate(path);
    if (!scene) throw AssetError(resources_->FileFor(path, ".json") + ": scene not found");
    EachSubsystem([](Subsystem& s) { s.OnSceneUnloading(); });
    scene_->UnloadNonPersistent();
    scene_->SetName(path);
    std::unique_ptr<SceneObject> copy = CloneDetached(*scene->Root());
    std::vector<std::unique_ptr<SceneObject>> roots;
    // The cached template stays untouched, as only its copy is taken apart. Each DetachChild
    // shortens the list, so taking the front ends the loop and keeps the order of the roots.
    while (!copy->Children().empty()) {
        SceneObject* child = copy->Children().front().get();
        roots.push_back(copy->DetachChild(child));
    }
    scene_->AdoptRoots(std::move(roots));
    sceneLoaded_.Invoke(path);
}

int Runtime::OnSceneLoaded(std::function<void(const std::string&)> fn) {
    return sceneLoaded_.Add(std::move(fn));
}

void Runtime::RemoveSceneLoaded(int token) {
    sceneLoaded_.Remove(token);
}

void Runtime::SetFocus(bool hasFocus) {
    hasFocus_ = hasFocus;
    scene_->Broadcast([&](Component& c) { c.OnApplicationFocus(hasFocus); });
    pause_.SetApplicationFocus(hasFocus);
}

void Runtime::SetPaused(bool paused) {
    scene_->Broadcast([&](Component& c) { c.OnApplicationPause(paused); });
    pause_.SetApplicationBackground(paused);
}

void Runtime::Quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    scene_->Broadcast([](Component& c) { c.OnApplicationQuit(); });
}

void Destroy(Object* object) {
    if (Runtime* rt = Runtime::Current()) rt->GetScene().Destroy(object);
}

void DestroyImmediate(Object* object) {
    if (Runtime* rt = Runtime::Current()) rt->GetScene().DestroyImmediate(object);
}

void DontDestroyOnLoad(SceneObject* object) {
    if (Runtime* rt = Runtime::Current()) rt->GetScene().DontDestroyOnLoad(object);
}

}  // namespace engine
