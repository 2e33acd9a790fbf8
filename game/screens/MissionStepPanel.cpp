/*
 * Fills a container with one icon per step of the loaded level. Awake and the OnLevelLoaded event
 * both lead to Init, which empties the row and builds it anew. The order comes from the level's
 * steps, while the mission list only supplies the entry each icon is set up with. Afterwards the
 * icons refresh themselves; the panel only plays the sound they ask for through onFinish.
 */
#include "game/screens/MissionStepPanel.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/Level.h"
#include "game/screens/MissionStepIcon.h"

namespace game {

TIPTOE_COMPONENT(MissionStepPanel);

void MissionStepPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("missionStepIconTemplate", missionStepIconTemplate);
    v("stepsContainer", stepsContainer);
    v("newStepSound", newStepSound);
}

void MissionStepPanel::Awake() {
    GameController* gc = GameController::Instance();
    // A filled mission list means the level was loaded before this panel woke, so its event would
    // not be heard here.
    if (gc && !gc->MissionDict.empty()) Init(gc->MissionDict);
    if (EventManager* bus = EventManager::Instance())
        bus->AddListener(events::OnLevelLoaded, {this, &MissionStepPanel::OnLevelLoaded});
}

void MissionStepPanel::OnLevelLoaded() {
    if (GameController* gc = GameController::Instance()) Init(gc->MissionDict);
}

void MissionStepPanel::PlayNewStepSound() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(newStepSound);
}

void MissionStepPanel::Init(const std::vector<GameController::MissionEntry>& missionDict) {
    if (!stepsContainer || !missionStepIconTemplate) return;
    // The old icons go before the check for a loaded level, so without one the row ends up empty
    // instead of showing the previous level's steps.
    for (int i = stepsContainer->ChildCount() - 1; i >= 0; --i) {
        engine::SceneObject* old = stepsContainer->GetChild(i)->GetSceneObject();
        // Gone from the row at once, destroyed at the end of the frame.
        old->SetActive(false);
        engine::Destroy(old);
    }
    GameController* gc = GameController::Instance();
    if (!gc || !gc->LoadedLevel) return;
    for (const auto& type : gc->LoadedLevel->steps) {
        MissionStepIcon* icon =
            engine::Instantiate(missionStepIconTemplate.Get(), stepsContainer.Get());
        if (!icon) continue;
        const GameController::MissionEntry* entry = nullptr;
        for (const auto& e : missionDict)
            if (e.type == type) entry = &e;
        if (!entry) continue;
        // The listener must be added before Init, whose first refresh may already run onFinish for
        // a step with no open places.
        icon->onFinish.AddListener({this, &MissionStepPanel::PlayNewStepSound});
        icon->Init(*entry);
    }
}

}  // namespace game
