// A small HTTP server on 127.0.0.1 for tests: it answers every request with one fixed answer,
// records the request lines, and stops by itself after a number of requests or a time, or when
// it is destroyed.
//
//   LoopbackHttpServer server(R"([{"acf": {"mac_version": 1.2}}])");
//   load("http://127.0.0.1:" + std::to_string(server.port()) + "/x");
//   server.requests();                                  // {"GET /x HTTP/1.1"}
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// One background thread accepts and answers connections one at a time. requests_ is the only state
// it shares with the test, guarded by lock_.
class LoopbackHttpServer {
public:
    // Binding to port 0 lets the system pick a free port, which getsockname reads back. The thread
    // starts after port_ is set, so port() needs no lock.
    explicit LoopbackHttpServer(std::string body, int maxRequests = 16,
                                std::chrono::seconds lifetime = std::chrono::seconds(30))
        : body_(std::move(body)), maxRequests_(maxRequests), deadline_(std::chrono::steady_clock::now() + lifetime) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    // serve notices stop_ within one 20 ms poll, plus any answer in progress. The listener is
    // closed only after the join, so serve never polls a closed descriptor.
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<std::string> requests() const {
        const std::lock_guard guard(lock_);
        return requests_;
    }

private:
    // Every accepted connection counts toward maxRequests_, even one that sends no complete
    // request.
    void serve() {
        int served = 0;
        while (!stop_ && served < maxRequests_ && std::chrono::steady_clock::now() < deadline_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            ++served;
            answer(client);
            close(client);
        }
    }

    // Gives up without recording or replying after 2 s of silence or on a closed connection. A
    // request that reaches 64 KiB without a blank line is still recorded and answered. Only the
    // first line, such as "GET /x HTTP/1.1", is kept.
    void answer(int client) {
        std::string request;
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 64 * 1024) {
            pollfd ready{client, POLLIN, 0};
            if (poll(&ready, 1, 2000) <= 0) return;
            const ssize_t n = read(client, chunk, sizeof chunk);
            if (n <= 0) return;
            request.append(chunk, static_cast<size_t>(n));
        }
        {
            const std::lock_guard guard(lock_);
            requests_.push_back(request.substr(0, request.find("\r\n")));
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
        size_t sent = 0;
        while (sent < reply.size()) {
            // MSG_NOSIGNAL turns a hung-up client into a failed send instead of a SIGPIPE in the
            // test process.
            const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    const std::string body_;
    const int maxRequests_;
    const std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    int port_ = 0;
    // Atomic, because the destructor writes it while serve reads it.
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
