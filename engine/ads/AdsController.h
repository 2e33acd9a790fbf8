#pragma once

// The ad mediation layer: one per scene. It keeps an ordered list of providers (one per ad
// network), hands them the settings and starts them, and picks one provider per request.
//
// ShowAd(type, onFinish), case by case:
//   1. ads disabled in the layer: onFinish(true) at once, nothing shown;
//   2. noAds and the type is not unskipablevideo: onFinish(true) at once, nothing shown;
//   3. not ready yet: dropped, onFinish never runs;
//   4. first pass in list order: an enabled provider eligible for the parity of the shown count
//      (onEven / onOdd) that wins a draw in [0, 100) below its chance and has the advert ready;
//      else the first enabled provider that has it ready; else dropped (onFinish never runs);
//   5. the chosen provider gets the request and the shown count grows by one.
// A provider that answers twice is heard once.
//
// ShowAd(type, onFinish, timeoutSeconds) is for callers that must not wait for ever: it answers
// exactly once. A dropped request answers false at once; one no provider answers within
// timeoutSeconds of unscaled time answers false then, and a later answer is ignored.
//
// Start-up waits for the settings (at most settingsWaitTime seconds of unscaled time), gives them
// to every provider, runs every provider's Init in list order, asks for the banner (unless ads
// are disabled) and sets ready. Every frame once ready: a pending banner goes to the first
// enabled provider that has a banner ready, then every enabled provider's update callbacks run,
// then timeouts expire, then the queued ad log lines are written.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdType.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ads {

class AdsSettings;
class IAdsProvider;

class AdsController : public Behaviour {
public:
    // The scene's layer, or none when the scene has no ad layer.
    static AdsController* Instance();

    void ShowAd(AdType type, std::function<void(bool)> onFinish = {});
    void ShowAd(AdType type, std::function<void(bool)> onFinish, float timeoutSeconds);
    // Passed on to every provider.
    void HideAd(AdType type);
    bool IsAdReady(AdType type);

    int ShownCount() const { return shownCount_; }
    bool IsBannerPending() const { return bannerPending_; }
    // Empty settings until Awake reads the settings asset.
    AdsSettings& Settings() { return *settings_; }
    std::vector<IAdsProvider*> Providers() const;

    void Reflect(FieldVisitor& v) override;
    // Reads the settings asset.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    std::vector<Ref<Behaviour>> providers;  // components implementing IAdsProvider, in order
    std::string settingsAsset = "Settings/Ads";
    float settingsWaitTime = 30;  // seconds of unscaled time
    bool adsDisabled = false;
    bool noAds = false;
    bool ready = false;

private:
    struct Pending;
    // Hands the request on; false when it was dropped.
    bool Dispatch(AdType type, const std::function<void(bool)>& answer);
    IAdsProvider* Choose(AdType type);
    void BeginIfSettled();
    void ShowPendingBanner();
    void KeepBannerBand();
    void ExpireTimeouts();

    std::shared_ptr<AdsSettings> settings_;
    std::vector<std::shared_ptr<Pending>> timeouts_;
    float waited_ = 0;
    int shownCount_ = 0;
    bool bannerPending_ = false;
};

}  // namespace engine::ads
