#pragma once

// Scene helpers and a hook recorder for the physics tests.

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace physicstest {

// Notes every trigger and collision hook as "<hook> <other object>".
class HookRecorder : public engine::Behaviour {
public:
    std::vector<std::string> events;
    std::vector<engine::Collision> collisions;
    void OnTriggerEnter(engine::Collider* other) override { Note("TriggerEnter", other); }
    void OnTriggerExit(engine::Collider* other) override { Note("TriggerExit", other); }
    std::uint32_t TriggerLayers() const override { return ~0u; }
    void OnCollisionEnter(const engine::Collision& c) override {
        Note("CollisionEnter", c.collider);
        collisions.push_back(c);
    }
    void OnCollisionExit(const engine::Collision& c) override { Note("CollisionExit", c.collider); }
    int Count(const std::string& e) const {
        int n = 0;
        for (auto& x : events) n += x == e;
        return n;
    }

private:
    void Note(const char* hook, engine::Collider* other) {
        events.push_back(std::string(hook) + " " + other->GetSceneObject()->GetName());
    }
};

inline engine::SceneObject* MakeBox(const std::string& name, engine::Vector3 position,
                                    engine::Vector3 size = {1, 1, 1}, int layer = 0,
                                    bool trigger = false) {
    auto* o = engine::SceneObject::Create(name);
    o->GetTransform()->SetPosition(position);
    o->SetLayer(layer);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
}

// Frames of 1/60 s; the physics runs in steps of 0.02 s, so a single frame may have none.
inline void StepSeconds(engine::Runtime& rt, float seconds) {
    int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) rt.Step(1 / 60.f);
}

}  // namespace physicstest
