/*
 * Plays the part of an ad network inside the game: adverts load after a timed wait, fill by
 * chance, appear on canvases built here and report back through their event callbacks. BeginFrame
 * drives the timing, first for the full-screen advert on display, then for the loads. A
 * full-screen advert goes from Idle through Loading and Loaded to Shown and back to Idle, and
 * showing_ admits one at a time while others wait in queued_. Banners skip Shown; their strip is
 * worked out afresh from the advert list after each change. Placements are interstitials whose
 * events are translated into calls on a single listener.
 */
#include "engine/ads/SimAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "engine/ads/AdsSettings.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"

namespace engine::ads {

// Each lookup passes the field's own initial value as the default, so a missing or unreadable key
// leaves that field as SimAdConfig sets it.
SimAdConfig SimAdConfig::FromSettings(const AdsSettings& s) {
    SimAdConfig c;
    c.loadDelay = std::max(0.f, s.GetValue("SIMLOADDELAY", c.loadDelay));
    c.fillRate = std::clamp(s.GetValue("SIMFILLRATE", c.fillRate), 0.f, 100.f);
    c.failMessage = s.GetValue("SIMFAILMESSAGE", c.failMessage);
    c.videoLength = std::max(0.f, s.GetValue("SIMVIDEOLENGTH", c.videoLength));
    c.closeEarly = s.GetValue("SIMCLOSEEARLY", c.closeEarly);
    // Not clamped like the other times, because a negative delay has a meaning: TickShowing then
    // leaves the finished advert open until PressClose.
    c.closeDelay = s.GetValue("SIMCLOSEDELAY", c.closeDelay);
    return c;
}

// --- SimAd -----------------------------------------------------------------------------------

void SimAd::Load(SimAdRequest request) {
    if (state_ == State::Destroyed || !network_) return;
    request_ = std::move(request);
    network_->StartLoad(*this);
}

void SimAd::Show() {
    if (state_ == State::Destroyed || !network_) return;
    if (format_ == SimAdFormat::Banner) {
        // Only the wish is recorded, so a banner may be shown before it has loaded; the refresh at
        // the end of its load then brings it up.
        wantShown_ = true;
        network_->RefreshBanner();
        return;
    }
    if (state_ != State::Loaded) return;
    // The list is searched for the shared_ptr that owns this advert, because Open and the queue
    // must share ownership and a raw this cannot give that.
    for (const auto& ad : network_->ads_) {
        if (ad.get() != this) continue;
        // One full-screen advert at a time: a second one follows when the first closes.
        if (network_->showing_) {
            if (std::find(network_->queued_.begin(), network_->queued_.end(), ad) ==
                network_->queued_.end())
                network_->queued_.push_back(ad);
            return;
        }
        return network_->Open(ad);
    }
}

void SimAd::Hide() {
    if (format_ != SimAdFormat::Banner || !network_) return;
    // The load is kept, so a later Show brings the banner back without a new request.
    wantShown_ = false;
    network_->RefreshBanner();
}

void SimAd::Destroy() {
    if (state_ == State::Destroyed) return;
    // Set before anything else, because Close checks for this state and then returns without
    // running the closed event.
    state_ = State::Destroyed;
    events = {};
    if (!network_) return;
    SimAdNetwork* n = network_;
    auto self = [this](const std::shared_ptr<SimAd>& a) { return a.get() == this; };
    std::erase_if(n->queued_, self);
    std::erase_if(n->ads_, self);
    // Must follow the removal from ads_: the refresh walks that list, so the strip now goes to
    // another visible banner or is hidden.
    if (format_ == SimAdFormat::Banner) n->RefreshBanner();
    if (n->showing_.get() == this) n->Close();
}

bool SimAd::IsOnScreen() const {
    if (!network_) return false;
    if (format_ == SimAdFormat::Banner) return wantShown_ && IsLoaded();
    return network_->showing_.get() == this;
}

// --- SimAdNetwork ----------------------------------------------------------------------------

SimAdNetwork::SimAdNetwork(Runtime& runtime)
    : Subsystem(runtime), random_(runtime.Options().seed ^ 0xAD5u) {}

// Callers may hold adverts longer than the network lives. Clearing their back pointer makes later
// Load, Show and Hide calls return early, and the pause is released in case an advert was still on
// screen.
SimAdNetwork::~SimAdNetwork() {
    for (auto& ad : ads_) ad->network_ = nullptr;
    GetRuntime().GetPause().Unpause(this);
}

SimAdNetwork& SimAdNetwork::Current() {
    return Runtime::Current()->Get<SimAdNetwork>();
}

void SimAdNetwork::Initialize(const std::string& /*appId*/) {
    initialized_ = true;
}

// The network keeps its own reference in ads_ until Destroy, so an advert goes on loading and
// reporting even when the caller drops the returned pointer.
std::shared_ptr<SimAd> SimAdNetwork::Make(SimAdFormat format, const std::string& unitId) {
    auto ad = std::make_shared<SimAd>();
    ad->network_ = this;
    ad->format_ = format;
    ad->unitId_ = unitId;
    ads_.push_back(ad);
    return ad;
}

std::shared_ptr<SimAd> SimAdNetwork::CreateBanner(const std::string& unitId, bool smart,
                                                  bool atTop) {
    auto ad = Make(SimAdFormat::Banner, unitId);
    ad->smart = smart;
    ad->atTop = atTop;
    return ad;
}

std::shared_ptr<SimAd> SimAdNetwork::CreateInterstitial(const std::string& unitId) {
    return Make(SimAdFormat::Interstitial, unitId);
}

// One rewarded advert is shared by all callers and made on first use with an empty unit id, so
// handlers can be attached before LoadRewardedVideo supplies the id.
std::shared_ptr<SimAd> SimAdNetwork::RewardedVideo() {
    if (!rewarded_) rewarded_ = Make(SimAdFormat::RewardedVideo, "");
    return rewarded_;
}

void SimAdNetwork::LoadRewardedVideo(SimAdRequest request, const std::string& unitId) {
    auto ad = RewardedVideo();
    ad->unitId_ = unitId;
    ad->Load(std::move(request));
}

void SimAdNetwork::StartLoad(SimAd& ad) {
    // A load while on screen waits for the close; one while loading restarts the wait.
    if (ad.state_ == SimAd::State::Shown) return;
    // A Loaded advert drops back to Loading as well, so it cannot be opened until the new wait
    // ends. If it was queued, Close passes over it unless it has loaded again by its turn.
    ad.state_ = SimAd::State::Loading;
    ad.timer_ = config.loadDelay;
    ++ad.loads_;
    if (ad.format_ == SimAdFormat::Banner) RefreshBanner();
}

// Rates of 0 and 100 are settled without a draw and leave the random sequence where it was. In
// between, a rate of 30 fills when the draw from 0 to 100 falls below 30.
bool SimAdNetwork::Fills() {
    if (config.fillRate >= 100) return true;
    if (config.fillRate <= 0) return false;
    return std::uniform_real_distribution<float>(0, 100)(random_) < config.fillRate;
}

void SimAdNetwork::TickLoads(float dt) {
    // Events may create, load or destroy adverts: walk a copy.
    std::vector<std::shared_ptr<SimAd>> ads = ads_;
    for (const auto& ad : ads) {
        // Checked at each advert's turn, since an earlier event in this walk may have destroyed
        // it. Adverts created by an event are not in the copy and start counting next frame.
        if (ad->state_ != SimAd::State::Loading) continue;
        // With a delay of 1 s and frames of 0.4 s the timer runs 0.6, 0.2, -0.2, so the load ends
        // on the third tick. A zero delay also ends here, never inside Load.
        ad->timer_ -= dt;
        if (ad->timer_ > 0) continue;
        if (Fills()) {
            // The state changes before the event runs, so a loaded handler can call Show at once.
            ad->state_ = SimAd::State::Loaded;
            if (ad->format_ == SimAdFormat::Banner) RefreshBanner();
            if (ad->events.loaded) ad->events.loaded();
        } else {
            ad->state_ = SimAd::State::Idle;
            if (ad->format_ == SimAdFormat::Banner) RefreshBanner();
            if (ad->events.failedToLoad) ad->events.failedToLoad(config.failMessage);
        }
    }
}

// Both callers check beforehand that nothing is showing and that the advert is Loaded. The
// reference in showing_ keeps the advert alive while it is on screen.
void SimAdNetwork::Open(const std::shared_ptr<SimAd>& ad) {
    showing_ = ad;
    // The game stands still (and its sounds are paused) behind a full-screen advert, as behind
    // a vendor's advert, which takes the phone's screen and focus.
    GetRuntime().GetPause().Pause(this);
    ad->state_ = SimAd::State::Shown;
    shownFor_ = -1;  // the first tick opens it, so opening never runs inside Show
    rewardPaid_ = false;
    BuildOverlay();
    RefreshOverlay();
}

void SimAdNetwork::Close() {
    // The screen is freed before the closed event runs, so a handler may show another advert
    // directly. The local reference keeps the closing one alive until its handler returns.
    std::shared_ptr<SimAd> ad = std::move(showing_);
    showing_.reset();
    GetRuntime().GetPause().Unpause(this);
    if (overlay_) overlay_->SetActive(false);
    if (!ad || ad->state_ == SimAd::State::Destroyed) return;
    ad->state_ = SimAd::State::Idle;  // an advert is seen once; the provider loads the next
    if (ad->events.closed) ad->events.closed();
    // Skipped when the closed handler has already opened something. Otherwise queued adverts are
    // taken in order, those no longer Loaded are dropped, and the first that opens fills showing_
    // and ends the loop.
    while (!showing_ && !queued_.empty()) {
        std::shared_ptr<SimAd> next = queued_.front();
        queued_.erase(queued_.begin());
        if (next->state_ == SimAd::State::Loaded) Open(next);
    }
}

bool SimAdNetwork::PressClose() {
    // Refuses until the video has run its length: with a videoLength of 5, a press at 4.9 s
    // returns false and changes nothing.
    if (!showing_ || shownFor_ < config.videoLength) return false;
    Close();
    return true;
}

void SimAdNetwork::TickShowing(float dt) {
    if (!showing_) return;
    // A second reference, because a handler below may close or destroy the advert. It also lets
    // the later check tell whether this advert is still the one showing.
    std::shared_ptr<SimAd> ad = showing_;
    // The opening tick reports and draws but adds no time, so the video's clock starts with the
    // following frame.
    if (shownFor_ < 0) {
        shownFor_ = 0;
        if (ad->events.opening) ad->events.opening();
        if (ad->events.started) ad->events.started();
        RefreshOverlay();
        return;
    }
    shownFor_ += dt;
    const float length = config.videoLength;
    // Comes before the reward, so an advert cut short pays nothing. With a length of 10 it closes
    // on the first tick from 5 up to 10; a single long frame that jumps from 4 to 11 misses that
    // window and counts as a full view.
    if (config.closeEarly && shownFor_ >= length * 0.5f && shownFor_ < length) {
        Close();
        return;
    }
    if (shownFor_ >= length && !rewardPaid_) {
        // Set before the event so that one showing pays at most once, though this branch is passed
        // on every tick until the close.
        rewardPaid_ = true;
        if (ad->format_ == SimAdFormat::RewardedVideo && ad->events.rewarded) ad->events.rewarded();
    }
    if (showing_ != ad) return;  // the reward handler closed it
    // With a length of 5 and a delay of 3 the advert closes itself at 8 s.
    if (config.closeDelay >= 0 && shownFor_ >= length + config.closeDelay) {
        Close();
        return;
    }
    RefreshOverlay();
}

void SimAdNetwork::BeginFrame() {
    // Unscaled time, because Open pauses the game and the advert has to keep running meanwhile.
    // Showing goes before loading, so an advert reloaded in its closed handler already counts this
    // frame.
    const float dt = GetRuntime().GetTime().unscaledDeltaTime;
    TickShowing(dt);
    TickLoads(dt);
}

namespace {
constexpr float kPlacementRetry = 2;
}

// --- Placements --------------------------------------------------------------------------------

void SimAdNetwork::InitializePlacements(const std::string& /*gameId*/, bool /*testMode*/,
                                        const std::vector<std::string>& placementIds,
                                        SimPlacementListener* listener) {
    // Replaced on every call, while ids that already have an advert are skipped below. A repeated
    // call therefore changes the listener without restarting loads.
    listener_ = listener;
    for (const std::string& id : placementIds) {
        Placement& p = placements_[id];
        if (p.ad) continue;
        p.ad = Make(SimAdFormat::Interstitial, id);
        PlacementEvents(id, p);
        p.ad->Load({});
    }
}

void SimAdNetwork::PlacementEvents(const std::string& id, Placement& p) {
    // The handlers capture a raw pointer because they are stored in the advert itself; a
    // shared_ptr there would form a cycle that keeps it alive.
    SimAd* ad = p.ad.get();
    ad->events.loaded = [this, id] {
        if (listener_) listener_->OnReady(id);
    };
    ad->events.failedToLoad = [this, ad](const std::string& message) {
        if (listener_) listener_->OnError(message);
        // The network keeps trying on its own, 2 s after each failure.
        StartLoad(*ad);
        // Has to follow StartLoad, which sets the timer to loadDelay. With a loadDelay of 1 the
        // next attempt is decided 3 s after the failure.
        ad->timer_ += kPlacementRetry;
    };
    // The handler keeps a reference to the map entry, so the entry must neither move nor be erased
    // while the advert can still report.
    ad->events.started = [this, id, &p] {
        p.finished = false;
        if (listener_) listener_->OnStart(id);
    };
    // Placements have no reward event; a video that ran to its end has finished.
    ad->events.rewarded = nullptr;
    ad->events.closed = [this, id, ad] {
        // Close leaves shownFor_ alone, so it still holds the time of the advert just closed. It
        // is read before the listener runs, since OnFinish may open another advert and reset it.
        // With a length of 5, a close at 2.5 s gives Skipped.
        const bool finished = shownFor_ >= config.videoLength;
        ad->Load({});
        if (listener_)
            listener_->OnFinish(id, finished ? SimPlacementListener::ShowResult::Finished
                                             : SimPlacementListener::ShowResult::Skipped);
    };
}

void SimAdNetwork::RemovePlacementListener(SimPlacementListener* listener) {
    // Only the current listener is cleared, so an older one that signs off late does not silence
    // its successor.
    if (listener_ == listener) listener_ = nullptr;
}

bool SimAdNetwork::IsPlacementReady(const std::string& placementId) const {
    // Uses find rather than the index operator, which would add an entry without an advert for an
    // unknown id.
    auto it = placements_.find(placementId);
    return it != placements_.end() && it->second.ad->state_ == SimAd::State::Loaded;
}

void SimAdNetwork::ShowPlacement(const std::string& placementId) {
    auto it = placements_.find(placementId);
    if (it == placements_.end() || !IsPlacementReady(placementId)) {
        if (listener_) listener_->OnError("Placement not ready: " + placementId);
        // A refused show gives two calls, the error and then a Failed finish. The listener is
        // tested again because OnError may have removed it.
        if (listener_) listener_->OnFinish(placementId, SimPlacementListener::ShowResult::Failed);
        return;
    }
    // If another full-screen advert is up, this one is queued, and OnStart follows only once it
    // has opened and had its first tick.
    it->second.ad->Show();
}

// --- On screen ---------------------------------------------------------------------------------

namespace {

// The size is relative to the span between the anchors: with equal anchors it is the full size,
// while with anchors at both ends it is added to the parent's extent, so zero means as large as
// the parent.
RectTransform* Rect(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 pivot, Vector2 pos, Vector2 size) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* r = o->AddComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->sizeDelta = size;
    r->SetAnchoredPosition(pos);
    return r;
}

RectTransform* Centered(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    return Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
}

// Images let taps through unless asked otherwise; here the backdrop, the close disc and the banner
// strip ask for them.
Image* Fill(RectTransform* r, Color c, bool takesTaps = false) {
    auto* img = r->GetSceneObject()->AddComponent<Image>();
    img->color = c;
    img->raycastTarget = takesTaps;
    return img;
}

// A label with a key of the language table (or a symbol: a text that is no word of any
// language).
Text* Label(RectTransform* r, const std::string& key, int size, Color c,
            TextAnchor anchor = TextAnchor::MiddleCenter) {
    auto* t = r->GetSceneObject()->AddComponent<Text>();
    t->SetKey(key);
    t->fontSize = size;
    // Shrinks to fit the longer languages.
    t->resizeTextForBestFit = true;
    t->resizeTextMaxSize = size;
    t->resizeTextMinSize = size / 2;
    t->color = c;
    t->alignment = anchor;
    t->raycastTarget = false;
    return t;
}

// The canvases survive scene changes, as the network keeps using them. The overlay's order of 1000
// puts it in front of the banner's 999.
SceneObject* MakeCanvas(const char* name, int sortOrder) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<Canvas>()->sortOrder = sortOrder;
    DontDestroyOnLoad(o);
    return o;
}

