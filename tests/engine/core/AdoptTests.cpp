#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {
// Notes whether it woke and what it found among its children when it did.
class AdoptProbe : public Behaviour {
public:
    bool awoken = false, enabled = false;
    AdoptProbe* childFound = nullptr;
    void Awake() override {
        awoken = true;
        for (AdoptProbe* f : GetComponentsInChildren<AdoptProbe>())
            if (f != this) childFound = childFound ? childFound : f;
    }
    void OnEnable() override { enabled = true; }
};
TIPTOE_COMPONENT(AdoptProbe);
}  // namespace

// A copy with children wakes whole, and an Awake already sees the children it looks for.
TEST(Adopt, ACopyWakesItsWholeTreeWithEveryFlagSettled) {
    Runtime rt;
    SceneObject* original = SceneObject::Create("Person");
    original->AddComponent<AdoptProbe>();
    SceneObject* body = SceneObject::Create("Body", original->GetTransform());
    body->AddComponent<AdoptProbe>();
    SceneObject* hidden = SceneObject::Create("Hidden", body->GetTransform());
    hidden->AddComponent<AdoptProbe>();
    hidden->SetActive(false);

    SceneObject* copy = Instantiate(original);
    auto* top = copy->GetComponent<AdoptProbe>();
    auto* child = copy->GetTransform()->Find("Body")->GetSceneObject()->GetComponent<AdoptProbe>();
    auto* off =
        copy->GetTransform()->Find("Body/Hidden")->GetSceneObject()->GetComponent<AdoptProbe>();
    EXPECT_TRUE(top->awoken && top->enabled);
    EXPECT_TRUE(child->awoken && child->enabled);
    EXPECT_EQ(top->childFound, child);
    EXPECT_FALSE(off->awoken);

    // Under an inactive parent nothing wakes until the parent is switched on.
    SceneObject* shelf = SceneObject::Create("Shelf");
    shelf->SetActive(false);
    SceneObject* stored = Instantiate(original, shelf->GetTransform());
    auto* waiting = stored->GetComponent<AdoptProbe>();
    EXPECT_FALSE(waiting->awoken);
    shelf->SetActive(true);
    EXPECT_TRUE(waiting->awoken);
    EXPECT_TRUE(stored->GetTransform()
                    ->Find("Body")
                    ->GetSceneObject()
                    ->GetComponent<AdoptProbe>()
                    ->enabled);
}
