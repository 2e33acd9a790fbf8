/*
 * Connects the provider interface to the SDK's placements. Init takes the ids from the settings
 * and registers this object as the listener; ShowAd stores the caller's callback and starts a
 * placement, and OnFinish later hands the outcome back through that callback. The showing flag
 * spans the time between the two, so one video runs at a time and there is one callback to keep.
 */
#include "game/ads/EngineAdsProvider.h"

#include "engine/ads/AdsSettings.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace game {

TIPTOE_COMPONENT(EngineAdsProvider);

using engine::ads::SimAdNetwork;

void EngineAdsProvider::Reflect(engine::FieldVisitor& v) {
    AdsProvider::Reflect(v);
    v("gameId", gameId);
    v("skipablePlacementId", skipablePlacementId);
    v("rewardedPlacementId", rewardedPlacementId);
}

void EngineAdsProvider::Init() {
    // The ids must be settled before InitializePlacements below, which receives them; a key
    // missing from the settings leaves the field's own value as the default.
    if (adsSettings) {
        gameId = adsSettings->GetValue("ENGINEADSGAMEID", gameId);
        skipablePlacementId = adsSettings->GetValue("EADEFAULTZONE", skipablePlacementId);
        rewardedPlacementId = adsSettings->GetValue("EAREWARDEDZONE", rewardedPlacementId);
        ReadChance();
    }
    Network().InitializePlacements(gameId, false, {skipablePlacementId, rewardedPlacementId}, this);
    inited = true;
    LogLine("Ads initialised with game id " + gameId);
}

// Init gave the SDK a raw pointer to this object, which must not outlive it. The runtime and the
// SDK are looked up and checked, as either may be gone by now.
void EngineAdsProvider::OnDestroy() {
    if (engine::Runtime* rt = engine::Runtime::Current())
        if (auto* sdk = rt->Find<SimAdNetwork>()) sdk->RemovePlacementListener(this);
}

void EngineAdsProvider::ShowAd(AdType type, std::function<void(bool)> onFinish) {
    if (!inited) Init();
    // A request made during a running show is dropped before its callback is stored, so the
    // callback of the running show stays in place.
    if (!inited || showing) return;
    LogLine(std::string("Try to show ") + engine::ads::AdTypeName(type));
    // Any other type, such as a banner, yields null and ends at the "Not ready" line below without
    // an answer.
    const std::string* placement = type == AdType::unskipablevideo ? &rewardedPlacementId
                                   : type == AdType::skipablevideo ? &skipablePlacementId
                                                                   : nullptr;
    if (!placement || !SimAdNetwork::Current().IsPlacementReady(*placement)) {
        LogLine("Not ready");
        return;
    }
    LogLine("Ready");
    // The callback and the flag are set before the SDK is called, so OnFinish finds them however
    // soon it comes.
    onVideoFinished = std::move(onFinish);
    showing = true;
    SimAdNetwork::Current().ShowPlacement(*placement);
}

bool EngineAdsProvider::IsAdReady(AdType type) {
    if (showing) return false;
    SimAdNetwork& sdk = SimAdNetwork::Current();
    if (type == AdType::unskipablevideo) return sdk.IsPlacementReady(rewardedPlacementId);
    if (type == AdType::skipablevideo) return sdk.IsPlacementReady(skipablePlacementId);
    return false;
}

void EngineAdsProvider::OnReady(const std::string& placementId) {
    LogLine("Ready: " + placementId);
}
void EngineAdsProvider::OnError(const std::string& message) {
    LogLine("Error: " + message);
}
void EngineAdsProvider::OnStart(const std::string& placementId) {
    LogLine("Did start: " + placementId);
}

void EngineAdsProvider::OnFinish(const std::string& placementId, ShowResult outcome) {
    showing = false;
    // Only the rewarded placement has to run to its end; a skippable one counts however it ended.
    const bool success = outcome == ShowResult::Finished || placementId != rewardedPlacementId;
    // Moved out and cleared before the call: the callback may start the next show from inside, and
    // clearing afterwards would wipe the callback that show has just stored. The showing flag is
    // reset above for the same reason.
    auto finished = std::move(onVideoFinished);
    onVideoFinished = nullptr;
    if (finished) finished(success);
}

}  // namespace game
