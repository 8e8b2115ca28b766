// Our digests and ciphers against OpenSSL's on the same buffers. Each case is registered twice,
// "Ours/<case>" and "Reference/<case>", so the summary after the run prints the time ratio.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <random>
#include <string>

#include "pdf/file/crypto/aes.h"
#include "pdf/file/crypto/digest.h"
#include "pdf/file/crypto/openssl_reference.h"
#include "pdf/file/crypto/rc4.h"

namespace {

using pdf::test::OpenSslReference;
using Digest = OpenSslReference::Digest;

// A function-local static, so the OpenSSL reference is built once on first use and every Reference
// case shares it.
OpenSslReference& Reference() {
    static OpenSslReference reference;
    return reference;
}

// Deterministic filler: each char takes the low byte of one mt19937 output, so the same length and
// seed always give the same bytes, and the Ours and Reference cases of one size see identical
// input.
std::string Filled(std::size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (auto& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

// The work of one iteration over a buffer, writing into out.
using Work = std::function<void(const std::string& data, std::string& out)>;

// Registers four cases for one name, at 1 KiB and at 1 MiB, each once for ours and once for the
// reference. For example "MD5" gives Ours/MD5/1KiB, Reference/MD5/1KiB, Ours/MD5/1MiB and
// Reference/MD5/1MiB, and the shared suffix is what pairs them in the ratio summary.
void RegisterPair(const std::string& name, const Work& ours, const Work& reference) {
    for (const std::size_t size : {std::size_t{1024}, std::size_t{1024 * 1024}}) {
        const std::string suffix = name + (size == 1024 ? "/1KiB" : "/1MiB");
        for (const bool isOurs : {true, false}) {
            // Copied so that each registered lambda owns its own Work, which outlives this call.
            const Work work = isOurs ? ours : reference;
            benchmark::RegisterBenchmark(
                (std::string(isOurs ? "Ours/" : "Reference/") + suffix).c_str(),
                [work, size](benchmark::State& state) {
                    // The buffer is made once per case, outside the timed loop, with the same seed
                    // on both sides.
                    const std::string data = Filled(size, 42);
                    std::string out;
                    for (auto _ : state) {
                        work(data, out);
                        // Keeps the writes into out from being optimized away, so each iteration
                        // really does the work.
                        benchmark::DoNotOptimize(out.data());
                        benchmark::ClobberMemory();
                    }
                    // Throughput is the input size times the iterations, e.g. 1,048,576 bytes per
                    // iteration for the 1 MiB cases.
                    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                            static_cast<std::int64_t>(size));
                });
        }
    }
}

// Our digests are plain functions over a string_view; the lambda adapts them to the Work
// signature.
void RegisterDigest(const std::string& name, Digest digest, void (*ours)(std::string_view, std::string&)) {
    RegisterPair(
        name, [ours](const std::string& data, std::string& out) { ours(data, out); },
        [digest](const std::string& data, std::string& out) { Reference().Hash(digest, data, out); });
}

// Adapts the MD5 API to the shared signature: it hashes into a fixed digest, then converts that
// digest to bytes in out.
void Md5(std::string_view data, std::string& out) {
    pdf::MD5Digest digest{};
    pdf::MD5OfString(data, digest);
    pdf::MD5DigestToBytes(digest, out);
}

// keyLength is in bytes, so 16 gives "AES-128-CBC" and 32 gives "AES-256-CBC". Key seed 1 and IV
// seed 2 are fixed, so both sides use the same key and IV, and the decrypt cases take the same
// filled buffer as input.
void RegisterAes(std::size_t keyLength) {
    const std::string key = Filled(keyLength, 1), iv = Filled(16, 2);
    const std::string name = "AES-" + std::to_string(keyLength * 8) + "-CBC";
    RegisterPair(
        name + "-encrypt",
        [key, iv](const std::string& data, std::string& out) { pdf::AESEncryptCBC(key, iv, data, out); },
        [key, iv](const std::string& data, std::string& out) {
            Reference().AesCbc(true, key, iv, data, out);
        });
    RegisterPair(
        name + "-decrypt",
        [key, iv](const std::string& data, std::string& out) { pdf::AESDecryptCBC(key, iv, data, out); },
        [key, iv](const std::string& data, std::string& out) {
            Reference().AesCbc(false, key, iv, data, out);
        });
}

void RegisterRc4() {
    // Without RC4 in the reference, neither side is registered, so no unpaired Ours/RC4 case
    // appears.
    if (!Reference().HasRc4()) {
        return;
    }
    const std::string key = Filled(16, 3);
    RegisterPair(
        "RC4", [key](const std::string& data, std::string& out) { pdf::RC4Crypt(key, data, out); },
        [key](const std::string& data, std::string& out) { Reference().Rc4(key, data, out); });
}

// Runs during static initialization, so every case is registered before main runs the benchmarks;
// the bool itself is never read.
const bool kRegistered = [] {
    RegisterDigest("MD5", Digest::kMD5, Md5);
    RegisterDigest("SHA-256", Digest::kSHA256, pdf::SHA256OfBytes);
    RegisterDigest("SHA-512", Digest::kSHA512, pdf::SHA512OfBytes);
    RegisterAes(16);
    RegisterAes(32);
    RegisterRc4();
    return true;
}();

}  // namespace
