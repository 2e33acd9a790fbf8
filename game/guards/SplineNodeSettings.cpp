/*
 * Carries out the node events of a patrolling guard. Init binds the settings to a controller, a
 * mover and a node, then adds a listener to that node's slot; each notification makes the
 * controller run InvokeEvents, which awaits the events one after another. Timed events hold the
 * mover paused, while breakers answer through a callback whether the list goes on. Init must run
 * on a guard's own copy, because the bindings and the pass counter live in the object.
 */
#include "game/guards/SplineNodeSettings.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/SplineMoveController.h"

namespace game {

using engine::Quaternion;
using engine::Routine;
using engine::Vector3;
namespace math = engine::math;

namespace {

std::string GuardName(const SplineMoveController* controller) {
    return controller && controller->GetSceneObject() ? controller->GetSceneObject()->GetName()
                                                      : std::string();
}

// Routines call this again after a suspension instead of keeping the pointer, and get null once
// the controller reference is empty.
engine::Transform* GuardTransform(const engine::Ref<SplineMoveController>& controller) {
    return controller ? controller->GetTransform() : nullptr;
}

}  // namespace

// --- Events --------------------------------------------------------------------------------

void SplineNodeSettings::SplineEvent::Init(SplineMoveController* moveController_,
                                           engine::splineMove* sm_, int nodeIndex_) {
    moveController = moveController_;
    sm = sm_;
    nodeIndex = nodeIndex_;
}

std::unique_ptr<SplineNodeSettings::SplineEvent> SplineNodeSettings::SplineEvent::Create(
    EventKind kind) {
    switch (kind) {
        case EventKind::SplineEventWait:
            return std::make_unique<SplineEventWait>();
        case EventKind::SplineEventRotate:
            return std::make_unique<SplineEventRotate>();
        case EventKind::SplineEventRandomBreaker:
            return std::make_unique<SplineEventRandomBreaker>();
        case EventKind::SplineEventInterationBreaker:
            return std::make_unique<SplineEventInterationBreaker>();
    }
    // Reached only for a value outside the enumerators; EventSlot::Reflect checks for the null.
    return nullptr;
}

Routine SplineNodeSettings::SplineEventWait::Actions(std::function<void(bool)> /*IsContinue*/) {
    engine::Transform* guard = GuardTransform(moveController);
    if (sm) sm->Pause();
    const Quaternion held = guard ? guard->Rotation() : math::Identity();
    float timer = 0;
    // The pause and the facing are renewed every frame, so a Resume or a turn from elsewhere does
    // not end the hold early. With waitTime 3 and frames of 0.5 s the loop yields six times; with
    // 0 it yields not at all.
    while (timer < waitTime) {
        timer += engine::Time::DeltaTime();
        if (sm) sm->Pause();
        if (guard) guard->SetRotation(held);
        co_await engine::NextFrame();
        guard = GuardTransform(moveController);
    }
    if (sm) sm->Resume();
}

std::unique_ptr<SplineNodeSettings::SplineEvent> SplineNodeSettings::SplineEventWait::Clone()
    const {
    return std::make_unique<SplineEventWait>(*this);
}

void SplineNodeSettings::SplineEventWait::Reflect(engine::FieldVisitor& v) {
    v("waitTime", waitTime);
}

Routine SplineNodeSettings::SplineEventRotate::Actions(std::function<void(bool)> /*IsContinue*/) {
    engine::Transform* guard = GuardTransform(moveController);
    if (sm) sm->Pause();
    // Every step turns from this one starting direction, so frame-by-frame errors do not add up.
    const Vector3 startForward = guard ? guard->Forward() : math::Forward();
    float timer = 0;
    while (timer < waitTime) {
        if (sm) sm->Pause();
        timer += engine::Time::DeltaTime();
        Apply(timer / waitTime, startForward);
        co_await engine::NextFrame();
    }
    // The last step in the loop can fall short of or beyond 1, so the end pose is set explicitly.
    // This also makes a waitTime of 0 turn the guard at once, without the division above.
    Apply(1, startForward);
    if (sm) sm->Resume();
}

void SplineNodeSettings::SplineEventRotate::Apply(float t, const Vector3& startForward) {
    engine::Transform* guard = GuardTransform(moveController);
    if (!guard) return;
    // The curve gives a share of the full angle: a value of 0.5 with angle 90 yields a yaw of 45
    // degrees.
    const float yaw = curve.Evaluate(t) * angle;
    const Vector3 forward = math::AngleAxis(yaw, math::Up()) * startForward;
    guard->SetRotation(math::LookRotation(forward, math::Up()));
}

std::unique_ptr<SplineNodeSettings::SplineEvent> SplineNodeSettings::SplineEventRotate::Clone()
    const {
    // Needs its own override: the one inherited from SplineEventWait would copy only the wait part
    // and lose angle and curve.
    return std::make_unique<SplineEventRotate>(*this);
}

void SplineNodeSettings::SplineEventRotate::Reflect(engine::FieldVisitor& v) {
    SplineEventWait::Reflect(v);
    v("angle", angle);
    v("curve", curve);
}

Routine SplineNodeSettings::SplineEventRandomBreaker::Actions(
    std::function<void(bool)> IsContinue) {
    // With randomValue 0.5, a draw of 0.3 lets the list go on and a draw of 0.7 breaks it off.
    if (IsContinue) IsContinue(engine::Random::Value() < randomValue);
    co_return;
}

std::unique_ptr<SplineNodeSettings::SplineEvent>
SplineNodeSettings::SplineEventRandomBreaker::Clone() const {
    return std::make_unique<SplineEventRandomBreaker>(*this);
}

void SplineNodeSettings::SplineEventRandomBreaker::Reflect(engine::FieldVisitor& v) {
    v("randomValue", randomValue);
}

Routine SplineNodeSettings::SplineEventInterationBreaker::Actions(
    std::function<void(bool)> IsContinue) {
    if (IsContinue) {
        // Counting comes first, so with everyStep 2 and step 0 the first pass breaks off, the
        // second goes on, the third breaks off. The zero test must stay to the left of the
        // remainder, which is undefined for a divisor of 0.
        step += 1;
        // Every 0th pass never comes: the list is always broken off.
        IsContinue(everyStep != 0 && step % everyStep == 0);
    }
    co_return;
}

std::unique_ptr<SplineNodeSettings::SplineEvent>
SplineNodeSettings::SplineEventInterationBreaker::Clone() const {
    return std::make_unique<SplineEventInterationBreaker>(*this);
}

void SplineNodeSettings::SplineEventInterationBreaker::Reflect(engine::FieldVisitor& v) {
    v("everyStep", everyStep);
    // The counter is a data field as well, so a starting value shifts the rhythm: step 1 with
    // everyStep 2 lets the very first pass go on.
    v("step", step);
}

void SplineNodeSettings::EventSlot::Reflect(engine::FieldVisitor& v) {
    // An empty slot starts out as a wait event, which is what it becomes if the visitor leaves
    // kind unchanged. An existing event of the same kind is kept and only its fields are visited.
    EventKind kind = event_ ? event_->Kind() : EventKind::SplineEventWait;
    v("event", kind);
    if (!event_ || event_->Kind() != kind) event_ = SplineEvent::Create(kind);
    if (event_) event_->Reflect(v);
}

// --- Node settings -------------------------------------------------------------------------

void SplineNodeSettings::Init(SplineMoveController* controller_, engine::splineMove* sm_,
                              int nodeIndex_) {
    // Stored first, because AdaptRotation reads all three members.
    controller = controller_;
    sm = sm_;
    nodeIndex = nodeIndex_;

    Quaternion rotation = math::Identity();
    // Called for its side effect of turning the guard; the rotation it hands back is not read
    // here.
    AdaptRotation(rotation);

    for (auto& e : events)
        if (e) e->Init(controller_, sm_, nodeIndex_);

    if (!sm_) return;
    const int count = static_cast<int>(sm_->events.size());
    engine::Log::Info("Try to add listener sm.events count = " + std::to_string(count) +
                      " nodeIndex= " + std::to_string(nodeIndex_));
    // Valid indices run from 0 to count - 1, so the controller has to size the mover's list before
    // this call.
    if (nodeIndex_ < 0 || nodeIndex_ >= count) {
        engine::Log::Error("SplineMoveController on '" + GuardName(controller_) +
                           "': splineEvents: nodeIndex " + std::to_string(nodeIndex_) +
                           " is out of range (the path has " + std::to_string(count) + " nodes)");
        return;
    }
    // The copy lives as long as its controller, which owns the listener.
    sm_->events[static_cast<size_t>(nodeIndex_)].AddListener(engine::Delegate<void()>(
        [this] {
            SplineMoveController* c = controller.Get();
            // Notifications are ignored while the controller is disabled. Starting the routine on
            // the controller lets its StopAllRoutines cancel a list halfway through.
            if (!c || !c->IsActiveAndEnabled()) return;
            c->StartRoutine(InvokeEvents());
        },
        controller_));
}

void SplineNodeSettings::AdaptRotation(Quaternion& rotation) {
    engine::Transform* guard = GuardTransform(controller);
    if (guard) rotation = guard->Rotation();
    // From here on, each early return leaves the guard unturned and rotation at its present
    // facing.
    if (!sm || !sm->pathContainer || sm->loopType != engine::splineMove::LoopType::pingPong) return;
    const std::vector<Vector3> positions = sm->pathContainer->GetPathPoints();
    if (positions.empty()) return;
    const int last = static_cast<int>(positions.size()) - 1;
    if (nodeIndex != 0 && nodeIndex != last) return;
    // A single waypoint is both first and last, and the neighbour index computed below would lie
    // outside the list.
    if (last == 0) {
        engine::Log::Error("SplineMoveController on '" + GuardName(controller.Get()) +
                           "': splineEvents: node " + std::to_string(nodeIndex) +
                           " of a ping-pong path with one waypoint has no neighbour");
        return;
    }
    // The direction runs from the neighbour to the node. For points (0,0,0), (4,0,0), (4,0,3),
    // node 0 gives (-4,0,0) and node 2 gives (0,0,3), which is how the guard faces on reaching
    // each end.
    const int neighbour = nodeIndex == 0 ? 1 : last - 1;
    const Vector3 along = Vector2Extentions::ToZeroY(positions[static_cast<size_t>(nodeIndex)]) -
                          Vector2Extentions::ToZeroY(positions[static_cast<size_t>(neighbour)]);
    if (along == Vector3{0, 0, 0}) return;  // coincident waypoints give no direction
    rotation = math::LookRotation(along, math::Up());
    if (guard) guard->SetRotation(rotation);
}

Routine SplineNodeSettings::InvokeEvents() {
    for (size_t i = 0; i < events.size(); ++i) {
        // This raw pointer stays in use while the event is suspended, so entries must not be
        // removed or replaced during a run.
        SplineEvent* e = events[i].get();
        if (!e) continue;
        // The callback and the routine are named locals of this frame: temporaries inside a
        // co_await expression die before the awaited routine has finished with them.
        bool isContinue = true;
        std::function<void(bool)> onResult = [&isContinue](bool value) { isContinue = value; };
        Routine action = e->Actions(onResult);
        co_await action;
        // Tested only after the event has finished. The flag starts as true for each event, so
        // those that ignore the callback let the list go on.
        if (!isContinue) co_return;
    }
}

std::shared_ptr<SplineNodeSettings> SplineNodeSettings::Clone() const {
    auto copy = std::make_shared<SplineNodeSettings>();
    copy->SetName(GetName());
    copy->controller = controller;
    copy->sm = sm;
    copy->nodeIndex = nodeIndex;
    // Copying the vector clones each event through EventSlot, so a pass counter carries over its
    // current value and then advances separately in each copy.
    copy->events = events;
    return copy;
}

void SplineNodeSettings::Reflect(engine::FieldVisitor& v) {
    // Only the list is data; the controller, mover and node index are bound at run time by Init.
    v("events", events);
}

TIPTOE_ASSET(SplineNodeSettings);

}  // namespace game
