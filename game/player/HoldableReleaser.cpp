/*
 * Turns each drop reported by a child Holder into a virtual OnRelease call, which is empty in the
 * base and fills a mission place in the derived class. Awake builds the sensor handler and
 * subscribes to the holder; OnDestroy undoes both. The derived GetTarget and OnRelease share that
 * handler and ask the holder what it carries.
 */
#include "game/player/HoldableReleaser.h"

#include "engine/core/Reflection.h"
#include "engine/sensor/TriggerSensor.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"

namespace game {

void HoldableReleaser::OnRelease(HoldableObject* /*obj*/) {}

void HoldableReleaser::Awake() {
    triggerSensorHandler_ = std::make_unique<TriggerSensorHandler<HoldableObject>>(sensor.Get());
    holder_ = GetComponentInChildren<Holder>();
    if (Holder* holder = holder_.Get())
        holder->onRelease.Add(this, &HoldableReleaser::HandleRelease);
}

void HoldableReleaser::OnDestroy() {
    // The reference is tested again because the holder may already have been destroyed.
    if (Holder* holder = holder_.Get())
        holder->onRelease.Remove(this, &HoldableReleaser::HandleRelease);
    triggerSensorHandler_.reset();
}

void HoldableReleaser::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("sensor", sensor);
}

HoldableObject* HoldableReleaserMission::GetTarget() {
    Holder* holder = GetHolder();
    HoldableObject* carried = holder ? holder->HoldingObject() : nullptr;
    if (!carried) return nullptr;
    // Types match by pointer, so a place fits only if it refers to the very same type asset as the
    // carried object.
    const HoldableObjectType* type = carried->holdableType.get();
    return targetGetter.GetTarget(triggerSensorHandler_.get(), [type](const HoldableObject& o) {
        return o.IsMission() && o.holdableType.get() == type;
    });
}

void HoldableReleaserMission::OnRelease(HoldableObject* obj) {
    Holder* holder = GetHolder();
    // A drop caused by a hit is never installed.
    if (holder && holder->character && holder->character->IsKnockDown()) return;
    // This finds a place during a drop only because Holder::PerformRelease clears holdingObject_
    // after onRelease has run. Cleared earlier, GetTarget would see nothing carried and return
    // null.
    HoldableObject* target = GetTarget();
    if (!target) return;
    target->GetSceneObject()->SetActive(false);
    target->SetInstalledObject(obj);
}

void HoldableReleaserMission::Reflect(engine::FieldVisitor& v) {
    HoldableReleaser::Reflect(v);
    v("targetGetter", targetGetter);
}

TIPTOE_COMPONENT(HoldableReleaser);
TIPTOE_COMPONENT(HoldableReleaserMission);
TIPTOE_REQUIRED_REFERENCES(HoldableReleaser, "sensor");
TIPTOE_REQUIRED_REFERENCES(HoldableReleaserMission, "sensor");

}  // namespace game
