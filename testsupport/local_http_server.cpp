#include "testsupport/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

namespace {

// How long the server waits for a request's bytes, and how often it looks for the end of the test.
constexpr int kRequestWaitMs = 2000;
// When idle, Serve checks stop_ at least this often, so the destructor's join returns soon after
// stop_ is set.
constexpr int kStopPollMs = 50;

// Binding port 0 lets the kernel choose a free port; getsockname reads that choice back into
// `port`.
int Listen(int& port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(s, 8);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

}  // namespace

// listener_ and port_ are set before the thread starts, so Serve and Url see their final values.
LocalHttpServer::LocalHttpServer(std::string answer, bool hang) : answer_(std::move(answer)), hang_(hang) {
    listener_ = Listen(port_);
    thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    // Serve may still be in the request wait when stop_ is set, so join can take up to
    // kRequestWaitMs.
    stop_ = true;
    thread_.join();
    close(listener_);
}

void LocalHttpServer::Answer(const std::string& path, std::string answer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = std::move(answer);
}

// The answer for the request's path ("GET /path HTTP/1.1"), or the common one.
std::string LocalHttpServer::AnswerFor(const std::string& request) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The path lies between the first and second space. For "GET /a/b.txt HTTP/1.1", start is 3
    // and end is 12, so substr(4, 8) gives "/a/b.txt". A request with fewer than two spaces,
    // including an empty one, gets the common answer.
    const auto start = request.find(' ');
    const auto end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end != std::string::npos) {
        const auto it = answers_.find(request.substr(start + 1, end - start - 1));
        if (it != answers_.end()) {
            return it->second;
        }
    }
    return answer_;
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::Serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // A timeout or an error goes back round the loop, so stop_ is checked again.
        if (poll(&p, 1, kStopPollMs) <= 0) {
            continue;
        }
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        char buffer[4096];
        std::string request;
        pollfd c{client, POLLIN, 0};
        // Only one recv is made, so paths are matched within the first 4096 bytes. If nothing
        // arrives within the wait, the request stays empty and gets the common answer.
        if (poll(&c, 1, kRequestWaitMs) > 0) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            request.assign(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        // In hang mode the client stays connected without a reply until the destructor sets stop_;
        // then it is closed with nothing sent.
        while (hang_ && !stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
        }
        if (!hang_) {
            // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE in the
            // test process.
            const std::string answer = AnswerFor(request);
            (void)send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        close(client);
    }
}

// HttpAnswer("200 OK", "hi") gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection:
// close\r\n\r\nhi". Any `extra` lines go before the blank line that ends the headers.
std::string HttpAnswer(const std::string& status, const std::string& body, const std::string& extra) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

int UnusedLocalPort() {
    int port = 0;
    const int s = Listen(port);
    // Closing the socket leaves nothing listening on the returned port.
    close(s);
    return port;
}

}  // namespace testsupport
