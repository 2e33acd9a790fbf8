#include "game/analytics/AnalyticsEventHandler.h"

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reflection.h"
#include "game/analytics/AnalyticsEventManager.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/LevelController.h"
#include "game/shop/ShopPanel.h"

namespace game {

TIPTOE_COMPONENT(AnalyticsEventHandler);

namespace {
// Needs a live runtime, which it does not check; OnDestroy therefore looks the system up itself.
engine::AnalyticsSystem& Analytics() {
    return engine::Runtime::Current()->Get<engine::AnalyticsSystem>();
}
}  // namespace

float AnalyticsEventHandler::CurrentBalance() {
    // The shop's live balance once it has read it (the first events come before); before, and
    // in a scene without the shop, the stored count.
    if (ShopPanel* shop = ShopPanel::Instance(); shop && shop->IsLoaded())
        return static_cast<float>(shop->Coins());
    return static_cast<float>(engine::Prefs::Current().GetInt("Coins", 0));
}

void AnalyticsEventHandler::Awake() {
    // The callback captures nothing and reads level and balance anew whenever it is called, so
    // they are not frozen at Awake.
    Analytics().SetContextProvider([] {
        return engine::AnalyticsContext{.level = LevelController::CurrentLevelIndex(),
                                        .balance = CurrentBalance()};
    });
}

// An empty callback replaces the one from Awake; the checks cover a shutdown in which the runtime
// or the system has already gone.
void AnalyticsEventHandler::OnDestroy() {
    if (engine::Runtime* runtime = engine::Runtime::Current())
        if (auto* analytics = runtime->Find<engine::AnalyticsSystem>())
            analytics->SetContextProvider({});
}

void AnalyticsEventHandler::Start() {
    try {
        Analytics().Publisher().GameStarted();
    } catch (...) {
        // As with every call of the publisher's service: the game goes on without it.
    }
    EventManager* bus = EventManager::Instance();
    if (!bus) {
        engine::Log::Error("AnalyticsEventHandler on '" + GetName() +
                           "': the scene has no EventManager");
        return;
    }
    bus->AddListener(events::OnWin, {this, &AnalyticsEventHandler::OnWin});
}

void AnalyticsEventHandler::OnWin() {
    // "LevelIndex" is the first parameter, so SendEvent also uses it as the name of the
    // publisher's custom event.
    AnalyticsEventManager::SendEvent("LevelComplete", CurrentBalance(),
                                     AnalyticsEventManager::GetParameterDictionary(
                                         "LevelIndex", LevelController::CurrentLevelIndex()));
}

}  // namespace game
