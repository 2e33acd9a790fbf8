#pragma once

// Action: walk to a loose (or stolen) object, pick it up, carry it to where it stood when the
// level started and put it back there, snapping it into its start pose.

#include "engine/bt/Task.h"
#include "engine/core/Delegate.h"
#include "engine/core/Ref.h"
#include "game/guards/SharedVariables.h"

namespace game {

class Holder;

class ReturnObject : public engine::Action {
public:
    SharedHoldableObject holdableObject;
    SharedCharacterAI characterAI;
    engine::SharedFloat holdDistance = 2.f;
    engine::SharedFloat holdAngle = 30.f;

    ReturnObject() = default;
    ReturnObject(const ReturnObject&) = delete;
    ReturnObject& operator=(const ReturnObject&) = delete;
    ~ReturnObject() override;

    void Reflect(engine::FieldVisitor& v) override;
    void OnStart() override;
    engine::TaskStatus OnUpdate() override;
    void OnEnd() override;

private:
    // Runs once when the holder actually lets the returned object go.
    void OnReturned(HoldableObject* object);
    void StopListening();
    void Face(float distance, const engine::Vector3& toTarget);

    engine::Ref<Holder> holder;
    engine::Ref<engine::NavAgent> aiPath;
    engine::Ref<Holder> listening_;  // the holder whose onRelease carries OnReturned
};

}  // namespace game
