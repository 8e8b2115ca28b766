/*
 * Tests the byte-level conversions and case folding. It covers the full 256-byte round trip, the
 * 80-9F decodings, UTF-8 encoding of good and malformed input, and the strict encoding that
 * refuses where the other would write '?'. Each table case pairs an input with the exact bytes
 * expected.
 */
#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp1252, EveryByteSurvivesARoundTripThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // This passes only because the unassigned 80-9F bytes decode to control characters that encode
    // back to the same byte.
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, DecodesTheCharactersThatDifferFromLatin1) {
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\u20AC");
    EXPECT_EQ(Cp1252ToUtf8("Citt\xE0 \x93x\x94"), "Citt\u00E0 \u201Cx\u201D");
    EXPECT_EQ(Cp1252ToUtf8("\x9F"), "\u0178");
    EXPECT_EQ(Cp1252ToUnicode(0x81), U'\u0081');  // unassigned: kept as a control character
    EXPECT_EQ(UnicodeToCp1252(U'\u20AC'), 0x80);
    EXPECT_EQ(UnicodeToCp1252(U'\u0100'), -1);
}

TEST(Cp1252, EncodesUtf8AndMarksWhatItCannotHold) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    // The malformed cases fix how many '?' each broken sequence costs. The overlong C0 AF costs
    // two, an encoded surrogate one, and a truncated sequence before ASCII one, with the ASCII
    // byte kept.
    const Case cases[] = {
        {"ascii", "Comune di Roma", "Comune di Roma"},
        {"accents", "Sant'Agata de' Goti, Forl\u00EC", "Sant'Agata de' Goti, Forl\xEC"},
        {"euro and quotes", "\u20AC \u2018a\u2019",
         "\x80 \x91"
         "a\x92"},
        {"outside the code page", "\u0141\u00F3d\u017A \u4E2D",
         "?\xF3"
         "d? ?"},
        {"astral character counts once", "a\U0001F600b", "a?b"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         "a??b"},
        {"encoded surrogate", "\xED\xA0\x80", "?"},
        {"truncated at the end", "abc\xE2\x82", "abc?"},
        {"truncated before ascii", "\xE2\x82x", "?x"},
        {"stray continuation", "\x80\xBF", "??"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "?"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected) << c.name;
    }
}

TEST(Cp1252, FoldsTheCaseOfEveryLetterOfTheCodePage) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    // Each case is checked in both directions, so the folding is also shown to reverse for these
    // letters.
    const Case cases[] = {
        {"forl\xEC", "FORL\xCC"},  // ì Ì
        {"nard\xF2 \xE0\xE8\xE9\xF9", "NARD\xD2 \xC0\xC8\xC9\xD9"},
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},  // š œ ž ÿ and their capitals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower);
        std::string up;
        std::string down;
        for (const char ch : std::string(c.lower)) {
            up += UpperCp1252(ch);
        }
        for (const char ch : std::string(c.upper)) {
            down += LowerCp1252(ch);
        }
        EXPECT_EQ(up, c.upper);
        EXPECT_EQ(down, c.lower);
    }
    // Signs and the letters whose partner is not in the code page stay as they are.
    for (const char ch : std::string("\xF7\xD7\xDF\xB5 1'")) {
        EXPECT_EQ(UpperCp1252(ch), ch);
        EXPECT_EQ(LowerCp1252(ch), ch);
    }
}

}  // namespace
}  // namespace platform

// A failing case checks only offending, since out then holds just a prefix. "bad \xC3" ends
// mid-sequence and reports U+FFFD.
TEST(Cp1252, ExactEncodingRefusesWhatWouldBecomeAQuestionMark) {
    struct Case {
        const char* utf8;
        bool fits;
        std::string cp1252;
        char32_t offending;
    };
    const Case cases[] = {
        {"Forl\xC3\xAC \xE2\x82\xAC", true, "Forl\xEC \x80", 0},
        {"Gda\xC5\x84sk", false, "", 0x144},
        {"bad \xC3", false, "", 0xFFFD},
        {"", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out;
        char32_t offending = 0;
        EXPECT_EQ(platform::Utf8ToCp1252Exactly(c.utf8, out, offending), c.fits);
        if (c.fits) {
            EXPECT_EQ(out, c.cp1252);
        } else {
            EXPECT_EQ(offending, c.offending);
        }
    }
}
