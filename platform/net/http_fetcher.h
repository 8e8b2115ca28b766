#pragma once

// HTTP GET as a seam: one real implementation over libcurl (timeouts, size cap, few redirects,
// TLS verified, http and https only) and one scripted for tests. It fetches bytes; what they
// mean is the caller's business.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform::net {

struct HttpLimits {
    std::chrono::milliseconds connectTimeout{10000};  // a server that does not answer at all
    std::chrono::milliseconds totalTimeout{60000};    // a server that answers and then stalls
    std::size_t maxBytes = 32u * 1024 * 1024;         // documents the program fetches are far smaller
    int maxRedirects = 3;                             // a moved document, never a loop
};

// Why a transfer failed, for the caller's own message; None when it did not.
enum class HttpFailure {
    None,
    BadAddress,        // not an http or https address, or not an address at all
    HostNotFound,      // the server's name does not resolve
    ConnectFailed,     // the server refused the connection or could not be reached
    TimedOut,          // no connection, or no complete answer, within the timeouts
    Tls,               // the secure connection failed, its certificate among other causes
    Interrupted,       // the connection broke before the answer was complete
    TooManyRedirects,  // more moves than the limits allow
    TooLarge,          // the answer is larger than the limits allow
    Other,
};

struct HttpResult {
    long status = 0;    // the HTTP status code; 0 when no answer came
    std::string bytes;  // the body
    std::string error;  // why the transfer failed (English, for logs); empty when it did not
    HttpFailure failure = HttpFailure::None;
    // A complete transfer that the server answered with a 2xx status.
    bool Succeeded() const {
        return failure == HttpFailure::None && error.empty() && status >= 200 && status < 300;
    }
};

class HttpFetcher {
  public:
    virtual ~HttpFetcher() = default;
    virtual HttpResult Get(const std::string& url, const HttpLimits& limits) = 0;
    HttpResult Get(const std::string& url) { return Get(url, HttpLimits{}); }
};

class CurlHttpFetcher final : public HttpFetcher {
  public:
    using HttpFetcher::Get;
    HttpResult Get(const std::string& url, const HttpLimits& limits) override;
};

// Answers each URL with its scripted result (a failure for any other) and records the requests.
class ScriptedHttpFetcher final : public HttpFetcher {
  public:
    using HttpFetcher::Get;
    void Answer(const std::string& url, HttpResult result) { answers_[url] = std::move(result); }
    const std::vector<std::string>& Requests() const { return requests_; }
    HttpResult Get(const std::string& url, const HttpLimits& limits) override;

  private:
    std::map<std::string, HttpResult> answers_;
    std::vector<std::string> requests_;
};

}  // namespace platform::net
