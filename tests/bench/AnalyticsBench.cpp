// Costs the analytics add to a frame: storing one event (a committed row), and the uploader's
// per-frame poll with nothing to send and with an upload in flight.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "engine/analytics/Outbox.h"
#include "engine/analytics/Uploader.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
std::string BenchDir() {
    std::string dir = (fs::temp_directory_path() / "tiptoe_bench_analytics").string();
    fs::remove_all(dir);
    return dir;
}

AnalyticsEvent Win() {
    return AnalyticsEvent{
        .sink = "app_events", .name = "LevelComplete", .value = 120, .level = 5, .balance = 120};
}

void OutboxAppend(benchmark::State& state) {
    Outbox outbox(BenchDir());
    for (auto _ : state) {
        AnalyticsEvent e = Win();
        outbox.Append(e);
    }
}
BENCHMARK(OutboxAppend);

void UploaderPollIdle(benchmark::State& state) {
    Outbox outbox(BenchDir());
    Uploader uploader(outbox, {.endpoint = "http://127.0.0.1:9/events"});
    for (auto _ : state) uploader.Poll();
}
BENCHMARK(UploaderPollIdle);

// A listener that never accepts: the connection completes in the kernel and the upload waits
// for an answer that never comes.
void UploaderPollInFlight(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 4);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    Outbox outbox(BenchDir());
    for (int i = 0; i < 50; ++i) {
        AnalyticsEvent e = Win();
        outbox.Append(e);
    }
    Uploader uploader(
        outbox,
        {.endpoint = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/events",
         .timeoutMs = 600000});
    uploader.Poll();
    for (auto _ : state) uploader.Poll();
    if (!uploader.InFlight()) state.SkipWithError("the upload did not stay in flight");
    close(listener);
}
BENCHMARK(UploaderPollInFlight);
}  // namespace

BENCHMARK_MAIN();
