/*
 * Hands advert requests to one of several providers and passes the answers back. Providers are set
 * up once, when the settings are ready or the wait for them has run out. From then on Update runs
 * their callbacks, shows a wanted banner once one is loaded, and answers false to requests whose
 * time is up. Both ShowAd forms go through Dispatch, which answers at once when adverts are off
 * and otherwise gives the request to the provider that Choose finds.
 */
#include "engine/ads/AdsController.h"

#include <algorithm>
#include <cmath>

#include "engine/ads/AdsSettings.h"
#include "engine/ads/IAdsProvider.h"
#include "engine/ads/Logger.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/UISystem.h"

namespace engine::ads {

TIPTOE_COMPONENT(AdsController);

const char* AdTypeName(AdType type) {
    const char* name = EnumNames<AdType>().NameOf(static_cast<int>(type));
    return name ? name : "unknown";
}

// One answer that may come from a provider, from the timeout, or not at all.
struct AdsController::Pending {
    std::function<void(bool)> onFinish;
    double deadline = 0;
    bool answered = false;

    void Answer(bool result) {
        // The first answer wins: a provider that reports after the timeout has already said false
        // is ignored.
        if (answered) return;
        answered = true;
        // Released before the call, so a caller that asks again from its callback starts afresh.
        auto fn = std::move(onFinish);
        if (fn) fn(result);
    }
};

namespace {
Ref<AdsController>& InstanceRef() {
    static Ref<AdsController> instance;
    return instance;
}

bool IsOn(const Ref<Behaviour>& b) {
    return b && b->IsActiveAndEnabled();
}
}  // namespace

AdsController* AdsController::Instance() {
    // The scene is searched only while the reference is empty. The result is null when there is no
    // controller.
    Ref<AdsController>& ref = InstanceRef();
    if (!ref) ref = FindObjectOfType<AdsController>();
    return ref.Get();
}

void AdsController::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("providers", providers);
    v("settingsAsset", settingsAsset);
    v("settingsWaitTime", settingsWaitTime);
    v("adsDisabled", adsDisabled);
    v("noAds", noAds);
}

void AdsController::Awake() {
    Runtime* rt = Runtime::Current();
    settings_ = std::make_shared<AdsSettings>(
        AdsSettings::Load(settingsAsset, rt ? &rt->GetPrefs() : nullptr));
}

void AdsController::Start() {
    KeepBannerBand();
    BeginIfSettled();
}

// Screens and the camera keep clear of the banner's place for as long as banners are shown
// at all, not only while one is on screen: nothing moves when the first one loads.
void AdsController::KeepBannerBand() {
    if (Runtime* rt = Runtime::Current()) rt->Get<UISystem>().ReserveBanner(!adsDisabled && !noAds);
}

// Entries that are empty or are no IAdsProvider drop out. Disabled ones stay in, unlike in Choose,
// so they too get the settings and are told to hide adverts.
std::vector<IAdsProvider*> AdsController::Providers() const {
    std::vector<IAdsProvider*> out;
    for (const Ref<Behaviour>& b : providers)
        if (auto* p = dynamic_cast<IAdsProvider*>(b.Get())) out.push_back(p);
    return out;
}

void AdsController::BeginIfSettled() {
    if (ready) return;
    if (!settings_) settings_ = std::make_shared<AdsSettings>();
    // With settingsWaitTime at 5, setup starts as soon as the settings are ready, or after 5
    // seconds with the settings as they are.
    if (!settings_->IsReady() && waited_ < settingsWaitTime) return;
    // Two loops, so that each provider has its settings before the first Init runs.
    for (IAdsProvider* p : Providers()) p->SetSettings(settings_);
    for (IAdsProvider* p : Providers()) p->Init();
    // The first banner is wanted without anyone asking; ShowPendingBanner drops the wish if noAds
    // is set.
    if (!adsDisabled) bannerPending_ = true;
    ready = true;
}

void AdsController::Update() {
    KeepBannerBand();
    if (!ready) {
        // Unscaled time, so that slowing or pausing the game does not stretch the wait.
        waited_ += Time::UnscaledDeltaTime();
        BeginIfSettled();
    }
    if (ready) {
        ShowPendingBanner();
        for (const Ref<Behaviour>& b : providers) {
            if (!IsOn(b)) continue;
            if (auto* p = dynamic_cast<IAdsProvider*>(b.Get())) p->UpdateCallbacks().Invoke();
        }
    }
    ExpireTimeouts();
    Logger::Instance().Flush();
}

void AdsController::OnDestroy() {
    if (Runtime* rt = Runtime::Current())
        if (auto* ui = rt->Find<UISystem>()) ui->ReserveBanner(false);
    Logger::Instance().Flush();
    // Another controller may be the current one, and destroying this one must not clear that
    // reference.
    if (InstanceRef().Get() == this) InstanceRef() = nullptr;
}