Text* Symbol(RectTransform* r, const std::string& symbol, int size, Color c) {
    Text* t = Label(r, "", size, c);
    t->SetText(symbol);
    return t;
}

RectTransform* Stretched(const char* name, Transform* parent) {
    return Rect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

// A full-screen panel fitted to the window's safe area, for everything that must stay visible.
Transform* SafePanel(SceneObject* canvas) {
    RectTransform* safe = Stretched("Safe", canvas->GetTransform());
    safe->GetSceneObject()->AddComponent<SafeArea>();
    return safe->GetTransform();
}

const Color kInk{0.97f, 0.97f, 0.95f, 1};
const Color kMuted{0.62f, 0.67f, 0.78f, 1};
const Color kGold{1, 0.78f, 0.25f, 1};

}  // namespace

void SimAdNetwork::BuildOverlay() {
    // Built at the first Open and reused afterwards; Close merely deactivates it, and
    // RefreshOverlay sets everything that differs between adverts.
    if (overlay_) return;
    SceneObject* root = MakeCanvas("SimAdOverlay", 1000);
    // The backdrop takes every tap, so nothing underneath reacts while the advert runs; the
    // rest keeps clear of notches and the home bar.
    Fill(Stretched("Backdrop", root->GetTransform()), {0.06f, 0.07f, 0.11f, 0.97f}, true);
    Transform* t = SafePanel(root);
    Label(Rect("Badge", t, {0, 1}, {0, 1}, {0, 1}, {60, -70}, {600, 80}), "ad.badge", 44, kGold,
          TextAnchor::MiddleLeft);
    auto* disc = Fill(Centered("Screen", t, {0, 180}, {460, 460}), {0.28f, 0.5f, 0.92f, 1});
    disc->sprite = MakeDiscSprite(256, 0, 1);
    Symbol(Centered("Play", t, {14, 180}, {300, 300}), "\u25B6", 200, kInk);
    title_ = Label(Centered("Title", t, {0, 620}, {1000, 150}), "", 96, kInk);
    Label(Centered("Network", t, {0, 520}, {1000, 70}), "ad.network", 40, kMuted);
    Fill(Centered("BarBack", t, {0, -240}, {860, 36}), {1, 1, 1, 0.15f});
    progress_ = Fill(Centered("Bar", t, {0, -240}, {860, 36}), kGold);
    progress_->type = Image::Type::Filled;
    countdown_ = Label(Centered("Countdown", t, {0, -330}, {1000, 80}), "", 48, kMuted);
    RectTransform* close = Rect("Close", t, {1, 1}, {1, 1}, {1, 1}, {-50, -50}, {150, 150});
    auto* closeDisc = Fill(close, {1, 1, 1, 0.18f}, true);
    closeDisc->sprite = disc->sprite;
    Symbol(Centered("X", close->GetTransform(), {0, 4}, {150, 150}), "\u2715", 72, kInk);
    auto* button = close->GetSceneObject()->AddComponent<Button>();
    // The handler needs no check of its own, since PressClose tests the elapsed time itself.
    button->onClickListeners.Add([this] { PressClose(); });
    closeButton_ = close->GetSceneObject();
    overlay_ = root;
}

