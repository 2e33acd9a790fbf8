#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ads/AdsController.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/ads/RewardedRequest.h"
#include "tests/game/screens/HandAdProvider.h"
#include "tests/support/Frame.h"

using namespace engine;
using game::RewardedRequest;
using Result = RewardedRequest::Result;

namespace {

struct Rewarded : ::testing::Test {
    Runtime rt;
    HandAdProvider* network = nullptr;
    std::vector<bool> answers;

    void SetUp() override {
        auto* adsObject = SceneObject::Create("ads");
        network = adsObject->AddComponent<HandAdProvider>();
        auto* ads = adsObject->AddComponent<ads::AdsController>();
        ads->settingsWaitTime = 0;
        ads->providers = {network};
        rt.Step(kDt);
    }
    auto Record() {
        return [this](bool watched) { answers.push_back(watched); };
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i) rt.Step(kDt);
    }
};
}  // namespace

// A double tap shows one video and is answered once; the next tap asks again.
TEST_F(Rewarded, ASecondAskWhileOneIsUnderWayAsksNothing) {
    RewardedRequest request;
    EXPECT_EQ(request.Ask(10, Record()), Result::Asked);
    EXPECT_EQ(request.Ask(10, Record()), Result::Busy);
    ASSERT_EQ(network->asked.size(), 1u);
    EXPECT_TRUE(request.IsWaiting());
    network->asked[0](true);
    network->asked[0](false);  // a network that answers twice is heard once
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    EXPECT_FALSE(request.IsWaiting());
    EXPECT_EQ(request.Ask(10, Record()), Result::Asked);
    EXPECT_EQ(network->asked.size(), 2u);
}

// An answer to a cancelled request, to one replaced by a newer one, or to a request whose
// owner is gone, is dropped; a request nobody answers counts as not watched after the timeout.
TEST_F(Rewarded, StaleAnswersAreDroppedAndSilenceTimesOut) {
    RewardedRequest request;
    request.Ask(10, Record());
    request.Cancel();
    request.Ask(10, Record());
    network->asked[0](true);  // the cancelled one: not heard
    EXPECT_TRUE(answers.empty());
    network->asked[1](true);
    EXPECT_EQ(answers, (std::vector<bool>{true}));

    auto gone = std::make_unique<RewardedRequest>();
    gone->Ask(10, Record());
    gone.reset();
    network->asked[2](true);
    EXPECT_EQ(answers.size(), 1u);

    answers.clear();
    request.Ask(2, Record());
    Seconds(1.5f);
    EXPECT_TRUE(answers.empty());
    Seconds(1.f);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    network->asked[3](true);  // too late
    EXPECT_EQ(answers, (std::vector<bool>{false}));
}

TEST(RewardedWithoutAdverts, ASceneWithoutAnAdvertLayerAsksNothing) {
    Runtime rt;
    RewardedRequest request;
    bool answered = false;
    EXPECT_EQ(request.Ask(10, [&](bool) { answered = true; }), Result::NoAdverts);
    EXPECT_FALSE(request.IsWaiting());
    EXPECT_FALSE(answered);
}