void AdsController::ShowPendingBanner() {
    if (!bannerPending_) return;
    // A player who switched adverts off sees no banner, whatever was wanted before.
    if (adsDisabled || noAds) {
        bannerPending_ = false;
        return;
    }
    // List order alone decides here, without turns or chances. If none is ready the wish stays for
    // the next Update.
    for (const Ref<Behaviour>& b : providers) {
        if (!IsOn(b)) continue;
        auto* p = dynamic_cast<IAdsProvider*>(b.Get());
        if (p && p->IsAdReady(AdType::banner)) {
            bannerPending_ = false;
            p->ShowAd(AdType::banner, {});
            return;
        }
    }
}

// The first pass goes by turn and chance, with a fresh draw for each provider. With A at 30 and B
// at 50, both ready and allowed on this turn, A wins 30% of the draws and B half of the other 70%,
// so 35%. The remaining 35% fall to the second pass, which takes A as the first in the list.
IAdsProvider* AdsController::Choose(AdType type) {
    const bool even = shownCount_ % 2 == 0;
    for (const Ref<Behaviour>& b : providers) {
        if (!IsOn(b)) continue;
        auto* p = dynamic_cast<IAdsProvider*>(b.Get());
        if (!p || !(even ? p->OnEven() : p->OnOdd())) continue;
        // A draw in [0, 100): the inclusive range's top end is folded just below 100.
        const float draw = std::min(Random::Range(0.f, 100.f), std::nextafter(100.f, 0.f));
        // Strictly below, so a chance of 0 fails each draw and 100 passes each.
        if (draw < p->Chance() && p->IsAdReady(type)) return p;
    }
    // Turns and chances no longer count here: a loaded advert is preferred to none.
    for (const Ref<Behaviour>& b : providers) {
        if (!IsOn(b)) continue;
        auto* p = dynamic_cast<IAdsProvider*>(b.Get());
        if (p && p->IsAdReady(type)) return p;
    }
    return nullptr;
}

// True means that the answer was given or is now up to the provider; false means that answer was
// not called and the caller has to deal with it. Switched-off adverts answer true even before
// setup is done, so a game waiting on one goes on. noAds still lets unskipablevideo through.
bool AdsController::Dispatch(AdType type, const std::function<void(bool)>& answer) {
    if (adsDisabled || (noAds && type != AdType::unskipablevideo)) {
        answer(true);
        return true;
    }
    if (!ready) return false;
    IAdsProvider* chosen = Choose(type);
    if (!chosen) {
        // A banner nobody has loaded yet stays wanted: the first provider to load one shows it.
        if (type == AdType::banner) bannerPending_ = true;
        return false;
    }
    if (type == AdType::banner) bannerPending_ = false;
    // Counted before the call, so a request made from within the answer already sees the next
    // turn.
    ++shownCount_;
    chosen->ShowAd(type, answer);
    return true;
}

void AdsController::ShowAd(AdType type, std::function<void(bool)> onFinish) {
    auto once = std::make_shared<Pending>();
    once->onFinish = std::move(onFinish);
    // The result of Dispatch is not used: when no provider takes the request, onFinish is not
    // called. The form with a timeout answers false then.
    Dispatch(type, [once](bool result) { once->Answer(result); });
}

void AdsController::ShowAd(AdType type, std::function<void(bool)> onFinish, float timeoutSeconds) {
    auto pending = std::make_shared<Pending>();
    pending->onFinish = std::move(onFinish);
    // A negative, infinite or NaN timeout becomes 0, which leaves the request open only until the
    // next ExpireTimeouts.
    const float wait = std::isfinite(timeoutSeconds) ? std::max(0.f, timeoutSeconds) : 0.f;
    pending->deadline = Time::UnscaledTime() + wait;
    if (!Dispatch(type, [pending](bool result) { pending->Answer(result); })) {
        pending->Answer(false);
        return;
    }
    // The provider may have answered inside ShowAd already, and then there is nothing to wait for.
    if (!pending->answered) timeouts_.push_back(pending);
}

void AdsController::ExpireTimeouts() {
    const double now = Time::UnscaledTime();
    // Answers are given only after the list has been cleaned, because a callback may call ShowAd
    // and add to timeouts_ while erase_if is still walking it.
    std::vector<std::shared_ptr<Pending>> due;
    std::erase_if(timeouts_, [&](const std::shared_ptr<Pending>& p) {
        if (p->answered) return true;
        if (now < p->deadline) return false;
        due.push_back(p);
        return true;
    });
    for (auto& p : due) p->Answer(false);
}

void AdsController::HideAd(AdType type) {
    for (IAdsProvider* p : Providers()) p->HideAd(type);
}

// True means that an enabled provider has one loaded, not that ShowAd will display it: with
// adsDisabled set, that answers without showing anything.
bool AdsController::IsAdReady(AdType type) {
    for (const Ref<Behaviour>& b : providers) {
        if (!IsOn(b)) continue;
        auto* p = dynamic_cast<IAdsProvider*>(b.Get());
        if (p && p->IsAdReady(type)) return true;
    }
    return false;
}

}  // namespace engine::ads
