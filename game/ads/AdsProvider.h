#pragma once

// Base of the game's ad providers, one per ad network. The ad layer hands it the settings, runs
// Init, asks whether an advert is ready, passes requests on and runs `update` every frame.
// The base serves nothing: ShowAd only initialises on demand and never answers.

#include <functional>
#include <memory>
#include <string>

#include "engine/ads/AdType.h"
#include "engine/ads/AdsSettings.h"
#include "engine/ads/IAdsProvider.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"

namespace engine::ads {
class SimAdNetwork;
}

namespace game {

class AdsProvider : public engine::Behaviour, public engine::ads::IAdsProvider {
public:
    using AdType = engine::ads::AdType;

    void SetSettings(std::shared_ptr<engine::ads::AdsSettings> settings) override;
    void Init() override;
    void ShowAd(AdType type, std::function<void(bool)> onFinish) override;
    void HideAd(AdType type) override;
    bool IsAdReady(AdType type) override;
    bool IsBannerShowing() override;
    void HideBanner() override;

    float Chance() const override { return chance; }
    bool OnOdd() const override { return onOdd; }
    bool OnEven() const override { return onEven; }
    engine::CallbackList<>& UpdateCallbacks() override { return update; }
    const std::string& ProviderName() const override { return provider; }

    void Reflect(engine::FieldVisitor& v) override;

    std::string provider;
    engine::CallbackList<> onBannerLoaded;  // for the layer; no provider here fires it
    engine::CallbackList<> update;
    float chance = 0;  // percent
    bool onOdd = false;
    bool onEven = false;
    bool inited = false;
    std::shared_ptr<engine::ads::AdsSettings> adsSettings;

protected:
    // The object's name + "CHANCE" from the settings, the field's value by default.
    void ReadChance();
    // The ad network SDK, set up from the settings (when there are any).
    engine::ads::SimAdNetwork& Network();
    // Queues a line for the ad log as "message | provider".
    void LogLine(const std::string& message) const;
};

}  // namespace game
