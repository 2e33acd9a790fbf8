#pragma once

#include <functional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace game {

class HoldableObject;
class ISeeHoldableTarget;

// Highlights the object an action would affect right now (what a tap would pick up, where the
// carried object would be installed) with its outline and an emission glow.
class ObjectsSelector : public engine::Behaviour {
public:
    // The target provider; must implement ISeeHoldableTarget.
    engine::Ref<engine::Component> seeHoldableObject;
    bool useOutline = true;
    engine::Color outlineColor = engine::Color::White();
    bool useEmission = true;
    engine::Color emissionColor = engine::Color::White();

    HoldableObject* NowSeeHoldable() const;
    void SetNowSeeHoldable(HoldableObject* value);
    ISeeHoldableTarget* SeeHoldable() const;

    // Every material of every renderer, in order; nothing without an action.
    static void DoWithMaterials(const std::vector<engine::Ref<engine::MeshRenderer>>& renderers,
                                const std::function<void(engine::Material&)>& action);

    // Clears a provider that does not implement ISeeHoldableTarget.
    void OnValidate();
    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

private:
    ISeeHoldableTarget* seeHoldable_ = nullptr;
    engine::Ref<engine::Component> seeHoldableOwner_;  // keeps seeHoldable_ from dangling
    engine::Ref<HoldableObject> nowSeeHoldable_;
};

}  // namespace game