void SimAdNetwork::RefreshOverlay() {
    if (!overlay_ || !showing_) return;
    overlay_->SetActive(true);
    const float length = config.videoLength;
    const float run = std::max(0.f, shownFor_);
    const bool rewarded = showing_->format_ == SimAdFormat::RewardedVideo;
    if (title_) title_->SetKey(rewarded ? "ad.rewarded" : "ad.title");
    // A zero length shows a full bar instead of dividing by zero.
    if (progress_) progress_->fillAmount = length > 0 ? std::min(1.f, run / length) : 1;
    // Rounded up so that the countdown reaches 0 only when the video is over: a length of 5 with
    // 1.2 s run leaves 3.8 and shows 4.
    const int left = static_cast<int>(std::ceil(std::max(0.f, length - run)));
    if (countdown_ && left > 0) {
        if (TextTable* table = TextTable::Current())
            countdown_->SetText(table->Plural(rewarded ? "ad.reward_in" : "ad.closes_in", left));
    } else if (countdown_) {
        countdown_->SetKey(rewarded ? "ad.reward_earned" : "ad.thanks");
    }
    // The same condition under which PressClose accepts, so the button appears just when it starts
    // to work.
    if (closeButton_) closeButton_->SetActive(run >= length);
}

void SimAdNetwork::BuildBanner() {
    if (banner_) return;
    SceneObject* root = MakeCanvas("SimAdBanner", 999);
    RectTransform* strip =
        Rect("Strip", SafePanel(root), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 170});
    Fill(strip, {0.98f, 0.97f, 0.93f, 1}, true);
    bannerEdge_ = Rect("Edge", strip->GetTransform(), {0, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 4});
    Fill(bannerEdge_, {0.85f, 0.62f, 0.12f, 1});
    RectTransform* badge =
        Rect("Badge", strip->GetTransform(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {30, 0}, {90, 64});
    Fill(badge, kGold);
    Label(Centered("Ad", badge->GetTransform(), {0, 0}, {90, 64}), "ad.banner_badge", 36,
          {0.2f, 0.15f, 0.05f, 1});
    // Starts 150 in, clear of the badge, and is 180 narrower than the strip, which leaves 30 at
    // the right: on a strip 1080 wide it spans 150 to 1050.
    Label(Rect("Text", strip->GetTransform(), {0, 0}, {1, 1}, {0, 0.5f}, {150, 0}, {-180, 0}),
          "ad.banner", 40, {0.2f, 0.22f, 0.28f, 1}, TextAnchor::MiddleLeft);
    bannerStrip_ = strip;
    banner_ = root;
}

