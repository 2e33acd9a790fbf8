/*
 * Ask gives the advert layer a callback that holds only a weak reference to the current token, so
 * an answer arriving after Cancel or the owner's destruction finds no token and is dropped.
 */
#include "game/ads/RewardedRequest.h"

#include <utility>

#include "engine/ads/AdsController.h"

namespace game {

RewardedRequest::Result RewardedRequest::Ask(float timeoutSeconds,
                                             std::function<void(bool)> onAnswer) {
    if (waiting_) return Result::Busy;
    auto* ads = engine::ads::AdsController::Instance();
    if (!ads) return Result::NoAdverts;
    // Set before ShowAd, which may answer at once: set afterwards, it would leave the finished
    // request marked as waiting.
    waiting_ = true;
    token_ = std::make_shared<Token>(Token{this, ++request_});
    std::weak_ptr<Token> weak = token_;
    ads->ShowAd(
        engine::ads::AdType::unskipablevideo,
        [weak, onAnswer = std::move(onAnswer)](bool watched) {
            const std::shared_ptr<Token> token = weak.lock();
            if (!token || token->owner->request_ != token->request) return;
            // The request is closed before onAnswer runs, so the caller may Ask again from inside
            // it.
            token->owner->waiting_ = false;
            token->owner->token_.reset();
            if (onAnswer) onAnswer(watched);
        },
        timeoutSeconds);
    return Result::Asked;
}

bool RewardedRequest::CanBeHad() {
    auto* ads = engine::ads::AdsController::Instance();
    if (!ads) return false;
    if (ads->adsDisabled) return true;
    return ads->ready && ads->IsAdReady(engine::ads::AdType::unskipablevideo);
}

void RewardedRequest::Cancel() {
    ++request_;
    waiting_ = false;
    token_.reset();
}

}  // namespace game
