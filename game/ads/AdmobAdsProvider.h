#pragma once

// The provider for the banner-and-interstitial network: a banner view, interstitials and the
// network's one rewarded video, each reloaded 2 s after a failed load, for ever. Its SDK events
// only set flags and queue log lines; the reloads, the log and the banner notifications run in
// its per-frame update, which the ad layer drives.
//
// A show request runs a routine: it waits for any earlier show to end, shows the advert, waits
// for it to end and answers: an interstitial answers true when it closes, a rewarded video true
// once it has paid its reward and false when it was closed first. Banners never answer.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "game/ads/AdsProvider.h"

namespace engine::ads {
class SimAd;
struct SimAdRequest;
}  // namespace engine::ads

namespace game {

class AdmobAdsProvider : public AdsProvider {
public:
    void Init() override;
    void ShowAd(AdType type, std::function<void(bool)> onFinish) override;
    void HideAd(AdType type) override;
    bool IsAdReady(AdType type) override;
    bool IsBannerShowing() override { return shouldShowBanner; }
    void HideBanner() override;

    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    engine::ads::SimAdRequest CreateAdRequest() const;

    void Reflect(engine::FieldVisitor& v) override;
    void OnDestroy() override;

    std::string appId;
    std::string rating = "G";
    std::string bannerId = "ca-app-pub-3940256099942544/6300978111";
    std::string interstitialId = "ca-app-pub-3940256099942544/1033173712";
    std::string rewardedVideoId = "ca-app-pub-3940256099942544/5224354917";
    std::shared_ptr<engine::ads::SimAd> bannerView;
    std::shared_ptr<engine::ads::SimAd> interstitial;
    std::shared_ptr<engine::ads::SimAd> rewardBasedVideo;
    bool showing = false;
    bool bannerLoaded = false;
    bool requestBanner = false;
    bool requestInterstitial = false;
    bool requestRewardedVideo = false;
    float requestBannerTimer = 2;
    float requestInterstitialTimer = 2;
    float requestRewardedVideoTimer = 2;
    bool shouldShowBanner = false;
    bool bannerAtTop = false;
    bool smartBanner = false;
    bool useBanner = true;
    std::vector<std::string> messages;
    engine::CallbackList<> onBannerShowed;
    engine::CallbackList<> onBannerHided;
    bool callBannerShowed = false;
    bool callBannerHided = false;
    bool waitingForAdEnd = false;
    bool result = false;

private:
    engine::Routine ShowRoutine(AdType type, std::function<void(bool)> onFinish);
    void ProviderUpdate();
    void HookBannerEvents();
    void HookInterstitialEvents();
    void HookRewardedEvents();
    bool rewardedHooked_ = false;
};

}  // namespace game
