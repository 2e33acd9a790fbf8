/*
 * Holds the game for the introduction or passes straight on, depending on a stored flag.
 * ActivateContinue writes that flag and Continue does not, so closing the panel early does not
 * mark it as seen.
 */
#include "game/screens/TutorialPanel.h"

#include "engine/core/Prefs.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"

namespace game {

TIPTOE_COMPONENT(TutorialPanel);
TIPTOE_METHOD(TutorialPanel, ActivateContinue);
TIPTOE_METHOD(TutorialPanel, Continue);

namespace {
constexpr const char* kShownKey = "TutorialWasShown";
}

void TutorialPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("onShowOnce", onShowOnce);
    v("showAlways", showAlways);
}

void TutorialPanel::Start() {
    engine::Runtime* rt = engine::Runtime::Current();
    const bool shown = rt && rt->GetPrefs().GetInt(kShownKey, 0) == 1;
    if (showAlways || !shown) {
        pause_.Hold(true);
        Raise(events::OnTutorialStart);
    } else {
        // Skipping takes the same way out as closing, so listeners get the finish event in both
        // cases.
        Continue();
    }
}

void TutorialPanel::ActivateContinue() {
    onShowOnce.Invoke();
    if (engine::Runtime* rt = engine::Runtime::Current()) rt->GetPrefs().SetInt(kShownKey, 1);
}

void TutorialPanel::Continue() {
    pause_.Hold(false);
    Raise(events::OnTutorialFinish);
}

void TutorialPanel::OnDestroy() {
    // Gives the pause back if the panel goes away while still shown; no finish event is raised.
    pause_.Hold(false);
}

}  // namespace game
