/*
 * Answers HTTP requests on the loopback address from a background thread, so a client can be
 * tested against good, failing, oversized and missing replies. The constructor listens and starts
 * the thread, which accepts one client at a time, reads the whole request, records its body and
 * replies as the mode says. Bodies and held connections are shared with the caller's thread under
 * the mutex. Stop ends the thread before it closes anything.
 */
#include "tests/engine/analytics/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tests {

namespace {
constexpr auto kLifetime = std::chrono::seconds(180);

// Reads one request; returns its body, or false when the client went away.
bool ReadRequest(int client, std::string& body) {
    // Limits each wait for data to 2 s, so a silent client cannot block the serving thread, and
    // with it Stop, for good.
    timeval timeout{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    size_t length = 0;
    for (;;) {
        if (headerEnd == std::string::npos &&
            (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const size_t at = data.find("Content-Length:");
            // 15 is the length of "Content-Length:". When the header is absent, at is npos, which
            // is larger than headerEnd, and the length becomes 0.
            length = at < headerEnd ? std::strtoul(data.c_str() + at + 15, nullptr, 10) : 0;
        }
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) {
            body = data.substr(headerEnd + 4, length);
            return true;
        }
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
    }
}
}  // namespace

LoopbackServer::LoopbackServer(Mode mode, int port) : mode_(mode) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0)
        throw std::runtime_error("loopback server: cannot listen on port " + std::to_string(port));
    // Port 0 lets the system choose a free port; this reads back the one in use.
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

void LoopbackServer::Stop() {
    // The thread sees the flag within one 20 ms poll when idle. It must be joined before the
    // listener is closed, because it still polls that descriptor, and the reset to -1 lets the
    // destructor call this again.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    std::lock_guard lock(mutex_);
    for (int c : held_) close(c);
    held_.clear();
}

std::vector<std::string> LoopbackServer::Bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
}

void LoopbackServer::Serve() {
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client >= 0) Handle(client);
    }
}

void LoopbackServer::Handle(int client) {
    std::string body;
    if (!ReadRequest(client, body)) {
        close(client);
        return;
    }
    const Mode mode = mode_;
    std::lock_guard lock(mutex_);
    // Recorded before the reply is sent, so a client that has its answer will find the body in
    // Bodies.
    bodies_.push_back(body);
    if (mode == Mode::Hang) {
        // The connection stays open without a reply until Stop closes it.
        held_.push_back(client);
        return;
    }
    if (mode == Mode::HugeAnswer) {
        const std::string huge =
            "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\nConnection: "
            "close\r\n\r\n" +
            std::string(1 << 20, 'x');
        send(client, huge.data(), huge.size(), MSG_NOSIGNAL);  // ends when the client hangs up
        close(client);
        return;
    }
    const char* answer = mode == Mode::Ok
                             ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"
                             : "HTTP/1.1 500 Internal Server Error\r\nContent-Length: "
                               "0\r\nConnection: close\r\n\r\n";
    send(client, answer, std::char_traits<char>::length(answer), MSG_NOSIGNAL);
    close(client);
}

}  // namespace tests
