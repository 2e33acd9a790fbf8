#pragma once

// Our own ad network SDK, with no network behind it: the providers call it as they would call
// a vendor's SDK on a phone (initialise, create and load a banner, an interstitial or the shared
// rewarded video, show, and hear loaded, failed-to-load, opening, started, rewarded, closed), and
// a phone build swaps the vendors' SDKs in behind the same calls.
//
// Every load answers after `loadDelay` seconds and fills with the chance `fillRate`, else fails
// with `failMessage`. A full-screen advert is an overlay of our UI toolkit: a title, a progress
// bar over `videoLength` seconds and a close button once the video has run; while it is on
// screen the network holds a pause request of the game (GamePause); a rewarded video pays
// its reward when it has run. A simulated viewer presses close `closeDelay` seconds after the
// button appears (never, when negative: then only a real tap closes it), or halfway through the
// video when `closeEarly` is set. A shown banner is a strip at the top or the bottom.
//
// It runs at the start of each frame on unscaled time and draws its fills from a random source
// of its own, seeded from the runtime's seed: the same settings give the same callbacks at the
// same frames, in a window, headless or under the bot, and never disturb the game's own draws.

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class SceneObject;
class Text;
}  // namespace engine

namespace engine::ads {

class AdsSettings;
class SimAdNetwork;

struct SimAdConfig {
    float loadDelay = 1;
    float fillRate = 100;  // percent of loads that fill
    std::string failMessage = "No fill";
    float videoLength = 5;
    bool closeEarly = false;
    float closeDelay = 0.5f;

    // Keys "SIMLOADDELAY", "SIMFILLRATE", "SIMFAILMESSAGE", "SIMVIDEOLENGTH", "SIMCLOSEEARLY",
    // "SIMCLOSEDELAY", each defaulting to the value above.
    static SimAdConfig FromSettings(const AdsSettings& settings);
};

// What a load asks for: key-value extras (a content rating, say). Banners load plain.
struct SimAdRequest {
    std::map<std::string, std::string> extras;
};

enum class SimAdFormat { Banner, Interstitial, RewardedVideo };

// One advert object of the SDK. Its events run from the network's frame tick, never from
// inside a call the provider makes.
class SimAd {
public:
    struct Events {
        std::function<void()> loaded;
        std::function<void(const std::string& message)> failedToLoad;
        std::function<void()> opening;
        std::function<void()> started;
        std::function<void()> rewarded;
        std::function<void()> closed;
        std::function<void()> leavingApplication;
    };

    void Load(SimAdRequest request);
    bool IsLoaded() const { return state_ == State::Loaded || state_ == State::Shown; }
    // Full-screen: opens the overlay when loaded (nothing otherwise). Banner: shows the strip
    // now or as soon as it loads.
    void Show();
    // Banner only: takes the strip off the screen.
    void Hide();
    // The network forgets it; no event runs after this.
    void Destroy();

    SimAdFormat Format() const { return format_; }
    const std::string& UnitId() const { return unitId_; }
    const SimAdRequest& LastRequest() const { return request_; }
    int LoadCount() const { return loads_; }
    bool IsLoading() const { return state_ == State::Loading; }
    bool IsOnScreen() const;

    Events events;
    bool atTop = false;  // banner position
    bool smart = false;  // banner across the whole width

private:
    friend class SimAdNetwork;
    enum class State { Idle, Loading, Loaded, Shown, Destroyed };

    SimAdNetwork* network_ = nullptr;
    SimAdFormat format_ = SimAdFormat::Banner;
    std::string unitId_;
    SimAdRequest request_;
    State state_ = State::Idle;
    float timer_ = 0;
    int loads_ = 0;
    bool wantShown_ = false;  // banner
};

// The engine vendor's network has the shape of placements that load themselves: ask whether a
// placement is ready, show it, and hear how it finished.
class SimPlacementListener {
public:
    enum class ShowResult { Failed, Skipped, Finished };
    virtual ~SimPlacementListener() = default;
    virtual void OnReady(const std::string& placementId) = 0;
    virtual void OnError(const std::string& message) = 0;
    virtual void OnStart(const std::string& placementId) = 0;
    virtual void OnFinish(const std::string& placementId, ShowResult result) = 0;
};

class SimAdNetwork : public Subsystem {
public:
    explicit SimAdNetwork(Runtime& runtime);
    ~SimAdNetwork() override;
    // Before UI layout and input handling, after the runtime's clock has moved.
    int Priority() const override { return 40; }

    static SimAdNetwork& Current();

    // The advert side: an application id, then objects per ad unit.
    void Initialize(const std::string& appId);
    bool IsInitialized() const { return initialized_; }
    std::shared_ptr<SimAd> CreateBanner(const std::string& unitId, bool smart, bool atTop);
    std::shared_ptr<SimAd> CreateInterstitial(const std::string& unitId);
    // The SDK's one shared rewarded-video object; Load names the unit.
    std::shared_ptr<SimAd> RewardedVideo();
    void LoadRewardedVideo(SimAdRequest request, const std::string& unitId);

    // The placement side. Each placement loads at once, again after every show and 2 s after
    // every failed load.
    void InitializePlacements(const std::string& gameId, bool testMode,
                              const std::vector<std::string>& placementIds,
                              SimPlacementListener* listener);
    void RemovePlacementListener(SimPlacementListener* listener);
    bool IsPlacementReady(const std::string& placementId) const;
    void ShowPlacement(const std::string& placementId);

    // Read again at every Initialize; tests set it directly.
    SimAdConfig config;

    void BeginFrame() override;
    void OnSceneUnloading() override {}

    // The advert on screen (none when nothing full-screen shows), for the viewer and tests.
    SimAd* Showing() const { return showing_.get(); }
    // Presses the overlay's close button, as a tap would; false while the button is hidden.
    bool PressClose();
    SceneObject* OverlayObject() const;
    SceneObject* BannerObject() const;

private:
    friend class SimAd;
    struct Placement {
        std::shared_ptr<SimAd> ad;
        bool finished = false;  // the video ran to its end
    };

    std::shared_ptr<SimAd> Make(SimAdFormat format, const std::string& unitId);
    void StartLoad(SimAd& ad);
    void Open(const std::shared_ptr<SimAd>& ad);
    void Close();
    void TickLoads(float dt);
    void TickShowing(float dt);
    bool Fills();
    void BuildOverlay();
    void BuildBanner();
    void RefreshOverlay();
    void RefreshBanner();
    void PlacementEvents(const std::string& id, Placement& p);

    std::vector<std::shared_ptr<SimAd>> ads_;
    std::shared_ptr<SimAd> rewarded_;
    std::shared_ptr<SimAd> showing_;
    std::vector<std::shared_ptr<SimAd>> queued_;  // full-screen adverts waiting for the screen
    float shownFor_ = 0;
    bool rewardPaid_ = false;
    std::map<std::string, Placement> placements_;
    SimPlacementListener* listener_ = nullptr;
    std::mt19937 random_;
    bool initialized_ = false;

    Ref<SceneObject> overlay_;
    Ref<Text> title_;
    Ref<Text> countdown_;
    Ref<Image> progress_;
    Ref<SceneObject> closeButton_;
    Ref<SceneObject> banner_;
    Ref<RectTransform> bannerStrip_;
    Ref<RectTransform> bannerEdge_;
};

}  // namespace engine::ads
