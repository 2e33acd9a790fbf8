#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace game {

class HoldableObject;
struct HolderObjectPair;

// The first carry of the first level, guided: an arrow over the object to pick up, and once
// the player holds it an arrow over the place to install it. It lives and dies with its level.
class GamePlayTutorial : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> arrowFrom;
    engine::Ref<engine::SceneObject> arrowTo;
    engine::Reaction onGetObject;
    engine::Reaction onInstallObject;
    std::function<void()> removeEvents;  // the removers of its two bus registrations

    // Only the player's own pick-ups move the arrow.
    void OnGetObject(HolderObjectPair holdData);
    // Any installation, whoever made it.
    void OnInstallObject(HoldableObject* holdable);

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace game
