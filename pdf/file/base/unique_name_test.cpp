#include "pdf/file/base/unique_name.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pdf/file/base/system_services.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"

namespace pdf {
namespace {

using namespace std::chrono;

std::vector<std::uint8_t> Counting() {
    std::vector<std::uint8_t> bytes(16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// Expected names worked out independently (Python hashlib) from the GUID bytes 00..0F shaped as
// version 4 (byte 7 = 47, byte 8 = 88), or all AB shaped likewise, and the serial date text.
TEST(NewUniqueName8, DigestOfGuidAndLocalTime) {
    // A fixed UTC instant at 06:00. Each row's offset is in minutes, so 60 moves local time to
    // 07:00 and changes the serial text.
    const auto sixUtc = sys_days{year{2026} / 1 / 15} + hours{6};
    const struct {
        std::vector<std::uint8_t> script;
        int offset;
        const char* name;
    } cases[] = {
        {Counting(), 0, "1c83b46b"},  // "46037.25"
        {std::vector<std::uint8_t>(16, 0xAB), 0, "14c7d540"},
        {Counting(), 60, "43772c0a"},  // local 07:00: "46037.2916666667"
    };
    for (const auto& c : cases) {
        platform::ScriptedRandomSource random(c.script);
        // Each override lasts for one iteration only, so every row starts with its own script and
        // clock.
        const platform::ScopedRandomOverride useRandom(random);
        const platform::FixedClock clock(sixUtc, c.offset);
        const platform::ScopedClockOverride useClock(clock);
        EXPECT_EQ(NewUniqueName8(), c.name);
    }
}

TEST(NewUniqueName8, FreshNamesFromTheSystemSources) {
    std::set<std::string> names;
    // No overrides are in place here: the system random source and clock are used.
    for (int i = 0; i < 200; ++i) {
        const std::string name = NewUniqueName8();
        ASSERT_EQ(name.size(), 8u);
        ASSERT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 200u);  // same moment, new GUID each time
}

TEST(SystemServices, StandInsAnswerAsOnAnUnregisteredSystem) {
#ifndef _WIN32
    // Off Windows no ProgID is registered, so even a common one reports false; the empty name
    // reports false everywhere.
    EXPECT_FALSE(ProgIDExists(u"Msxml2.DOMDocument.6.0"));
#endif
    EXPECT_FALSE(ProgIDExists(u""));
    TGDIPlusSettings settings;
    InitGDIPlusSettings(settings);
    EXPECT_EQ(settings.FileName, u"gdiplus.dll");
    EXPECT_EQ(settings.GdiplusVersion, 1u);
    EXPECT_NO_THROW(InitEngineRandom());
}

}  // namespace
}  // namespace pdf
