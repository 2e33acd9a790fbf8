#pragma once

#include <functional>
#include <vector>

#include "engine/core/Reflection.h"
#include "game/ads/RewardedRequest.h"
#include "game/core/Singleton.h"

namespace engine {
class Transform;
}

namespace game {

class FormattedText;

// Pays coin awards: for a rewarded advert, or directly for a caller (the win panel). The coins
// fly to the balance display and are credited when the first one lands, by adding the award,
// so awards that overlap all count. The award is owed (and stored) from the moment it starts.
class CoinsForAdsManager : public Singleton<CoinsForAdsManager> {
public:
    int count = 250;      // coins for one rewarded advert
    int coinsCount = 10;  // coin sprites flown per award (the first one credits)
    std::vector<engine::Ref<FormattedText>> countTextList;
    engine::Ref<engine::Transform> flyingTo;
    float adTimeout = 30;  // seconds an advert may take to answer before it counts as not shown

    // The coins-for-advert buttons.
    void GetCoinsForAds(engine::Transform* from);
    void GetCoinsForAds(int count, int coinsCount, engine::Transform* flyingFrom,
                        engine::Transform* flyingTo, std::function<void()> onGetAward);
    void GetCoins(int count, int coinsCount, engine::Transform* flyingFrom,
                  engine::Transform* flyingTo, std::function<void()> onGetAward);

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;

private:
    RewardedRequest advert_;
};

}  // namespace game
