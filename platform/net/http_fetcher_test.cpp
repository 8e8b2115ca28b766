/*
 * Exercises CurlHttpFetcher against local test servers, and ScriptedHttpFetcher on its own. Each
 * test builds its servers, fetches, then checks the status, the body, the English error and the
 * HttpFailure kind together, because Succeeded needs all of them to agree. Failures are provoked
 * in three ways: through HttpLimits (a short timeout, a small size cap), through the servers'
 * answers (a redirect loop, a body cut short) and through addresses curl cannot use.
 */
#include "platform/net/http_fetcher.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/local_http_server.h"

namespace platform::net {
namespace {

using testsupport::HttpAnswer;
using LocalServer = testsupport::LocalHttpServer;

TEST(HttpFetcher, FetchesTheBodyAndTheStatus) {
    LocalServer ok(HttpAnswer("200 OK", "<a/>"));
    LocalServer missing(HttpAnswer("404 Not Found", "no"));
    CurlHttpFetcher http;
    const HttpResult r = http.Get(ok.Url("/EUR.xml"));
    EXPECT_TRUE(r.Succeeded()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.bytes, "<a/>");
    // The 404 case checks that status is still filled in even though Succeeded is false.
    const HttpResult m = http.Get(missing.Url("/x.xml"));
    EXPECT_FALSE(m.Succeeded());
    EXPECT_EQ(m.status, 404);
}

TEST(HttpFetcher, EndsAServerThatHangsAtTheTimeout) {
    LocalServer hang("", true);
    CurlHttpFetcher http;
    HttpLimits limits;
    // Only the total timeout is lowered, so the stall after connecting is what must end the
    // transfer. The five-second bound is far above 300 ms and far below the 60 s default, so it
    // catches a limit that is ignored.
    limits.totalTimeout = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    const HttpResult r = http.Get(hang.Url("/x.xml"), limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.error, "");
    EXPECT_EQ(r.failure, HttpFailure::TimedOut);
}

TEST(HttpFetcher, RefusesAnAnswerLargerThanTheCapAndEndlessRedirects) {
    LocalServer big(HttpAnswer("200 OK", std::string(5000, 'x')));
    CurlHttpFetcher http;
    HttpLimits limits;
    // The body is 5000 bytes against a cap of 1000, so the transfer must end as TooLarge and hand
    // back no partial body.
    limits.maxBytes = 1000;
    const HttpResult r = http.Get(big.Url("/big"), limits);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.error, "the answer is larger than 1000 bytes");
    EXPECT_EQ(r.failure, HttpFailure::TooLarge);
    EXPECT_EQ(r.bytes, "");

    // The server's one scripted answer is a 302 to /again, so following it only meets the same
    // move again, and the default limit of 3 redirects must end the transfer.
    LocalServer loop(HttpAnswer("302 Found", "", "Location: /again\r\n"));
    const HttpResult l = http.Get(loop.Url("/start"));
    EXPECT_FALSE(l.Succeeded());
    EXPECT_NE(l.error, "");
    EXPECT_EQ(l.failure, HttpFailure::TooManyRedirects);
}

TEST(HttpFetcher, RefusesSchemesOtherThanHttp) {
    CurlHttpFetcher http;
    const HttpResult r = http.Get("file:///etc/hostname");
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.error, "");
    EXPECT_EQ(r.failure, HttpFailure::BadAddress);
}

// Each way a transfer fails comes with its kind, so that the caller can say it in its own words.
TEST(HttpFetcher, TellsWhyATransferFailed) {
    // The header promises 100 bytes, but the connection closes after the five-byte body, and that
    // is the Interrupted case.
    LocalServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\ncorto");
    LocalServer plain(HttpAnswer("200 OK", "<a/>"));
    const struct {
        const char* name;
        std::string url;
        HttpFailure failure;
    } cases[] = {
        {"nothing listens", "http://127.0.0.1:" + std::to_string(testsupport::UnusedLocalPort()) + "/x",
         HttpFailure::ConnectFailed},
        {"cut short", cut.Url("/x"), HttpFailure::Interrupted},
        {"plain server on https", "https://127.0.0.1:" + std::to_string(plain.Port()) + "/x",
         HttpFailure::Tls},
        {"not an address", "http://[nonsense/x", HttpFailure::BadAddress},
    };
    CurlHttpFetcher http;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = http.Get(c.url);
        EXPECT_FALSE(r.Succeeded());
        EXPECT_NE(r.error, "");
        EXPECT_EQ(r.failure, c.failure) << r.error;
    }
}

// A scripted HttpResult with only failure set still fails Succeeded. A URL that was never scripted
// is expected to come back as ConnectFailed.
TEST(HttpFetcher, AScriptedFailureIsOneOfItsKinds) {
    ScriptedHttpFetcher http;
    HttpResult unresolved;
    unresolved.failure = HttpFailure::HostNotFound;
    http.Answer("https://a.example/x", unresolved);
    EXPECT_FALSE(http.Get("https://a.example/x").Succeeded());
    const HttpResult other = http.Get("https://b.example/x");
    EXPECT_FALSE(other.Succeeded());
    EXPECT_EQ(other.failure, HttpFailure::ConnectFailed);
}

}  // namespace
}  // namespace platform::net
