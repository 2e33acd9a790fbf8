#pragma once

#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "game/level/GameController.h"

namespace engine {
class Animator;
class Image;
class Text;
}  // namespace engine

namespace game {

class HoldableObject;
class HoldableObjectType;

// One step of the level's mission on the heads-up display: the picture of its object type, the
// number of places still open, and whether the step is done, current or still to come. It
// refreshes whenever any mission place is filled or emptied.
class MissionStepIcon : public engine::Behaviour {
public:
    enum class ModeType { future = 0, now = 1, finish = 2 };

    engine::Reaction onFuture, onNow, onFinish;  // run on every refresh in that mode
    engine::Ref<engine::Text> countText;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Animator> animator;  // triggers "Activate" and "Disactivate"
    std::shared_ptr<HoldableObjectType> myObjType;
    std::optional<ModeType> GetModeType;  // the mode of the last refresh

    void Init(const GameController::MissionEntry& mission);
    // Listener of the controller's onSetInstall: any fill or empty refreshes.
    void OnSetInstall(HoldableObject* obj, bool mode);
    void OnSetInstall();
    void SetMode(ModeType modeType);

    void Reflect(engine::FieldVisitor& v) override;
    void OnDestroy() override;
};

}  // namespace game

TIPTOE_ENUM(game::MissionStepIcon::ModeType, {"future", 0}, {"now", 1}, {"finish", 2})
