#pragma once

// The provider for the placement network: a skippable placement and a rewarded one, which the
// network loads on its own. A finished rewarded video answers true, a skipped or failed one
// false; a skippable video answers true however it ended. Banners and interstitials are not
// served here, and a request it cannot serve never answers.

#include <functional>
#include <string>

#include "engine/ads/SimAdNetwork.h"
#include "game/ads/AdsProvider.h"

namespace game {

class EngineAdsProvider : public AdsProvider, public engine::ads::SimPlacementListener {
public:
    void Init() override;
    void ShowAd(AdType type, std::function<void(bool)> onFinish) override;
    bool IsAdReady(AdType type) override;

    void OnReady(const std::string& placementId) override;
    void OnError(const std::string& message) override;
    void OnStart(const std::string& placementId) override;
    void OnFinish(const std::string& placementId, ShowResult result) override;

    void Reflect(engine::FieldVisitor& v) override;
    void OnDestroy() override;

    std::string gameId = "test-game";  // the live id replaces it through "ENGINEADSGAMEID"
    std::string skipablePlacementId = "video";
    std::string rewardedPlacementId = "rewardedVideo";
    std::function<void(bool)> onVideoFinished;
    bool showing = false;
};

}  // namespace game
