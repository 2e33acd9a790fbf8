#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/ads/RewardedRequest.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

// The screen after the last life: it offers one continue per level, paid with a rewarded
// video, against a countdown; when the countdown runs out, the video is not watched or the
// level's continues are used up, the game is over ("OnGameOver"). A continue gives a life back
// and play goes on ("OnContinue").
//
// The ad layer may never answer a request; the panel asks with a timeout, and no answer counts
// as a video not watched, so the player is never left in front of a frozen panel. When no
// video can be had at all (no fill), a tap on continue shows the short noVideoNote instead and
// the countdown goes on, so the player sees why nothing happens and keeps the choice.
class FailPanel : public engine::Behaviour {
public:
    float countDownTime = 5;  // seconds of game time
    engine::Ref<engine::Image> countDownProgressImage;
    engine::Ref<engine::Text> countDownProgressText;
    engine::Reaction onCountDown;
    int maxContinueCount = 1;
    int continueCount = 0;
    float adTimeout = 10;  // seconds of unscaled time to wait for the advert's answer
    engine::Ref<engine::Text> noVideoNote;  // "No video available", off until needed
    float noVideoNoteTime = 2;              // seconds of game time the note stays up

    // Opens the panel: the countdown, or at once game over when no continue is left.
    void Activate();
    // The continue offer: a rewarded video, then Continue or game over.
    void ContinueForADS();
    // Gives a life back and resumes the level.
    void Continue();
    // The player declines the offer: game over at once.
    void Skip();
    bool IsWaitingForAd() const { return advert_.IsWaiting(); }
    bool IsNoVideoNoteShown() const;

    void Reflect(engine::FieldVisitor& v) override;
    // Registers the reset of the continue count under "OnLevelLoaded".
    void Awake() override;

private:
    engine::Routine CountDown();
    void GameOver();
    void ResetContinues() { continueCount = 0; }
    void ShowNoVideoNote(bool show);

    float noteLeft_ = 0;
    RewardedRequest advert_;  // the continue's video; answers to an older one are not heard
};

}  // namespace game
