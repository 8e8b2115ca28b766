#pragma once

// The program's clock seam: the system clock and a fixed clock for tests. Everything that needs
// "now" asks it; nothing reads the system time directly.

#include <chrono>
#include <memory>

namespace platform {

// Where "now" comes from. Dates written into documents, unique names and the database's time
// stamps all ask this source, so that tests can pin the moment and the time zone.
class Clock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
    // Offset of local time from UTC at the given moment, in minutes east of Greenwich
    // (Rome in winter: +60).
    virtual int UtcOffsetMinutes(TimePoint at) const = 0;
};

// The operating system's clock and time-zone rules (honours TZ).
class SystemClock final : public Clock {
  public:
    TimePoint Now() const override;
    int UtcOffsetMinutes(TimePoint at) const override;
};

// A clock that stands still at a chosen moment and zone, for tests.
class FixedClock final : public Clock {
  public:
    FixedClock(TimePoint now, int utcOffsetMinutes) : now_(now), offset_(utcOffsetMinutes) {}
    TimePoint Now() const override { return now_; }
    int UtcOffsetMinutes(TimePoint) const override { return offset_; }
    void Set(TimePoint now) { now_ = now; }
    void Advance(std::chrono::system_clock::duration by) { now_ += by; }

  private:
    TimePoint now_;
    int offset_;
};

// The clock the program uses. It is the system clock unless a test installs another one.
const Clock& CurrentClock();

// Installs a clock for the lifetime of this object and restores the previous one afterwards.
class ScopedClockOverride {
  public:
    explicit ScopedClockOverride(const Clock& clock);
    ~ScopedClockOverride();
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

  private:
    const Clock* previous_;
};

}  // namespace platform
