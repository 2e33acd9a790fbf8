#pragma once

// What a patrolling guard does at one node of its path: a list of node events run in order
// (wait, turn, or break off the rest of the list by chance or by count). The asset is shared
// by the levels; every guard works on its own copy (Clone), so counters stay per guard.
//
// Events are written inline, each naming its kind under "event":
//   { "type": "SplineNodeSettings", "events": [
//       { "event": "SplineEventRandomBreaker", "randomValue": 0.5 },
//       { "event": "SplineEventRotate", "waitTime": 1, "angle": 90,
//         "curve": { "keys": [[0, 0], [1, 1]] } } ] }

namespace engine {
class splineMove;
}

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/core/AnimationCurve.h"

namespace game {

class SplineMoveController;

class SplineNodeSettings : public engine::Asset {
public:
    // The kinds of node events, by their class names.
    enum class EventKind {
        SplineEventWait,
        SplineEventRotate,
        SplineEventRandomBreaker,
        SplineEventInterationBreaker
    };

    // Base of the node events.
    class SplineEvent {
    public:
        virtual ~SplineEvent() = default;
        // Stores the three; runs before any Actions.
        void Init(SplineMoveController* moveController, engine::splineMove* sm, int nodeIndex);
        // A timed routine; an event that may stop the rest of the node's list calls IsContinue
        // with false (true lets the list go on).
        virtual engine::Routine Actions(std::function<void(bool)> IsContinue) = 0;
        virtual EventKind Kind() const = 0;
        virtual std::unique_ptr<SplineEvent> Clone() const = 0;
        virtual void Reflect(engine::FieldVisitor& /*v*/) {}
        static std::unique_ptr<SplineEvent> Create(EventKind kind);

        engine::Ref<SplineMoveController> moveController;
        engine::Ref<engine::splineMove> sm;
        int nodeIndex = 0;
    };

    // Holds the mover paused for waitTime seconds, keeping the guard's facing.
    class SplineEventWait : public SplineEvent {
    public:
        engine::Routine Actions(std::function<void(bool)> IsContinue) override;
        EventKind Kind() const override { return EventKind::SplineEventWait; }
        std::unique_ptr<SplineEvent> Clone() const override;
        void Reflect(engine::FieldVisitor& v) override;

        float waitTime = 3;
    };

    // Holds the mover paused while the guard turns by angle degrees (about world up) over
    // waitTime seconds, the turn's progress shaped by curve. Never breaks the list.
    class SplineEventRotate : public SplineEventWait {
    public:
        engine::Routine Actions(std::function<void(bool)> IsContinue) override;
        EventKind Kind() const override { return EventKind::SplineEventRotate; }
        std::unique_ptr<SplineEvent> Clone() const override;
        void Reflect(engine::FieldVisitor& v) override;

        float angle = 45;
        AnimationCurve curve;

    private:
        void Apply(float t, const engine::Vector3& startForward);
    };

    // Lets the list go on with probability randomValue.
    class SplineEventRandomBreaker : public SplineEvent {
    public:
        engine::Routine Actions(std::function<void(bool)> IsContinue) override;
        EventKind Kind() const override { return EventKind::SplineEventRandomBreaker; }
        std::unique_ptr<SplineEvent> Clone() const override;
        void Reflect(engine::FieldVisitor& v) override;

        float randomValue = 0.5f;
    };

    // Lets the list go on on every everyStep-th pass (counted in step, before the test);
    // everyStep 0 never lets it go on.
    class SplineEventInterationBreaker : public SplineEvent {
    public:
        engine::Routine Actions(std::function<void(bool)> IsContinue) override;
        EventKind Kind() const override { return EventKind::SplineEventInterationBreaker; }
        std::unique_ptr<SplineEvent> Clone() const override;
        void Reflect(engine::FieldVisitor& v) override;

        int everyStep = 2;
        int step = 0;
    };

    // One entry of `events`: an owned event of any kind, copied deeply with the settings.
    class EventSlot {
    public:
        EventSlot() = default;
        explicit EventSlot(std::unique_ptr<SplineEvent> e) : event_(std::move(e)) {}
        EventSlot(const EventSlot& other)
            : event_(other.event_ ? other.event_->Clone() : nullptr) {}
        EventSlot& operator=(const EventSlot& other) {
            if (this != &other) event_ = other.event_ ? other.event_->Clone() : nullptr;
            return *this;
        }
        EventSlot(EventSlot&&) noexcept = default;
        EventSlot& operator=(EventSlot&&) noexcept = default;

        SplineEvent* get() const { return event_.get(); }
        SplineEvent* operator->() const { return event_.get(); }
        explicit operator bool() const { return static_cast<bool>(event_); }
        // The kind is read first (key "event"); a new kind replaces the event before its
        // fields are read.
        void Reflect(engine::FieldVisitor& v);

    private:
        std::unique_ptr<SplineEvent> event_;
    };

    // Stores the three, turns the guard at the end nodes of a ping-pong path (AdaptRotation),
    // initialises the events, and listens to the mover's notification of nodeIndex. An index
    // the mover has no notification for is logged and attaches nothing.
    void Init(SplineMoveController* controller, engine::splineMove* sm, int nodeIndex);
    // rotation = the guard's rotation; on the first or last node of a ping-pong path the guard
    // is turned at once to face along the segment that arrives at the node, and rotation is that.
    void AdaptRotation(engine::Quaternion& rotation);
    // Runs the events in order; an event that answers false to IsContinue ends the list.
    engine::Routine InvokeEvents();
    // A private copy with copies of the events, not yet initialised.
    std::shared_ptr<SplineNodeSettings> Clone() const;

    void Reflect(engine::FieldVisitor& v) override;

    engine::Ref<SplineMoveController> controller;
    engine::Ref<engine::splineMove> sm;
    int nodeIndex = 0;
    std::vector<EventSlot> events;
};

}  // namespace game

TIPTOE_ENUM(game::SplineNodeSettings::EventKind, {"SplineEventWait", 0}, {"SplineEventRotate", 1},
            {"SplineEventRandomBreaker", 2}, {"SplineEventInterationBreaker", 3})
