#pragma once

// Tweens: short procedural motions run by the engine on scaled game time, once per frame in
// the animation phase (after routines, before LateUpdate).
//
// A position shake moves a transform's local position around where it was and puts it back
// exactly there when it completes or is killed. Several shakes may run on one transform at
// once: their offsets add up around one rest position per transform, and the last one to end
// restores it. Motion that others give the transform meanwhile (a rig that follows the player)
// is kept: it moves the rest position.
//
//   auto shake = Tween::ShakePosition(transform, 1, {1, 0, 1}, 10, 90, false, true);
//   shake->OnStart([] { ... }).OnComplete([] { ... });   // start: on the first tween frame

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"

namespace engine {

class Transform;
class TweenSystem;

class Tween {
public:
    // Shakes the local position for `duration` seconds: `vibrato` oscillations whose directions
    // vary by up to `randomness` degrees, each axis scaled by `strength` (an axis of strength
    // 0 never moves); `snapping` rounds the shaken axes to whole units; `fadeOut` lets the
    // oscillation die away towards the end. Returns none when there is no transform.
    static std::shared_ptr<Tween> ShakePosition(Transform* target, float duration, Vector3 strength,
                                                int vibrato = 10, float randomness = 90,
                                                bool snapping = false, bool fadeOut = true);
    // Kills every tween on the transform; returns how many.
    static int Kill(Transform* target, bool complete = false);

    Tween& OnStart(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    // Ends it now: the object goes back to its rest position; with `complete` the completion
    // callback runs too. Nothing happens to a tween that has already ended.
    void Kill(bool complete = false);

    bool IsActive() const { return active_; }
    bool IsComplete() const { return complete_; }
    Transform* Target() const { return target_.Get(); }
    float Elapsed() const { return elapsed_; }
    float Duration() const { return duration_; }
    // The current offset from the rest position.
    Vector3 Offset() const { return offset_; }

private:
    friend class TweenSystem;
    Vector3 OffsetAt(float time) const;
    // Advances by dt; returns false once it has ended.
    bool Update(float dt);
    void Finish(bool runComplete);

    TweenSystem* system_ = nullptr;
    Ref<Transform> target_;
    float duration_ = 0;
    float elapsed_ = 0;
    Vector3 strength_{0};
    bool snapping_ = false;
    std::vector<Vector3> keys_;  // offsets at equal time steps, zero first and last
    Vector3 offset_{0};
    std::function<void()> onStart_, onComplete_;
    bool started_ = false;
    bool active_ = true;
    bool complete_ = false;
};

// Runs the tweens of one runtime.
class TweenSystem : public Subsystem {
public:
    explicit TweenSystem(Runtime& runtime) : Subsystem(runtime) {}
    ~TweenSystem() override;

    void Animate(float dt) override;
    void OnSceneUnloading() override;
    int ActiveCount() const;
    void KillAll();

private:
    friend class Tween;
    struct Rest {
        Ref<Transform> target;
        Vector3 rest{0};     // local position without any shake
        Vector3 written{0};  // what the shakes last wrote
        int users = 0;
    };
    void Add(std::shared_ptr<Tween> tween);
    Rest* RestOf(Transform* t);
    // Writes rest + the offsets of every tween on the transform.
    void Apply(Transform* t);
    void Release(Tween& tween);

    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<Rest> rests_;
};

}  // namespace engine
