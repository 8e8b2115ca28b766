/*
 * Fetches a URL with libcurl into an HttpResult, bounded by the size, redirect and time limits,
 * and offers a scripted fetcher that answers tests from prepared results. The curl fetcher
 * configures an easy handle and streams the body through a write callback that stops at the byte
 * limit. It then maps the curl code to an HttpFailure and error text, and clears the body whenever
 * an error is set.
 */
#include "platform/net/http_fetcher.h"

#include <curl/curl.h>

#include <memory>

namespace platform::net {

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

// Shared with the write callback through CURLOPT_WRITEDATA; tooLarge records that the callback
// itself ended the transfer.
struct Sink {
    std::string* bytes;
    std::size_t maxBytes;
    bool tooLarge = false;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // With maxBytes 100, 60 bytes held and a 50-byte chunk, 110 exceeds the limit and nothing of
    // the chunk is kept; returning fewer bytes than given makes libcurl abort.
    if (sink->bytes->size() + n > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // ends the transfer
    }
    sink->bytes->append(data, n);
    return n;
}

HttpFailure FailureOf(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HttpFailure::BadAddress;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return HttpFailure::HostNotFound;
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::ConnectFailed;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
            return HttpFailure::Tls;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
            return HttpFailure::Interrupted;
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpFailure::TooManyRedirects;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpFailure::TooLarge;
        default:
            return HttpFailure::Other;
    }
}

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

HttpResult CurlHttpFetcher::Get(const std::string& url, const HttpLimits& limits) {
    // Function-local static: curl_global_init runs once, on the first fetch, and cleanup at
    // program exit.
    static CurlGlobal global;
    HttpResult result;
    std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
    if (!curl) {
        result.error = "the HTTP client could not start";
        result.failure = HttpFailure::Other;
        return result;
    }
    Sink sink{&result.bytes, limits.maxBytes};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only http and https are accepted, both for the first request and for any redirect.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Lets libcurl refuse an answer whose announced size is too large; the write callback covers
    // answers without a known length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    // Tested first because the callback's abort surfaces as a write error, which FailureOf would
    // map to Other.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "the answer is larger than " + std::to_string(limits.maxBytes) + " bytes";
        result.failure = HttpFailure::TooLarge;
    } else if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
        result.failure = FailureOf(code);
    }
    if (!result.error.empty()) {
        result.bytes.clear();
    }
    return result;
}

// Records every requested URL in order and returns the prepared answer; an unknown URL fails as
// ConnectFailed, and the limits are ignored.
HttpResult ScriptedHttpFetcher::Get(const std::string& url, const HttpLimits&) {
    requests_.push_back(url);
    const auto it = answers_.find(url);
    if (it == answers_.end()) {
        HttpResult failure;
        failure.error = "Couldn't connect to server";
        failure.failure = HttpFailure::ConnectFailed;
        return failure;
    }
    return it->second;
}

}  // namespace platform::net
