#pragma once

// One rewarded video asked for by a screen or the shop. It answers its caller at most once per
// request, with watched true only for a video seen to its end; a tap while a request is under
// way asks for nothing (a double tap shows one video); an answer that arrives after the request
// was cancelled, replaced or its owner destroyed is dropped; no answer within the timeout
// (unscaled seconds) counts as not watched.

#include <functional>
#include <memory>

namespace game {

class RewardedRequest {
public:
    enum class Result { Asked, Busy, NoAdverts };

    RewardedRequest() = default;
    // The answer finds its request by address: a request stays where it was made.
    RewardedRequest(const RewardedRequest&) = delete;
    RewardedRequest& operator=(const RewardedRequest&) = delete;

    // Asks the scene's advert layer for a rewarded video; onAnswer(watched) runs on a later
    // frame (or at once when the layer answers at once). Busy while one is under way; NoAdverts
    // (nothing asked) when the scene has no advert layer.
    Result Ask(float timeoutSeconds, std::function<void(bool watched)> onAnswer);
    // Whether asking now can bring a video: the advert layer has started and a provider has
    // a rewarded video loaded (a network with no fill has none), or the layer grants rewards
    // without showing anything (adverts switched off).
    static bool CanBeHad();
    // Drops the answer of the request under way, if any; the next Ask asks again.
    void Cancel();
    bool IsWaiting() const { return waiting_; }

private:
    // Shared with the answer callback, which checks it is still this request's.
    struct Token {
        RewardedRequest* owner;
        int request;
    };
    std::shared_ptr<Token> token_;
    int request_ = 0;
    bool waiting_ = false;
};

}  // namespace game
