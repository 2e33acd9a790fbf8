/*
 * Runs position shakes and lets several share one transform. ShakePosition precomputes a random
 * list of offsets and hands the tween to the system; Animate then advances the tweens along their
 * lists, and Apply writes the rest position plus the sum of the offsets on that transform. Tweens
 * on one transform share a Rest entry that counts its users, and Release restores the object when
 * the last of them ends. Add and Release must stay paired, once per tween, for that count to hold.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Keeps only the axes that may move, as a unit vector (zero when none is left).
Vector3 OnAxes(Vector3 v, const Vector3& strength) {
    for (int i = 0; i < 3; ++i)
        if (strength[i] == 0) v[i] = 0;
    return math::Normalized(v);
}

// Draws points in a cube until one falls inside the unit ball, because normalising cube points
// directly would favour the corners. The lower bound keeps the division away from zero.
Vector3 RandomUnit(Random& random) {
    for (;;) {
        Vector3 v{random.RangeFloat(-1, 1), random.RangeFloat(-1, 1), random.RangeFloat(-1, 1)};
        const float m = math::SqrMagnitude(v);
        if (m > 1e-4f && m <= 1) return v / std::sqrt(m);
    }
}
}  // namespace

std::shared_ptr<Tween> Tween::ShakePosition(Transform* target, float duration, Vector3 strength,
                                            int vibrato, float randomness, bool snapping,
                                            bool fadeOut) {
    Runtime* rt = Runtime::Current();
    if (!target || !rt) return nullptr;
    auto tween = std::make_shared<Tween>();
    tween->target_ = target;
    // A negative duration becomes 0, and such a tween completes in its first Update without
    // showing an offset.
    tween->duration_ = std::max(duration, 0.f);
    tween->strength_ = strength;
    tween->snapping_ = snapping;

    // The path: zero, then one extreme per oscillation, each roughly opposite the one before
    // (turned by up to `randomness` degrees), then zero again.
    Random& random = rt->GetRandom();
    // At least one oscillation, so keys_ holds three or more entries.
    const int n = std::max(vibrato, 1);
    randomness = math::Clamp(randomness, 0.f, 180.f);
    tween->keys_.push_back(Vector3(0));
    Vector3 dir = OnAxes(RandomUnit(random), strength);
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            Vector3 turned = -dir;
            // The cross product gives a random axis at right angles to the direction, so a turn
            // about it changes the heading by the full angle. Parallel vectors give no axis, and
            // the turn is skipped.
            const Vector3 axis = math::Normalized(glm::cross(turned, RandomUnit(random)));
            if (math::SqrMagnitude(axis) > 0)
                turned = math::AngleAxis(random.RangeFloat(-randomness, randomness), axis) * turned;
            const Vector3 next = OnAxes(turned, strength);
            // Removing the locked axes may leave nothing of the turned direction; the plain
            // opposite is used then.
            dir = math::SqrMagnitude(next) > 0 ? next : -dir;
        }
        // With n = 4 the extremes are scaled by 1, 0.75, 0.5 and 0.25 before the closing zero.
        const float fade = fadeOut ? static_cast<float>(n - i) / static_cast<float>(n) : 1.f;
        tween->keys_.push_back(dir * strength * fade);
    }
    tween->keys_.push_back(Vector3(0));
    rt->Get<TweenSystem>().Add(tween);
    return tween;
}

int Tween::Kill(Transform* target, bool complete) {
    Runtime* rt = Runtime::Current();
    TweenSystem* system = rt ? rt->Find<TweenSystem>() : nullptr;
    if (!system || !target) return 0;
    // Collected first and killed afterwards, because completion callbacks may add tweens and
    // change the list during the walk.
    std::vector<std::shared_ptr<Tween>> hit;
    for (const auto& t : system->tweens_)
        if (t->active_ && t->target_.Get() == target) hit.push_back(t);
    for (const auto& t : hit) t->Kill(complete);
    return static_cast<int>(hit.size());
}

Tween& Tween::OnStart(std::function<void()> callback) {
    onStart_ = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    onComplete_ = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    Finish(complete);
}

// Six keys over 1 second give f = 2.5 at time 0.5, so the result is halfway between keys 2 and 3.
// Limiting k to size - 2 keeps keys_[k + 1] in range when the time reaches the duration.
Vector3 Tween::OffsetAt(float time) const {
    if (duration_ <= 0 || keys_.size() < 2) return Vector3(0);
    const float f = math::Clamp01(time / duration_) * static_cast<float>(keys_.size() - 1);
    const size_t k = std::min(static_cast<size_t>(f), keys_.size() - 2);
    const float u = f - static_cast<float>(k);
    return keys_[k] + (keys_[k + 1] - keys_[k]) * u;
}

bool Tween::Update(float dt) {
    if (!active_) return false;
    if (!target_) {  // the object is gone: end quietly
        active_ = false;
        if (system_) system_->Release(*this);
        return false;
    }
    if (!started_) {
        started_ = true;
        if (onStart_) onStart_();
        // onStart_ may have killed this tween; going on would advance it after its release.
        if (!active_) return false;
    }
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        Finish(true);
        return false;
    }
    offset_ = OffsetAt(elapsed_);
    if (system_) system_->Apply(target_.Get());
    return true;
}

// active_ is cleared before Release, so Apply no longer counts this tween. Release comes before
// onComplete_, so a shake started there finds this tween's offset already gone.
void Tween::Finish(bool runComplete) {
    active_ = false;
    offset_ = Vector3(0);
    if (system_) system_->Release(*this);
    if (runComplete) {
        complete_ = true;
        if (onComplete_) onComplete_();
    }
}

// --- TweenSystem ---------------------------------------------------------------------------

TweenSystem::~TweenSystem() = default;

void TweenSystem::Add(std::shared_ptr<Tween> tween) {
    tween->system_ = this;
    Transform* t = tween->target_.Get();
    Rest* rest = RestOf(t);
    // The first shake records where the object is now. Later ones share that entry, as the object
    // may be displaced at that moment.
    if (!rest) {
        rests_.push_back({t, t->LocalPosition(), t->LocalPosition(), 0});
        rest = &rests_.back();
    }
    ++rest->users;
    tweens_.push_back(std::move(tween));
}

// The returned pointer is good only until rests_ grows or shrinks.
TweenSystem::Rest* TweenSystem::RestOf(Transform* t) {
    for (Rest& r : rests_)
        if (r.target.Get() == t) return &r;
    return nullptr;
}

void TweenSystem::Apply(Transform* t) {
    Rest* rest = RestOf(t);
    if (!rest) return;
    // Whatever moved the object since the shakes last wrote moves its rest position too.
    const Vector3 now = t->LocalPosition();
    // If the shakes last wrote 0.3 around a rest of 0 and the object is now at 1.3, the rest
    // becomes 1.
    if (now != rest->written) rest->rest += now - rest->written;
    Vector3 offset(0);
    Vector3 shaken(0);
    for (const auto& tw : tweens_)
        if (tw->active_ && tw->target_.Get() == t) {
            offset += tw->offset_;
            // Absolute values, so strengths of 1 and -1 do not cancel and make a shaken axis look
            // still.
            shaken += glm::abs(tw->strength_);
        }
    Vector3 p = rest->rest;
    for (int i = 0; i < 3; ++i) {
        if (shaken[i] == 0) continue;  // an axis nobody shakes keeps its exact value
        p[i] += offset[i];
        bool snap = false;
        for (const auto& tw : tweens_)
            if (tw->active_ && tw->target_.Get() == t && tw->snapping_ && tw->strength_[i] != 0)
                snap = true;
        // Rest and offset are rounded together, and one snapping tween is enough to round the axis
        // for all.
        if (snap) p[i] = std::round(p[i]);
    }
    t->SetLocalPosition(p);
    rest->written = p;
}

void TweenSystem::Release(Tween& tween) {
    Transform* t = tween.target_.Get();
    for (auto it = rests_.begin(); it != rests_.end(); ++it) {
        if (it->target.Get() != t) continue;
        if (--it->users > 0) {
            // Others still shake the object, so it is rewritten without the released tween's
            // offset.
            if (t) Apply(t);
            return;
        }
        if (t) {
            const Vector3 now = t->LocalPosition();
            Vector3 rest = it->rest;
            // Same correction as in Apply: motion added since the last write must survive the
            // restore.
            if (now != it->written) rest += now - it->written;
            t->SetLocalPosition(rest);
        }
        rests_.erase(it);
        return;
    }
}

void TweenSystem::Animate(float dt) {
    // Tweens made by callbacks during this pass run from the next frame.
    std::vector<std::shared_ptr<Tween>> snapshot = tweens_;
    for (const auto& t : snapshot) t->Update(dt);
    // Ended tweens are only flagged during the pass and leave the list here.
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->active_; });
    // Entries whose object is gone are dropped whatever their user count.
    std::erase_if(rests_, [](const Rest& r) { return !r.target; });
}

void TweenSystem::OnSceneUnloading() {
    KillAll();
}

void TweenSystem::KillAll() {
    std::vector<std::shared_ptr<Tween>> snapshot = tweens_;
    // Restores positions without running completion callbacks, so none can add a tween just before
    // the lists are cleared.
    for (const auto& t : snapshot) t->Kill(false);
    tweens_.clear();
    rests_.clear();
}

// Goes by the flag, since a killed tween stays listed until the next Animate.
int TweenSystem::ActiveCount() const {
    return static_cast<int>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->active_; }));
}

}  // namespace engine
