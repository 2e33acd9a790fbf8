/*
 * Runs the choice between a paid continue and game over. Activate starts the CountDown routine
 * while continues remain; from there the countdown running out, the video's answer or Skip leads
 * to OnContinue or OnGameOver. Continue and GameOver stop the routine first, since it would
 * otherwise raise OnGameOver later. Each loaded level sets the count of used continues back to
 * zero.
 */
#include "game/screens/FailPanel.h"

#include <string>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/GameController.h"

namespace game {

TIPTOE_COMPONENT(FailPanel);
TIPTOE_METHOD(FailPanel, Activate);
TIPTOE_METHOD(FailPanel, ContinueForADS);
TIPTOE_METHOD(FailPanel, Continue);
TIPTOE_METHOD(FailPanel, Skip);

void FailPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("countDownTime", countDownTime);
    v("countDownProgressImage", countDownProgressImage);
    v("countDownProgressText", countDownProgressText);
    v("onCountDown", onCountDown);
    v("maxContinueCount", maxContinueCount);
    v("continueCount", continueCount);
    v("adTimeout", adTimeout);
    v("noVideoNote", noVideoNote);
    v("noVideoNoteTime", noVideoNoteTime);
}

void FailPanel::Awake() {
    if (EventManager* bus = EventManager::Instance())
        bus->AddListener(events::OnLevelLoaded, {this, &FailPanel::ResetContinues});
}

void FailPanel::Activate() {
    // Clears what an earlier opening left running, so that two countdowns never tick side by side.
    StopAllRoutines();
    advert_.Cancel();
    ShowNoVideoNote(false);
    if (continueCount < maxContinueCount)
        StartRoutine(CountDown());
    else
        Raise(events::OnGameOver);
}

engine::Routine FailPanel::CountDown() {
    float timer = countDownTime;
    while (timer > 0) {
        timer -= engine::Time::DeltaTime();
        // The note's time is counted only here, while the countdown runs. The first test stops the
        // subtraction once the note is gone, so it is hidden once, on the frame its time runs out.
        if (noteLeft_ > 0 && (noteLeft_ -= engine::Time::DeltaTime()) <= 0) ShowNoVideoNote(false);
        // The loop condition keeps this divisor above zero: a countDownTime of 0 skips the loop
        // altogether.
        const float left = timer / countDownTime;
        if (countDownProgressImage) countDownProgressImage->fillAmount = left > 0 ? left : 0;
        // Cutting off the fraction and adding 1 counts whole seconds down: with 4.98 seconds left
        // the text is 5, with 0.4 left it is 1.
        if (countDownProgressText)
            countDownProgressText->SetText(
                std::to_string(static_cast<int>(countDownTime * left) + 1));
        co_await engine::NextFrame();
    }
    if (countDownProgressImage) countDownProgressImage->fillAmount = 0;
    onCountDown.Invoke();
    Raise(events::OnGameOver);
}

void FailPanel::ContinueForADS() {
    if (advert_.IsWaiting()) return;  // a second tap while the video loads
    // Nothing to watch (no fill): say so, and the countdown goes on.
    if (!RewardedRequest::CanBeHad()) return ShowNoVideoNote(true);
    // Hidden by hand, because the next line stops the routine that would have timed the note out.
    ShowNoVideoNote(false);
    StopAllRoutines();
    const auto asked = advert_.Ask(adTimeout, [this](bool completed) {
        if (completed)
            Continue();
        else
            GameOver();
    });
    if (asked == RewardedRequest::Result::NoAdverts) GameOver();
}

bool FailPanel::IsNoVideoNoteShown() const {
    return noVideoNote && noVideoNote->GetSceneObject()->ActiveSelf();
}

void FailPanel::ShowNoVideoNote(bool show) {
    noteLeft_ = show ? noVideoNoteTime : 0;
    if (noVideoNote) noVideoNote->GetSceneObject()->SetActive(show);
}

void FailPanel::Continue() {
    StopAllRoutines();
    ShowNoVideoNote(false);
    advert_.Cancel();
    if (GameController* gc = GameController::Instance()) gc->AddLife();
    Raise(events::OnContinue);
    ++continueCount;
}

void FailPanel::Skip() {
    // While a video is awaited, its answer or the timeout decides the outcome, so a tap on skip is
    // ignored.
    if (advert_.IsWaiting()) return;
    GameOver();
}

void FailPanel::GameOver() {
    StopAllRoutines();
    ShowNoVideoNote(false);
    advert_.Cancel();
    Raise(events::OnGameOver);
}

}  // namespace game
