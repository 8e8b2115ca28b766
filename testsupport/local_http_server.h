#pragma once

// Test support: a small HTTP server on 127.0.0.1 with a port of its own, for the tests of the
// HTTP client and of what fetches through it. One thread; every request gets the same answer,
// or none when told to hang. Never listens beyond the loopback address.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class LocalHttpServer {
  public:
    // answer: the raw bytes sent back (status line, headers and body); see HttpAnswer.
    explicit LocalHttpServer(std::string answer, bool hang = false);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Answers the requests for `path` ("/a/b.txt") with `answer` instead of the common one.
    void Answer(const std::string& path, std::string answer);
    std::string Url(const std::string& path) const;
    int Port() const { return port_; }

  private:
    void Serve();
    std::string AnswerFor(const std::string& request);

    std::string answer_;
    bool hang_;
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An HTTP/1.1 answer with that status ("200 OK"), body and extra header lines (each ending "\r\n").
std::string HttpAnswer(const std::string& status, const std::string& body, const std::string& extra = {});

// A loopback port where nothing listens (taken and released at once).
int UnusedLocalPort();

}  // namespace testsupport
