/*
 * Runs a short routine that polls the ads controller once a frame and then makes a single banner
 * request.
 */
#include "game/ads/AutoBanner.h"

#include "engine/ads/AdsController.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace game {

TIPTOE_COMPONENT(AutoBanner);

using engine::ads::AdsController;

void AutoBanner::Awake() {
    engine::DontDestroyOnLoad(GetSceneObject());
}

void AutoBanner::Start() {
    StartRoutine(Check());
    if (engine::Runtime* rt = engine::Runtime::Current())
        sceneLoadedToken_ = rt->OnSceneLoaded([this](const std::string&) {
            if (IsActiveAndEnabled()) StartRoutine(Check());
        });
}

void AutoBanner::OnDestroy() {
    // The callback captures this, so it must be removed before the object goes. A zero token means
    // that nothing was registered.
    if (engine::Runtime* rt = engine::Runtime::Current(); rt && sceneLoadedToken_)
        rt->RemoveSceneLoaded(sceneLoadedToken_);
}

engine::Routine AutoBanner::Check() {
    while (!AdsController::Instance() || !AdsController::Instance()->ready)
        co_await engine::NextFrame();
    // Fetched only after the wait, since there may have been no controller when the routine began.
    AdsController* ads = AdsController::Instance();
    if (!ads->noAds) ads->ShowAd(engine::ads::AdType::banner);
}

}  // namespace game
