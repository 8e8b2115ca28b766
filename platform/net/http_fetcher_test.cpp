#include "platform/net/http_fetcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace platform::net {
namespace {

// A one-thread HTTP server on 127.0.0.1 with a port of its own; it answers every request with
// the same bytes, or never answers when told to hang. Stops (and closes) when the test ends.
class LocalServer {
  public:
    explicit LocalServer(std::string answer, bool hang = false) : answer_(std::move(answer)), hang_(hang) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            char buffer[4096];
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 2000) > 0) {
                (void)recv(client, buffer, sizeof buffer, 0);
            }
            while (hang_ && !stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!hang_) {
                (void)send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }

    std::string answer_;
    bool hang_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string Answer(const std::string& status, const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

TEST(HttpFetcher, FetchesTheBodyAndTheStatus) {
    LocalServer ok(Answer("200 OK", "<a/>"));
    LocalServer missing(Answer("404 Not Found", "no"));
    CurlHttpFetcher http;
    const HttpResult r = http.Get(ok.Url("/EUR.xml"));
    EXPECT_TRUE(r.Succeeded()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.bytes, "<a/>");
    const HttpResult m = http.Get(missing.Url("/x.xml"));
    EXPECT_FALSE(m.Succeeded());
    EXPECT_EQ(m.status, 404);
}

TEST(HttpFetcher, EndsAServerThatHangsAtTheTimeout) {
    LocalServer hang("", true);
    CurlHttpFetcher http;
    HttpLimits limits;
    limits.totalTimeout = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    const HttpResult r = http.Get(hang.Url("/x.xml"), limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.error, "");
}

TEST(HttpFetcher, RefusesAnAnswerLargerThanTheCapAndEndlessRedirects) {
    LocalServer big(Answer("200 OK", std::string(5000, 'x')));
    CurlHttpFetcher http;
    HttpLimits limits;
    limits.maxBytes = 1000;
    const HttpResult r = http.Get(big.Url("/big"), limits);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.error, "the answer is larger than 1000 bytes");
    EXPECT_EQ(r.bytes, "");

    LocalServer loop(Answer("302 Found", "", "Location: /again\r\n"));
    const HttpResult l = http.Get(loop.Url("/start"));
    EXPECT_FALSE(l.Succeeded());
    EXPECT_NE(l.error, "");
}

TEST(HttpFetcher, RefusesSchemesOtherThanHttp) {
    CurlHttpFetcher http;
    const HttpResult r = http.Get("file:///etc/hostname");
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.error, "");
}

}  // namespace
}  // namespace platform::net
