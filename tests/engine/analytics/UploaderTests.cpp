#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/analytics/Outbox.h"
#include "engine/analytics/Uploader.h"
#include "engine/core/Log.h"
#include "tests/engine/analytics/LoopbackServer.h"

using namespace engine;
using tests::LoopbackServer;

namespace {
// An outbox with three events and an uploader on a clock the test moves by hand.
struct Rig {
    Outbox outbox{""};
    double now = 100;
    std::unique_ptr<Uploader> uploader;
    explicit Rig(const std::string& endpoint, int batchSize = 2, int timeoutMs = 5000) {
        for (const char* name : {"A", "B", "C"}) {
            AnalyticsEvent e{
                .sink = "app_events", .name = name, .value = 1.5, .level = 3, .balance = 40};
            outbox.Append(e);
        }
        uploader = std::make_unique<Uploader>(outbox,
                                              UploadSettings{.endpoint = endpoint,
                                                             .batchSize = batchSize,
                                                             .retryMs = 1000,
                                                             .retryMaxMs = 3000,
                                                             .timeoutMs = timeoutMs},
                                              [this] { return now; });
    }
    // Polls as the frames would until the condition holds (at most 10 s of real time).
    bool PollUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            uploader->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Polls for a while and expects nothing to start.
    void PollIdle(int frames = 50) {
        for (int i = 0; i < frames; ++i) uploader->Poll();
        EXPECT_FALSE(uploader->InFlight());
    }
};

std::multiset<long long> DeliveredIds(const LoopbackServer& server) {
    std::multiset<long long> ids;
    for (const std::string& body : server.Bodies()) {
        const nlohmann::json batch = nlohmann::json::parse(body);
        for (const auto& e : batch["events"]) ids.insert(e["id"].get<long long>());
    }
    return ids;
}
}  // namespace

TEST(Uploader, DeliversEveryEventOnceInBatches) {
    LoopbackServer server;
    Rig rig(server.Url());
    ASSERT_TRUE(rig.PollUntil([&] { return rig.outbox.Count() == 0; }));
    rig.PollIdle();
    EXPECT_EQ(server.Bodies().size(), 2u);
    EXPECT_EQ(DeliveredIds(server), (std::multiset<long long>{1, 2, 3}));
    // An event stored once the outbox has run dry goes out too.
    AnalyticsEvent late{.sink = "publisher", .name = "D"};
    rig.outbox.Append(late);
    ASSERT_TRUE(rig.PollUntil([&] { return rig.outbox.Count() == 0; }));
    EXPECT_EQ(DeliveredIds(server), (std::multiset<long long>{1, 2, 3, 4}));
    // Only what the outbox holds: no personal data, and the same install id on every batch.
    nlohmann::json first = nlohmann::json::parse(server.Bodies()[0]);
    EXPECT_EQ(first["install_id"], rig.outbox.InstallId());
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(
        first["events"][0],
        nlohmann::json::parse(
            R"({"id":1,"sink":"app_events","name":"A","value":1.5,"level":3,"balance":40.0,"time":)" +
            std::to_string(first["events"][0]["time"].get<long long>()) + "}"));
}

// A 500, then a server that is gone, keep the rows and back off (1 s, then 2 s); once the
// server is back every row arrives exactly once.
TEST(Uploader, KeepsEventsWhileTheServerFailsOrIsDown) {
    LoopbackServer server(LoopbackServer::Mode::Error500);
    const int port = server.Port();
    Rig rig(server.Url(), 10);
    ASSERT_TRUE(rig.PollUntil([&] { return rig.uploader->FailuresInARow() == 1; }));
    EXPECT_EQ(rig.outbox.Count(), 3);
    EXPECT_DOUBLE_EQ(rig.uploader->NextAttemptAt(), 101);
    rig.PollIdle();  // nothing before the wait is over
    EXPECT_EQ(server.Bodies().size(), 1u);

    server.Stop();
    rig.now = 101;
    ASSERT_TRUE(rig.PollUntil([&] { return rig.uploader->FailuresInARow() == 2; }));
    EXPECT_EQ(rig.outbox.Count(), 3);
    EXPECT_DOUBLE_EQ(rig.uploader->NextAttemptAt(), 103);

    LoopbackServer back(LoopbackServer::Mode::Ok, port);
    rig.now = 103;
    ASSERT_TRUE(rig.PollUntil([&] { return rig.outbox.Count() == 0; }));
    EXPECT_EQ(rig.uploader->FailuresInARow(), 0);
    EXPECT_EQ(DeliveredIds(back), (std::multiset<long long>{1, 2, 3}));
}

// An endpoint that takes the request and never answers: every Poll returns at once while the
// transfer hangs, and the timeout counts as a failure that keeps the rows.
TEST(Uploader, AnUnansweredUploadTimesOutAndKeepsItsRows) {
    LoopbackServer server(LoopbackServer::Mode::Hang);
    Rig rig(server.Url(), 10, 300);
    ASSERT_TRUE(rig.PollUntil([&] { return !server.Bodies().empty(); }));
    EXPECT_TRUE(rig.uploader->InFlight());
    ASSERT_TRUE(rig.PollUntil([&] { return rig.uploader->FailuresInARow() == 1; }));
    EXPECT_EQ(rig.outbox.Count(), 3);
}

// A 2xx whose body runs on without end is no acknowledgement: the transfer stops at the cap and
// the rows stay for the next attempt.
TEST(Uploader, AnOverlongAnswerIsAFailureThatKeepsTheRows) {
    LoopbackServer server(LoopbackServer::Mode::HugeAnswer);
    Rig rig(server.Url(), 10);
    LogCapture log;
    ASSERT_TRUE(rig.PollUntil([&] { return rig.uploader->FailuresInARow() == 1; }));
    EXPECT_EQ(rig.outbox.Count(), 3);
    EXPECT_TRUE(log.Contains("answer longer than 65536 bytes"));
}

TEST(Uploader, StaysOffWithoutAnHttpEndpoint) {
    for (const std::string endpoint : {"", "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
        LogCapture log;
        Rig rig(endpoint);
        EXPECT_FALSE(rig.uploader->IsEnabled()) << endpoint;
        rig.PollIdle();
        EXPECT_EQ(rig.outbox.Count(), 3);
        EXPECT_EQ(log.Errors().size(), endpoint.empty() ? 0u : 1u) << endpoint;
    }
}
