#pragma once

// An ad network for tests whose rewarded videos the test answers by hand, or never.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/IAdsProvider.h"
#include "engine/core/Component.h"

class HandAdProvider : public engine::Behaviour, public engine::ads::IAdsProvider {
public:
    std::vector<std::function<void(bool)>> asked;
    bool filled = true;  // false: no rewarded video loaded (no fill)
    void SetSettings(std::shared_ptr<engine::ads::AdsSettings>) override {}
    void Init() override {}
    // Banners are asked for too; only the rewarded videos are kept for the test to answer.
    void ShowAd(engine::ads::AdType type, std::function<void(bool)> onFinish) override {
        if (type == engine::ads::AdType::unskipablevideo) asked.push_back(std::move(onFinish));
    }
    void HideAd(engine::ads::AdType) override {}
    bool IsAdReady(engine::ads::AdType type) override {
        return filled && type == engine::ads::AdType::unskipablevideo;
    }
    bool IsBannerShowing() override { return false; }
    void HideBanner() override {}
    float Chance() const override { return 100; }
    bool OnOdd() const override { return true; }
    bool OnEven() const override { return true; }
    engine::CallbackList<>& UpdateCallbacks() override { return updates_; }
    const std::string& ProviderName() const override { return name_; }

private:
    engine::CallbackList<> updates_;
    std::string name_ = "Hand";
};
