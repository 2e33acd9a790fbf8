// Trigger pairs are told apart by an overlap test of their own, without contact points.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/sensor/FOVCollider.h"

using namespace engine;

namespace {

class EnterCounter : public Behaviour {
public:
    int enters = 0;
    void OnTriggerEnter(Collider*) override { ++enters; }
    std::uint32_t TriggerLayers() const override { return ~0u; }
};

SceneObject* MakeBox(const std::string& name, Vector3 position, Vector3 size) {
    auto* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(position);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

void StepSeconds(Runtime& rt, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) rt.Step(1 / 60.f);
}

}  // namespace

// Trigger pairs are told apart by a plain overlap test; the boundary lies where contact points
// lay: touching up to 5 mm apart (margins included), not beyond.
TEST(TriggerOverlap, TouchesUpToTheContactDistance) {
    struct Case {
        const char* shape;
        float gap;
        bool touching;
    };
    const Case cases[] = {
        {"box", -0.3f, true},   {"box", 0.003f, true},  {"box", 0.02f, false},
        {"box", 0.5f, false},   {"ball", -0.9f, true},  {"ball", 0.003f, true},
        {"ball", 0.02f, false}, {"wedge", -0.5f, true}, {"wedge", 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " gap " + std::to_string(c.gap));
        Runtime rt;
        // A solid unit box whose face is at x = 0.
        SceneObject* wall = MakeBox("Wall", {-0.5f, 0, 0}, {1, 1, 1});
        SceneObject* zone = SceneObject::Create("Zone");
        if (std::string(c.shape) == "box") {
            zone->GetTransform()->SetPosition({0.5f + c.gap, 0, 0});
            zone->AddComponent<BoxCollider>()->isTrigger = true;
        } else if (std::string(c.shape) == "ball") {
            zone->GetTransform()->SetPosition({0.5f + c.gap, 0, 0});
            auto* ball = zone->AddComponent<SphereCollider>();
            ball->radius = 0.5f;
            ball->isTrigger = true;
        } else {
            // A wedge opening along +X, away from the wall: its tip (with the hull's 1 cm
            // margin) is `gap` away from the wall's face.
            zone->GetTransform()->SetPosition({c.gap + 0.01f, 0, 0});
            zone->GetTransform()->SetEulerAngles({0, 90, 0});
            auto* wedge = zone->AddComponent<FOVCollider>();
            wedge->length = 2;
        }
        auto* recorder = zone->AddComponent<EnterCounter>();
        StepSeconds(rt, 0.05f);
        Collider* zoneCollider = zone->GetComponent<Collider>();
        EXPECT_EQ(rt.Get<PhysicsWorld>().IsTouching(zoneCollider, wall->GetComponent<Collider>()),
                  c.touching);
        EXPECT_EQ(recorder->enters, c.touching ? 1 : 0);
    }
}
