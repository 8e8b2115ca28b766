#pragma once

// The random-bytes seam: the operating system's cryptographic source and a scripted one for
// tests. It refuses to hand out bytes when the system cannot deliver them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Where random bytes come from: initialisation vectors, unique names, file identifiers.
// The default is the operating system's cryptographic source; tests install a scripted one.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual void Fill(std::span<std::uint8_t> out) = 0;

    std::vector<std::uint8_t> Bytes(std::size_t count);
    // A uniformly distributed value in [0, bound); bound must be positive.
    std::uint32_t Below(std::uint32_t bound);
};

// getrandom(2) on Linux, BCryptGenRandom on Windows. Throws std::runtime_error when the
// system cannot deliver, rather than handing out predictable bytes.
class OsRandomSource final : public RandomSource {
  public:
    void Fill(std::span<std::uint8_t> out) override;
};

// Replays a fixed byte sequence, wrapping round at its end; an empty script yields zeros.
class ScriptedRandomSource final : public RandomSource {
  public:
    explicit ScriptedRandomSource(std::vector<std::uint8_t> script) : script_(std::move(script)) {}
    void Fill(std::span<std::uint8_t> out) override;

  private:
    std::vector<std::uint8_t> script_;
    std::size_t next_ = 0;
};

// The random source the program uses: the operating system's unless a test installs another.
RandomSource& CurrentRandom();

class ScopedRandomOverride {
  public:
    explicit ScopedRandomOverride(RandomSource& source);
    ~ScopedRandomOverride();
    ScopedRandomOverride(const ScopedRandomOverride&) = delete;
    ScopedRandomOverride& operator=(const ScopedRandomOverride&) = delete;

  private:
    RandomSource* previous_;
};

}  // namespace platform