void SimAdNetwork::RefreshBanner() {
    const SimAd* shown = nullptr;
    // The walk does not stop at the first match, so when several banners are wanted and loaded,
    // the one created last wins.
    for (const auto& ad : ads_)
        if (ad->format_ == SimAdFormat::Banner && ad->IsOnScreen()) shown = ad.get();
    if (!shown) {
        if (banner_) banner_->SetActive(false);
        return;
    }
    // Must come before the strip and edge are fetched, since the first call creates them. The
    // placement set while building is overwritten below for the banner at hand.
    BuildBanner();
    banner_->SetActive(true);
    // A standard banner is a centred strip; a smart one runs the whole width.
    const float y = shown->atTop ? 1.f : 0.f;
    RectTransform* strip = bannerStrip_.Get();
    strip->anchorMin = shown->smart ? Vector2{0, y} : Vector2{0.5f, y};
    strip->anchorMax = shown->smart ? Vector2{1, y} : Vector2{0.5f, y};
    strip->pivot = {0.5f, y};
    strip->sizeDelta = shown->smart ? Vector2{0, 170} : Vector2{960, 150};
    strip->SetAnchoredPosition({0, 0});
    RectTransform* edge = bannerEdge_.Get();
    // The edge line sits on the side facing the game: a banner at the top has y = 1, so its line
    // goes to the strip's bottom at 0.
    edge->anchorMin = {0, 1 - y};
    edge->anchorMax = {1, 1 - y};
    edge->SetAnchoredPosition({0, 0});
}

// The object stays after a close, merely inactive, so its existence does not mean that an advert
// is on screen.
SceneObject* SimAdNetwork::OverlayObject() const {
    return overlay_.Get();
}
SceneObject* SimAdNetwork::BannerObject() const {
    return banner_.Get();
}

}  // namespace engine::ads
