#pragma once

// What the ad layer needs of a provider (one per ad network). The game's providers implement it
// on a component; the layer finds them through the component references in its provider list.

#include <functional>
#include <memory>
#include <string>

#include "engine/ads/AdType.h"
#include "engine/core/Delegate.h"

namespace engine::ads {

class AdsSettings;

class IAdsProvider {
public:
    virtual ~IAdsProvider() = default;

    // Given once at start-up, before Init.
    virtual void SetSettings(std::shared_ptr<AdsSettings> settings) = 0;
    virtual void Init() = 0;
    // The provider alone decides whether and when onFinish runs.
    virtual void ShowAd(AdType type, std::function<void(bool)> onFinish) = 0;
    virtual void HideAd(AdType type) = 0;
    virtual bool IsAdReady(AdType type) = 0;
    virtual bool IsBannerShowing() = 0;
    virtual void HideBanner() = 0;

    // Selection weights of the layer's first pass.
    virtual float Chance() const = 0;
    virtual bool OnOdd() const = 0;
    virtual bool OnEven() const = 0;
    // Run by the layer once per frame while the provider is enabled.
    virtual CallbackList<>& UpdateCallbacks() = 0;
    virtual const std::string& ProviderName() const = 0;
};

}  // namespace engine::ads
