#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/ISeeHoldableTarget.h"
#include "game/player/TargetGetter.h"
#include "game/player/TriggerSensorHandler.h"

namespace engine {
class TriggerSensor;
}

namespace game {

class Holder;
class HoldableObject;

// Listens to the drops of the holder among its children.
class HoldableReleaser : public engine::Behaviour {
public:
    // The volume in which mission places are looked for.
    engine::Ref<engine::TriggerSensor> sensor;

    Holder* GetHolder() const { return holder_.Get(); }
    TriggerSensorHandler<HoldableObject>* GetTriggerSensorHandler() const {
        return triggerSensorHandler_.get();
    }

    // Runs during every drop of the holder, after the object has been let go.
    virtual void OnRelease(HoldableObject* obj);

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

protected:
    std::unique_ptr<TriggerSensorHandler<HoldableObject>> triggerSensorHandler_;

private:
    void HandleRelease(HoldableObject* obj) { OnRelease(obj); }

    engine::Ref<Holder> holder_;
};

// Installs what its holder lets go at a matching open mission place in its volume.
class HoldableReleaserMission : public HoldableReleaser, public ISeeHoldableTarget {
public:
    TargetGetter targetGetter;

    // The mission place the carried object would be installed at now, or none.
    HoldableObject* GetTarget() override;
    void OnRelease(HoldableObject* obj) override;

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
