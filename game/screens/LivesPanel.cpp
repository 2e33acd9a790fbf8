/*
 * Builds a row of life icons and lights them from the left end of the list. Awake clears the
 * children already under the panel, makes one copy of the template per possible life, then listens
 * for changes. Since a level may be loaded before that, it also reads the current count once.
 */
#include "game/screens/LivesPanel.h"

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/GameController.h"
#include "game/screens/LivePanel.h"

namespace game {

TIPTOE_COMPONENT(LivesPanel);

void LivesPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("livePanelTemplate", livePanelTemplate);
    v("livePanels", livePanels);
}

void LivesPanel::Awake() {
    engine::Transform* own = GetTransform();
    for (int i = own->ChildCount() - 1; i >= 0; --i) {
        engine::SceneObject* old = own->GetChild(i)->GetSceneObject();
        old->SetActive(false);
        engine::Destroy(old);
    }
    GameController* gc = GameController::Instance();
    if (livePanelTemplate && gc)
        for (int i = 0; i < gc->MaxLivesCount(); ++i)
            if (LivePanel* copy = engine::Instantiate(livePanelTemplate.Get(), own))
                livePanels.push_back(copy);
    if (EventManager* bus = EventManager::Instance())
        bus->AddListener<int>(events::OnLivesCountChanged, this, &LivesPanel::UpdateLivesCount);
    if (gc && gc->IsLevelLoaded) UpdateLivesCount(gc->LivesCount());
}

void LivesPanel::UpdateLivesCount(int count) {
    // With 3 icons and a count of 2, indexes 0 and 1 are lit and 2 is not. The index is cast to
    // int because an unsigned comparison would turn a negative count into a huge one and light
    // them all.
    for (size_t i = 0; i < livePanels.size(); ++i)
        if (LivePanel* p = livePanels[i].Get()) p->SetActive(static_cast<int>(i) < count);
}

}  // namespace game
