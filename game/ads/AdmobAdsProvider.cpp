/*
 * Loads and shows banner, interstitial and rewarded ads through SimAdNetwork and tells a callback
 * how a full-screen ad ended. Init applies the settings, sends the first requests and subscribes
 * ProviderUpdate, which then drives reloads, log lines and banner notifications. The network's
 * event handlers start no load themselves: they leave flags and timers for ProviderUpdate, and
 * release the ShowRoutine coroutine by clearing waitingForAdEnd. While showing is set, ShowAd
 * turns away further full-screen requests.
 */
#include "game/ads/AdmobAdsProvider.h"

#include "engine/ads/AdsSettings.h"
#include "engine/ads/SimAdNetwork.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"

namespace game {

TIPTOE_COMPONENT(AdmobAdsProvider);

using engine::ads::SimAdNetwork;
using engine::ads::SimAdRequest;

// Visits the base class's fields first, then the configuration of this one. Flags, timers and ad
// handles are run-time state and are not visited here.
void AdmobAdsProvider::Reflect(engine::FieldVisitor& v) {
    AdsProvider::Reflect(v);
    v("appId", appId);
    v("rating", rating);
    v("bannerId", bannerId);
    v("interstitialId", interstitialId);
    v("rewardedVideoId", rewardedVideoId);
    v("bannerAtTop", bannerAtTop);
    v("smartBanner", smartBanner);
    v("useBanner", useBanner);
}

// Must read the settings before the first requests, because the banner takes its id, size and
// position when it is created. Each current value is passed as the fallback for its key, and
// without a settings object the fields keep what they hold.
void AdmobAdsProvider::Init() {
    if (adsSettings) {
        bannerId = adsSettings->GetValue("ADMOBBANNERID", bannerId);
        interstitialId = adsSettings->GetValue("ADMOBINTERSTITIALID", interstitialId);
        rewardedVideoId = adsSettings->GetValue("ADMOBREWARDEDVIDEOID", rewardedVideoId);
        bannerAtTop = adsSettings->GetValue("BANNERATTOP", bannerAtTop);
        smartBanner = adsSettings->GetValue("SMARTBANNER", smartBanner);
        ReadChance();
    }
    Network().Initialize(appId);
    if (useBanner) RequestBanner();
    RequestInterstitial();
    RequestRewardBasedVideo();
    // Once, even when a show request initialised it before the layer did.
    update.Remove(this, &AdmobAdsProvider::ProviderUpdate);
    update.Add(this, &AdmobAdsProvider::ProviderUpdate);
    inited = true;
}

void AdmobAdsProvider::OnDestroy() {
    // The list holds the addresses of the two handles; one that is still empty, such as the banner
    // when useBanner is off, is passed over.
    for (auto* ad : {&bannerView, &interstitial})
        if (*ad) (*ad)->Destroy();
    // The rewarded video belongs to the SDK; only our handlers go.
    if (rewardBasedVideo) rewardBasedVideo->events = {};
}

// --- Requests ----------------------------------------------------------------------------------

void AdmobAdsProvider::RequestBanner() {
    // Cleared before the load, so that a failure reported from inside Load can raise it again and
    // still get its retry.
    requestBanner = false;
    messages.push_back("Request banner");
    // The banner is created and hooked once, and later requests reload the same object, unlike the
    // interstitial, which is replaced each time.
    if (!bannerView) {
        bannerView = SimAdNetwork::Current().CreateBanner(bannerId, smartBanner, bannerAtTop);
        HookBannerEvents();
    }
    bannerView->Load({});  // banners go out plain
    if (!shouldShowBanner) {
        bannerView->Hide();
        onBannerHided.Invoke();
    }
}

void AdmobAdsProvider::RequestInterstitial() {
    requestInterstitial = false;
    if (interstitial) interstitial->Destroy();
    interstitial = SimAdNetwork::Current().CreateInterstitial(interstitialId);
    // The handlers live on the ad object, so each new interstitial needs them again, and before
    // Load so that no early event is missed.
    HookInterstitialEvents();
    interstitial->Load(CreateAdRequest());
}

void AdmobAdsProvider::RequestRewardBasedVideo() {
    requestRewardedVideo = false;
    // Every request reuses the network's one rewarded object, so its handlers are attached on the
    // first request only.
    if (!rewardedHooked_) {
        rewardBasedVideo = SimAdNetwork::Current().RewardedVideo();
        HookRewardedEvents();
        rewardedHooked_ = true;
    }
    SimAdNetwork::Current().LoadRewardedVideo(CreateAdRequest(), rewardedVideoId);
}

SimAdRequest AdmobAdsProvider::CreateAdRequest() const {
    SimAdRequest request;
    // An empty rating leaves the key out altogether; a rating of "PG" would be sent as that text.
    if (!rating.empty()) request.extras["max_ad_content_rating"] = rating;
    return request;
}

// --- SDK events: flags and log lines only --------------------------------------------------------

void AdmobAdsProvider::HookBannerEvents() {
    auto& e = bannerView->events;
    e.loaded = [this] {
        bannerLoaded = true;
        // Read when the load finishes, not when it was requested, so a ShowAd or HideBanner call
        // made in between decides what happens.
        if (shouldShowBanner) {
            if (bannerView) {
                bannerView->Show();
                messages.push_back("Show banner");
            } else {
                requestBanner = true;
                requestBannerTimer = 2;
            }
        } else {
            if (bannerView) bannerView->Hide();
            messages.push_back(std::string("Hide banner ") + (bannerView ? "True" : "False"));
        }
        callBannerShowed = true;
        messages.push_back(std::string("HandleAdLoaded event received ") +
                           (shouldShowBanner ? "True" : "False"));
    };
    e.failedToLoad = [this](const std::string& message) {
        requestBannerTimer = 2;
        bannerLoaded = false;
        requestBanner = true;
        messages.push_back("HandleFailedToReceiveAd event received with message: " + message);
        callBannerHided = true;
    };
    e.closed = [this] {
        bannerLoaded = false;
        callBannerHided = true;
    };
}

void AdmobAdsProvider::HookInterstitialEvents() {
    auto& e = interstitial->events;
    e.loaded = [this] { messages.push_back("HandleInterstitialLoaded event received"); };
    e.failedToLoad = [this](const std::string& message) {
        requestInterstitial = true;
        requestInterstitialTimer = 2;
        messages.push_back("HandleInterstitialFailedToLoad event received with message: " +
                           message);
    };
    // A closed interstitial counts as seen, skipped or not.
    e.closed = [this] {
        showing = false;
        waitingForAdEnd = false;
        // Only flagged here, because RequestInterstitial destroys and replaces the very object
        // whose handler is running.
        requestInterstitial = true;
        result = true;
    };
}

void AdmobAdsProvider::HookRewardedEvents() {
    auto& e = rewardBasedVideo->events;
    e.failedToLoad = [this](const std::string& /*message*/) {
        requestRewardedVideo = true;
        requestRewardedVideoTimer = 2;
    };
    e.rewarded = [this] {
        showing = false;
        waitingForAdEnd = false;
        result = true;
    };
    // After a reward the routine has already ended with true; a close before it ends it with
    // false.
    e.closed = [this] {
        // Leaves result alone: true stays if the reward came first, and otherwise the false set by
        // ShowRoutine stands.
        showing = false;
        requestRewardedVideo = true;
        waitingForAdEnd = false;
    };
}

// --- Showing -----------------------------------------------------------------------------------

void AdmobAdsProvider::ShowAd(AdType type, std::function<void(bool)> onFinish) {
    // A show request may arrive before the provider was set up, so it sets it up itself.
    if (!inited) Init();
    if (!inited) return;
    if (type == AdType::banner) {
        shouldShowBanner = true;
        if (bannerView) bannerView->Show();
        return;
    }
    // A request made while an ad is on screen is dropped, and its onFinish is never called. Banner
    // requests return above without calling it either.
    if (showing) return;
    if (!GetSceneObject() || !IsActiveAndEnabled()) return;
    StartRoutine(ShowRoutine(type, std::move(onFinish)));
}

engine::Routine AdmobAdsProvider::ShowRoutine(AdType type, std::function<void(bool)> onFinish) {
    if (waitingForAdEnd) co_await engine::WaitWhile([this] { return waitingForAdEnd; });
    // Both are set before Show, so a close or reward reported from inside that call is not
    // overwritten afterwards.
    waitingForAdEnd = true;
    result = false;
    bool shown = false;
    if ((type == AdType::interstitial || type == AdType::skipablevideo) && interstitial &&
        interstitial->IsLoaded()) {
        // The local shown is kept apart from showing, which a handler may already have cleared by
        // the time Show returns; the check below must still know that an ad went up.
        showing = shown = true;
        interstitial->Show();
    } else if (type == AdType::unskipablevideo && rewardBasedVideo &&
               rewardBasedVideo->IsLoaded()) {
        showing = shown = true;
        rewardBasedVideo->Show();
    }
    if (!shown) {
        // Nothing went on screen, so no close will ever end the wait: give up without an
        // answer, and let the requests queued behind this one go on.
        waitingForAdEnd = false;
        co_return;
    }
    co_await engine::WaitWhile([this] { return waitingForAdEnd; });
    if (onFinish) onFinish(result);
}

// Acts on banners alone; other types are just logged. Unlike HideBanner, it does not invoke
// onBannerHided.
void AdmobAdsProvider::HideAd(AdType type) {
    messages.push_back(std::string("HideAd ") + engine::ads::AdTypeName(type));
    if (type != AdType::banner) return;
    shouldShowBanner = false;
    if (bannerView) bannerView->Hide();
}

bool AdmobAdsProvider::IsAdReady(AdType type) {
    // An ad on screen makes every type report not ready, a loaded banner included.
    if (showing) return false;
    switch (type) {
        case AdType::banner:
            return bannerLoaded;
        case AdType::interstitial:
        case AdType::skipablevideo:
            return interstitial && interstitial->IsLoaded();
        case AdType::unskipablevideo:
            return rewardBasedVideo && rewardBasedVideo->IsLoaded();
    }
    return false;
}

void AdmobAdsProvider::HideBanner() {
    shouldShowBanner = false;
    if (bannerView) bannerView->Hide();
    onBannerHided.Invoke();
}

// --- Per frame ---------------------------------------------------------------------------------

void AdmobAdsProvider::ProviderUpdate() {
    // Unscaled time keeps the retries running when the game is slowed or paused.
    const float dt = engine::Time::UnscaledDeltaTime();
    // Only the failure handlers reset a timer, so a reload after a close comes after whatever
    // was left of it.
    auto countDown = [dt](bool& pending, float& timer) {
        if (!pending) return false;
        // With a timer of 2 and updates of 0.5 s, the fourth update reaches 0 and sends the
        // request. A timer already at or below 0 fires on the first update after its flag is
        // raised.
        timer -= dt;
        return timer <= 0;
    };
    if (countDown(requestBanner, requestBannerTimer)) RequestBanner();
    if (countDown(requestInterstitial, requestInterstitialTimer)) RequestInterstitial();
    if (countDown(requestRewardedVideo, requestRewardedVideoTimer)) RequestRewardBasedVideo();
    for (const std::string& m : messages) LogLine(m);
    messages.clear();
    // Several events of one kind between two updates merge into one call, and if both kinds
    // occurred, hidden is reported before shown.
    if (callBannerHided) onBannerHided.Invoke();
    if (callBannerShowed) onBannerShowed.Invoke();
    callBannerHided = callBannerShowed = false;
}

}  // namespace game
