/*
 * Table-driven checks of the locale-independent text routines: 1-based search, copy at extreme
 * positions, trimming, ASCII-only case changes, the replace flags, both comparisons and the
 * byte-to-wide forms.
 */
#include "pdf/file/base/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace pdf {
namespace {

TEST(TextRoutines, PositionsCopiesAndTrims) {
    // In "12 0 obj" the 'o' is the sixth byte, so the result is 6, and 0 stays free to mean not
    // found.
    EXPECT_EQ(PosText("obj", "12 0 obj"), 6);
    EXPECT_EQ(PosText("xref", "12 0 obj"), 0);
    EXPECT_EQ(PosText("", "abc"), 0);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // A start below 1 moves to 1 without shortening count, so {0, 2} and {min, 2} both give "ab";
    // the kMax rows check clipping at the int64 limit.
    const struct {
        std::int64_t start, count;
        const char* result;
    } copies[] = {{1, 3, "abc"},
                  {2, 10, "bcdef"},
                  {0, 2, "ab"},
                  {-5, 1, "a"},
                  {6, 1, "f"},
                  {7, 1, ""},
                  {3, 0, ""},
                  {3, -1, ""},
                  {kMax, kMax, ""},
                  {2, kMax, "bcdef"},
                  {std::numeric_limits<std::int64_t>::min(), 2, "ab"}};
    for (const auto& c : copies) {
        EXPECT_EQ(CopyText("abcdef", c.start, c.count), c.result) << c.start << " " << c.count;
    }
    // The length 9 keeps the leading NUL, which is trimmed like any other byte up to 32, while the
    // inner space survives.
    EXPECT_EQ(TrimText(std::string("\0\t a b \r\n", 9)), "a b");
    EXPECT_EQ(TrimText("   "), "");
    EXPECT_EQ(TrimText("\xA0x\xA0"), "\xA0x\xA0");  // only bytes up to 32
}

TEST(TextRoutines, PrefixSuffixAndCase) {
    EXPECT_FALSE(EndsWithText("abc", "abcd"));
    EXPECT_TRUE(EndsWithText("abc", "bc"));
    EXPECT_TRUE(StartsWithText("", ""));
    EXPECT_FALSE(StartsWithText("abc", "A"));
    EXPECT_FALSE(StartsWithText("ab", "abc"));
    // '@' and '[' here, and '`' and '{' below, lie just outside the letter ranges, so these rows
    // check the range ends.
    EXPECT_EQ(UpperText("Citt\xE0 z@["), "CITT\xE0 Z@[");
    EXPECT_EQ(LowerText("CITT\xC0 A`{"), "citt\xC0 a`{");
}

// Ignore case on its own still replaces only the first match.
TEST(TextRoutines, ReplaceFlags) {
    const struct {
        const char* text;
        const char* oldPart;
        const char* newPart;
        int flags;
        const char* result;
    } cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", kReplaceAll, "a+b+c"},
        {"Helv helv HELV", "helv", "Cour", kReplaceAll, "Helv Cour HELV"},
        {"Helv helv HELV", "helv", "Cour", kReplaceAll | kReplaceIgnoreCase, "Cour Cour Cour"},
        {"Helv helv", "HELV", "x", kReplaceIgnoreCase, "x helv"},
        {"aaa", "a", "aa", kReplaceAll, "aaaaaa"},  // no rescanning of what was put in
        {"abc", "", "x", kReplaceAll, "abc"},
        {"abc", "abcd", "x", kReplaceAll, "abc"},
        {"", "a", "x", kReplaceAll, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceInText(c.text, c.oldPart, c.newPart, c.flags), c.result) << c.text << " " << c.flags;
    }
}

// '_' (0x5F) sorts before 'a' in both comparisons, which shows that folding goes to lower case;
// 0xD7 and 0xF7 are 0x20 apart yet stay unequal.
TEST(TextRoutines, ComparisonsFoldTheCodePage) {
    const struct {
        const char* a;
        const char* b;
        int cased;
        int uncased;
    } cases[] = {
        {"Type", "Type", 0, 0},  {"Type", "TYPE", 1, 0},
        {"a", "b", -1, -1},      {"B", "a", -1, 1},
        {"ab", "abc", -1, -1},   {"", "", 0, 0},
        {"\xE0", "a", 1, 1},     {"\xC0", "\xE0", -1, 0},
        {"_", "a", -1, -1},      {"CITT\xC0", "Citt\xE0", -1, 0},
        {"\x8A", "\x9A", -1, 0}, {"\xD7", "\xF7", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareTextCase(c.a, c.b), c.cased) << c.a << " " << c.b;
        EXPECT_EQ(CompareTextNoCase(c.a, c.b), c.uncased) << c.a << " " << c.b;
        // Swapping the arguments must negate the uncased result.
        EXPECT_EQ(CompareTextNoCase(c.b, c.a), -c.uncased) << c.a << " " << c.b;
    }
}

TEST(TextRoutines, ByteToWideForms) {
    const std::string bytes("A\x7E\x7F\xE9\x00", 5);
    EXPECT_EQ(CopyToAnsi(bytes), bytes);
    EXPECT_EQ(BytesToWide(bytes), std::u16string(u"A~\u007F\u00E9\0", 5));
    // 0x7F is above 126, so it becomes U+FFFD just as 0xE9 does.
    EXPECT_EQ(AsciiToWide(bytes), std::u16string(u"A~\uFFFD\uFFFD\0", 5));
}

}  // namespace
}  // namespace pdf
