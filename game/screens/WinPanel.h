#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/ads/RewardedRequest.h"

namespace engine {
class AudioClip;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

class FormattedText;

// The screen after a won level: it shows the coin award, offers after a short wait to collect
// it or to watch a rewarded video for a bigger one, flies the coins to the balance and then
// announces "OnWinPanelFinish" (the next level follows).
class WinPanel : public engine::Behaviour {
public:
    engine::Ref<FormattedText> awardText;
    int award = 50;
    int adsAward = 250;
    int coinsCount = 10;  // coin sprites that fly to the balance
    engine::Ref<engine::Transform> flyingFrom;
    engine::Ref<engine::Transform> flyingTo;
    engine::Reaction onGetAward;
    std::shared_ptr<engine::AudioClip> levelDoneSound;
    engine::Ref<engine::SceneObject> continueHandler;  // the buttons, shown after the wait
    float continueWaitTime = 1;                        // seconds of game time
    float adTimeout = 10;                              // seconds of unscaled time

    // Opens the panel: sound, vibration, the amount, the buttons after the wait.
    void Activate();
    void GetAward() { GetAward(award); }
    void GetAward(int count);
    // The bigger award after a watched rewarded video; nothing changes when it is not watched.
    void GetForAds();
    bool IsWaitingForAd() const { return advert_.IsWaiting(); }

    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Routine ShowContinue();
    void Finish();

    RewardedRequest advert_;
};

}  // namespace game
