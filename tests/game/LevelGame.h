#pragma once

// The main scene with one shipped level loaded, as the game runs it, for tests of a whole
// level's behaviour.

#include <cstdlib>
#include <string>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/level/GameController.h"
#include "game/player/Character.h"
#include "game/player/CharacterMover.h"
#include "game/player/HoldableObject.h"
#include "tests/support/Frame.h"

namespace leveltest {

struct LevelGame {
    engine::Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
    game::GameController* gc = nullptr;

    explicit LevelGame(int level) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rt.GetPrefs().SetInt("LevelIndex", level);
        // A returning player: the first start's how-to card would hold the game still.
        rt.GetPrefs().SetInt("TutorialWasShown", 1);
        rt.LoadSceneNow("Scenes/Main");
        gc = game::GameController::Instance();
        for (int i = 0; i < 5 && gc && !gc->IsLevelLoaded; ++i) rt.Step(kDt);
    }
    game::Character* Player() const {
        return gc && gc->CurrentCharacterMover ? gc->CurrentCharacterMover->GetCharacter()
                                               : nullptr;
    }
    // The first loose (not mission) object of the level.
    game::HoldableObject* LooseObject() const {
        for (game::HoldableObject* o : engine::FindObjectsOfType<game::HoldableObject>())
            if (!o->IsMission()) return o;
        return nullptr;
    }
    void Seconds(float s) {
        for (float t = 0; t < s; t += kDt) rt.Step(kDt);
    }
};

}  // namespace leveltest
