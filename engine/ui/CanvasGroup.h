#pragma once

// Switches a whole branch of the interface at once: its alpha multiplies the colours of every
// graphic below; interactable false makes every button below inert; blocksRaycasts false lets
// taps pass through the branch to whatever lies beneath.

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

class CanvasGroup : public Behaviour {
public:
    // Product of the alphas of the enabled groups on `object` and above.
    static float AlphaAbove(const SceneObject* object);
    static bool InteractableAbove(const SceneObject* object);
    static bool BlocksRaycastsAbove(const SceneObject* object);

    void Reflect(FieldVisitor& v) override;

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

}  // namespace engine
