#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

TEST(ScriptedRandomSource, ReplaysItsScriptAndWraps) {
    ScriptedRandomSource source({1, 2, 3});
    EXPECT_EQ(source.Bytes(7), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 1}));
    ScriptedRandomSource empty({});
    EXPECT_EQ(empty.Bytes(3), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(OsRandomSource, TwoDrawsDiffer) {
    OsRandomSource source;
    // 2^-256 chance of a false failure.
    EXPECT_NE(source.Bytes(32), source.Bytes(32));
    EXPECT_TRUE(source.Bytes(0).empty());
}

TEST(RandomSource, BelowStaysInRangeAndRejectsZero) {
    // 0xFFFFFFFF is above the rejection limit for bound 3 and must be drawn again, not folded.
    ScriptedRandomSource source({0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0});
    EXPECT_EQ(source.Below(3), 2u);
    EXPECT_THROW(source.Below(0), std::invalid_argument);
}

TEST(CurrentRandom, OverrideIsScoped) {
    ScriptedRandomSource scripted({9});
    {
        ScopedRandomOverride use(scripted);
        EXPECT_EQ(CurrentRandom().Bytes(2), (std::vector<std::uint8_t>{9, 9}));
    }
    EXPECT_NE(&CurrentRandom(), static_cast<RandomSource*>(&scripted));
}

}  // namespace
}  // namespace platform
