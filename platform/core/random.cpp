/*
 * Draws random bytes through a replaceable source. Fill is the one primitive: the system source
 * loops on getrandom or calls BCryptGenRandom, and the scripted source replays bytes. Bytes and
 * Below build on Fill. CurrentRandom hands out an installed override if there is one, otherwise a
 * system source created on first use.
 */
#include "platform/core/random.h"

#include <cerrno>
#include <stdexcept>

#ifdef _WIN32
#include <bcrypt.h>
#include <windows.h>
#else
#include <sys/random.h>
#endif

namespace platform {

namespace {

RandomSource* g_installedRandom = nullptr;

}  // namespace

std::vector<std::uint8_t> RandomSource::Bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    Fill(bytes);
    return bytes;
}

std::uint32_t RandomSource::Below(std::uint32_t bound) {
    if (bound == 0) {
        throw std::invalid_argument("RandomSource::Below: bound must be positive");
    }
    // Rejection sampling keeps every value equally likely.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        std::uint8_t raw[4];
        Fill(raw);
        // The four bytes are read least significant first.
        const std::uint32_t value = std::uint32_t(raw[0]) | std::uint32_t(raw[1]) << 8 |
                                    std::uint32_t(raw[2]) << 16 | std::uint32_t(raw[3]) << 24;
        if (value < limit) {
            return value % bound;
        }
    }
}

void OsRandomSource::Fill(std::span<std::uint8_t> out) {
#ifdef _WIN32
    if (BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        throw std::runtime_error("the system random source failed");
    }
#else
    std::size_t done = 0;
    while (done < out.size()) {
        // getrandom may return fewer bytes than asked or be interrupted; both lead to another call
        // for the rest.
        const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("the system random source failed");
        }
        done += static_cast<std::size_t>(got);
    }
#endif
}

void ScriptedRandomSource::Fill(std::span<std::uint8_t> out) {
    for (auto& byte : out) {
        if (script_.empty()) {
            byte = 0;
            continue;
        }
        byte = script_[next_];
        // The position survives across calls, so successive draws continue the script and wrap
        // round at its end.
        next_ = (next_ + 1) % script_.size();
    }
}

RandomSource& CurrentRandom() {
    static OsRandomSource osRandom;
    // An installed override takes precedence; the system source is created once, on the first
    // call.
    return g_installedRandom != nullptr ? *g_installedRandom : osRandom;
}

ScopedRandomOverride::ScopedRandomOverride(RandomSource& source) : previous_(g_installedRandom) {
    g_installedRandom = &source;
}

ScopedRandomOverride::~ScopedRandomOverride() {
    g_installedRandom = previous_;
}

}  // namespace platform
