/*
 * Runs the win card from the award's display to its payout. Activate shows the award and starts
 * the wait for the continue button; GetAward pays, either directly or after a completed advert
 * asked for by GetForAds. Finish closes the sequence once the coins manager calls back, or at once
 * when there is none.
 */
#include "game/screens/WinPanel.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Haptics.h"
#include "engine/core/Log.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/FormattedText.h"
#include "game/shop/CoinsForAdsManager.h"

namespace game {

TIPTOE_COMPONENT(WinPanel);
TIPTOE_METHOD(WinPanel, Activate);
TIPTOE_METHOD(WinPanel, GetForAds);
// The signature picks the overload without arguments, since GetAward also exists with a count.
TIPTOE_METHOD_OF(WinPanel, GetAward, void (WinPanel::*)());

void WinPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("awardText", awardText);
    v("award", award);
    v("adsAward", adsAward);
    v("coinsCount", coinsCount);
    v("flyingFrom", flyingFrom);
    v("flyingTo", flyingTo);
    v("onGetAward", onGetAward);
    v("levelDoneSound", levelDoneSound);
    v("continueHandler", continueHandler);
    v("continueWaitTime", continueWaitTime);
    v("adTimeout", adTimeout);
}

void WinPanel::Activate() {
    // Ends a wait left from an earlier win, whose timer would otherwise bring the button up too
    // soon.
    StopAllRoutines();
    advert_.Cancel();  // a video asked for on an earlier win pays nothing now
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->PlaySound(levelDoneSound);
        audio->PlayVibration(engine::HapticType::Success);
    }
    if (awardText) awardText->SetValue(std::to_string(award));
    StartRoutine(ShowContinue());
}

engine::Routine WinPanel::ShowContinue() {
    if (continueHandler) continueHandler->SetActive(false);
    co_await engine::Seconds(continueWaitTime);
    if (continueHandler) continueHandler->SetActive(true);
}

void WinPanel::GetAward(int count) {
    // Stops the pending wait, or the continue button could come back during the payout.
    StopAllRoutines();
    if (continueHandler) continueHandler->SetActive(false);
    if (awardText) awardText->SetValue(std::to_string(count));
    // The callback may run after the panel is gone, so it holds a Ref and checks it instead of
    // capturing this.
    engine::Ref<WinPanel> self(this);
    auto done = [self] {
        if (WinPanel* panel = self.Get()) panel->Finish();
    };
    if (CoinsForAdsManager* coins = CoinsForAdsManager::Instance())
        coins->GetCoins(count, coinsCount, flyingFrom.Get(), flyingTo.Get(), done);
    else
        done();
}

void WinPanel::Finish() {
    onGetAward.Invoke();
    Raise(events::OnWinPanelFinish);
}

void WinPanel::GetForAds() {
    if (advert_.IsWaiting()) return;  // a second tap while the video loads
    engine::Log::Info("Try to get award for ads");
    advert_.Ask(adTimeout, [this](bool completed) {
        // A video that was not completed pays nothing and leaves the card as it is.
        if (completed) GetAward(adsAward);
    });
}

}  // namespace game
