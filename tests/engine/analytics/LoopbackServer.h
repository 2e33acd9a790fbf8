#pragma once

// A tiny HTTP server on 127.0.0.1 for the uploader's tests: it records every request body it
// receives and answers 200, 500, or nothing at all (the connection is held open) as told. It
// runs on its own thread for at most three minutes and only ever listens on the loopback address.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tests {

class LoopbackServer {
public:
    // HugeAnswer: 200 with a body of a mebibyte.
    enum class Mode { Ok, Error500, Hang, HugeAnswer };
    // Port 0 picks a free one.
    explicit LoopbackServer(Mode mode = Mode::Ok, int port = 0);
    ~LoopbackServer();

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }
    void SetMode(Mode mode) { mode_ = mode; }
    std::vector<std::string> Bodies() const;
    // Stops listening: connections are refused from now on.
    void Stop();

private:
    void Serve();
    void Handle(int client);

    std::atomic<Mode> mode_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace tests
