/*
 * Tests the UTF conversion routines against expected bytes and code units. Covered are UTF-8 to
 * UTF-16 with BOM, range and error modes; UTF-16 read in native, swapped and UCS-2 forms; UTF-16
 * to UTF-8; the exact conversions; BOM-driven text decoding; and the unwrapping of length-tagged
 * wide strings. Most tests run a table of cases in a loop and compare through Hex, so a failure
 * prints code units instead of raw UTF-16. A sampled sweep over the code point range checks that
 * UTF-16 to UTF-8 and back returns the same units.
 */
#include "pdf/file/base/utf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace pdf {
namespace {

// Builds a string from raw code units, for expectations that hold lone or paired surrogates or
// byte-swapped units that a u"" literal cannot spell.
std::u16string Units(std::initializer_list<char16_t> units) {
    return std::u16string(units);
}

// Turns each unit into four upper-case hex digits and a space, so {0xD83D, 0xDE00} becomes "D83D
// DE00 ". The five characters plus the terminator fit in buf.
std::string Hex(std::u16string_view units) {
    std::string text;
    char buf[8];
    for (const char16_t u : units) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        text += buf;
    }
    return text;
}

// One row: a label for the failure message, the UTF-8 input and the units UTF8ToWide must return.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string replaced;  // UTF8ToWide: range 1, BOM dropped, bad input as U+FFFD
};

// Bad sequences give one U+FFFD each and never take a following byte that could begin a
// character of its own; cut-off sequences at the end give up the lead byte (a four-byte lead with
// two good followers: the lead and the first), and the followers left over count as strays.
TEST(UTF8ToWide, DecodesWellFormedAndReplacesEachBadSequence) {
    // Surrogate pairs come from code point minus 0x10000: U+1F600 gives 0xF600, whose top ten bits
    // 0x3D make D83D and low ten bits 0x200 make DE00. For overlong, surrogate and above-U+10FFFF
    // forms the table expects one U+FFFD per byte. Encoded U+FFFD and noncharacters count as bad,
    // and only the first BOM at the very start is dropped.
    const Utf8Case cases[] = {
        {"empty", "", u""},
        {"ascii", "Az", u"Az"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes as a pair", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"highest code point is a noncharacter", "\xF4\x8F\xBF\xBF", u"\uFFFD"},
        {"U+10FFFD", "\xF4\x8F\xBF\xBD", Units({0xDBFF, 0xDFFD})},
        {"wrong second byte keeps the letter", "\xC3\x41", u"\uFFFD\u0041"},
        {"wrong third byte keeps the letter", "\xE2\x82\x41", u"\uFFFDA"},
        {"wrong fourth byte keeps the letter", "\xF0\x9F\x98\x41", u"\uFFFDA"},
        {"wrong byte starts a sequence", "\xE2\xC3\xA9", u"\uFFFD\u00E9"},
        {"two-byte lead at the end", "A\xC3", u"A\uFFFD"},
        {"three-byte lead and one follower at the end", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"four-byte lead and one follower at the end", "\xF0\x9F", u"\uFFFD\uFFFD"},
        {"four-byte lead and two followers at the end", "\xF0\x9F\x98", u"\uFFFD\uFFFD"},
        {"four-byte lead alone at the end", "\xF0", u"\uFFFD"},
        {"stray continuation",
         "\x80"
         "A",
         u"\uFFFDA"},
        {"overlong two bytes", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four bytes", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 and FF", "\xF5\xFF", u"\uFFFD\uFFFD"},
        {"noncharacter FDD0", "\xEF\xB7\x90", u"\uFFFD"},
        {"noncharacter FFFE",
         "\xEF\xBF\xBE"
         "A",
         u"\uFFFDA"},
        {"noncharacter 1FFFF", "\xF0\x9F\xBF\xBF", u"\uFFFD"},
        {"leading BOM dropped",
         "\xEF\xBB\xBF"
         "A",
         u"A"},
        {"later U+FEFF kept", "A\xEF\xBB\xBF", u"A\uFEFF"},
        {"second BOM kept", "\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF"},
        {"encoded U+FFFD counts as bad", "\xEF\xBF\xBD", u"\uFFFD"},
    };
    // Each result is compared as hex text with the case name attached, so a failing row names
    // itself.
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(UTF8ToWide(c.bytes)), Hex(c.replaced)) << c.name;
    }
}

// Expected return value and output for one pairing of BOM mode and error mode on the same input.
struct ErrorModeCase {
    std::uint8_t bomMode;
    std::uint8_t errorMode;
    bool result;
    std::u16string out;
};

TEST(UTF8ToUTF16, ErrorModesDecideOutputAndResult) {
    // Split into two literals because "\xC3B" would read B as a further hex digit of the escape.
    // C3 is a two-byte lead, and B cannot follow it.
    const std::string input =
        "A\xC3"
        "B";  // the B must survive the broken pair
    // Stop-empty leaves only a written BOM and stop-keep leaves what came before C3; both return
    // false. Skip drops C3 and replace writes U+FFFD for it; both return true.
    const ErrorModeCase cases[] = {
        {kBomDrop, kErrorStopEmpty, false, u""},
        {kBomDrop, kErrorStopKeep, false, u"A"},
        {kBomDrop, kErrorSkip, true, u"AB"},
        {kBomDrop, kErrorReplace, true, u"A\uFFFDB"},
        {kBomWrite, kErrorStopEmpty, false, u"\uFEFF"},
        {kBomWrite, kErrorStopKeep, false, u"\uFEFFA"},
        {kBomWrite, kErrorReplace, true, u"\uFEFFA\uFFFDB"},
    };
    for (const auto& c : cases) {
        // The output starts non-empty, so every row also shows that the function replaces out
        // rather than appending to it.
        std::u16string out = u"stale";
        EXPECT_EQ(UTF8ToUTF16(input, out, kRangeFullNative, c.bomMode, c.errorMode), c.result)
            << "bom " << int{c.bomMode} << " error " << int{c.errorMode};
        EXPECT_EQ(Hex(out), Hex(c.out)) << "bom " << int{c.bomMode} << " error " << int{c.errorMode};
    }
}

TEST(UTF8ToUTF16, BomModesOnLeadingBom) {
    const std::string input =
        "\xEF\xBB\xBF"
        "A";
    // kBomKeep passes the input's BOM through, kBomDrop removes it, and kBomWrite puts one in
    // front of the input's own, giving two.
    const std::pair<std::uint8_t, std::u16string> cases[] = {
        {kBomKeep, u"\uFEFFA"}, {kBomDrop, u"A"}, {kBomWrite, u"\uFEFF\uFEFFA"}};
    for (const auto& [mode, expected] : cases) {
        std::u16string out;
        EXPECT_TRUE(UTF8ToUTF16(input, out, kRangeFullNative, mode, kErrorStopEmpty));
        EXPECT_EQ(Hex(out), Hex(expected)) << "bom mode " << int{mode};
    }
}

TEST(UTF8ToUTF16, OutputRangesAndBadOptions) {
    // "A" plus this four-byte character needs a surrogate pair, which the BMP ranges cannot hold.
    const std::string smiley = "\xF0\x9F\x98\x80";
    struct Case {
        std::uint8_t range;
        bool result;
        std::u16string out;
    } const cases[] = {
        {kRangeFullNative, true, Units({0x0041, 0xD83D, 0xDE00})},
        {kRangeFullSwapped, true, Units({0x4100, 0x3DD8, 0x00DE})},
        {kRangeBmpNative, false, u"A"},  // above U+FFFF is an error in the BMP ranges
        {kRangeBmpSwapped, false, Units({0x4100})},
        {kRangeNone, false, u""},
        {5, false, u""},
    };
    for (const auto& c : cases) {
        std::u16string out = u"stale";
        EXPECT_EQ(UTF8ToUTF16("A" + smiley, out, c.range, kBomDrop, kErrorStopKeep), c.result)
            << int{c.range};
        EXPECT_EQ(Hex(out), Hex(c.out)) << int{c.range};
    }
    std::u16string out;
    // BOM mode 3 and error mode 4 are refused even though the input itself is valid.
    EXPECT_FALSE(UTF8ToUTF16("A", out, kRangeFullNative, 3, kErrorReplace));
    EXPECT_FALSE(UTF8ToUTF16("A", out, kRangeFullNative, kBomDrop, 4));
}

// One row for UTF16ToUTF16: the input units, the form they are read in, and the expected output.
struct Utf16Case {
    const char* name;
    std::u16string input;
    std::uint8_t form;
    std::u16string replaced;  // native, full range, BOM dropped, bad units as U+FFFD
};

TEST(UTF16ToUTF16, ReadsEachInputForm) {
    // Swapped forms read each unit byte-reversed, so 0x3DD8 is taken as D83D. UCS-2 forms replace
    // every surrogate, paired or not. A high surrogate followed by another high one is replaced
    // alone, and the second still pairs with the low surrogate after it. FFFE read swapped is a
    // leading BOM and is dropped.
    const Utf16Case cases[] = {
        {"pair", Units({0xD83D, 0xDE00}), kUtf16Native, Units({0xD83D, 0xDE00})},
        {"swapped pair", Units({0x3DD8, 0x00DE}), kUtf16Swapped, Units({0xD83D, 0xDE00})},
        {"swapped letters", Units({0x4100, 0xE900}), kUtf16Swapped, u"A\u00E9"},
        {"pair in UCS-2", Units({0xD83D, 0xDE00}), kUcs2Native, u"\uFFFD\uFFFD"},
        {"swapped pair in UCS-2", Units({0x3DD8, 0x00DE}), kUcs2Swapped, u"\uFFFD\uFFFD"},
        {"high surrogate keeps the letter", Units({0xD800, 0x0041}), kUtf16Native, u"\uFFFDA"},
        {"two high surrogates then a low", Units({0xD800, 0xD83D, 0xDE00}), kUtf16Native,
         Units({0xFFFD, 0xD83D, 0xDE00})},
        {"high surrogate at the end", Units({0x0041, 0xDBFF}), kUtf16Native, u"A\uFFFD"},
        {"lone low surrogate", Units({0xDC00, 0x0041}), kUtf16Native, u"\uFFFDA"},
        {"noncharacter unit", Units({0xFFFF, 0xFDEF}), kUtf16Native, u"\uFFFD\uFFFD"},
        {"leading BOM", Units({0xFEFF, 0x0041}), kUtf16Native, u"A"},
        {"swapped leading BOM", Units({0xFFFE, 0x4100}), kUtf16Swapped, u"A"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        EXPECT_TRUE(UTF16ToUTF16(c.input, out, c.form, kRangeFullNative, kBomDrop, kErrorReplace)) << c.name;
        EXPECT_EQ(Hex(out), Hex(c.replaced)) << c.name;
    }
}

TEST(UTF16ToUTF16, WritesSwappedBomBeforeText) {
    std::u16string out;
    ASSERT_TRUE(UTF16ToUTF16(u"A", out, kUtf16Native, kRangeFullSwapped, kBomWrite, kErrorStopEmpty));
    ASSERT_EQ(Hex(out), Hex(Units({0xFFFE, 0x4100})));
    // U+FEFF written swapped is 0xFFFE, and 'A' is 0x4100. On a little-endian machine the units
    // then lie in memory as FE FF 00 41, the big-endian byte order.
    if constexpr (std::endian::native == std::endian::little) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4),
                  (std::vector<unsigned char>{0xFE, 0xFF, 0x00, 0x41}));
    }
}

TEST(UTF16ToUTF16, RejectsBadOptions) {
    std::u16string out;
    // Forms 0 and 5 are outside the accepted input forms, and kRangeNone is not an output range.
    EXPECT_FALSE(UTF16ToUTF16(u"A", out, 0, kRangeFullNative, kBomDrop, kErrorReplace));
    EXPECT_FALSE(UTF16ToUTF16(u"A", out, 5, kRangeFullNative, kBomDrop, kErrorReplace));
    EXPECT_FALSE(UTF16ToUTF16(u"A", out, kUtf16Native, kRangeNone, kBomDrop, kErrorReplace));
    // out started empty, so this shows the rejected calls wrote nothing into it.
    EXPECT_TRUE(out.empty());
}

TEST(UTF16ToUTF8, EncodesAndHandlesErrors) {
    struct Case {
        std::u16string input;
        std::uint8_t bomMode;
        std::uint8_t errorMode;
        bool result;
        std::string out;
    } const cases[] = {
        {u"A\u00E9\u20AC", kBomDrop, kErrorStopEmpty, true, "A\xC3\xA9\xE2\x82\xAC"},
        {Units({0xD83D, 0xDE00}), kBomDrop, kErrorStopEmpty, true, "\xF0\x9F\x98\x80"},
        {Units({0x007F, 0x0080, 0x07FF, 0x0800}), kBomDrop, kErrorStopEmpty, true,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
        {u"A", kBomWrite, kErrorStopEmpty, true,
         "\xEF\xBB\xBF"
         "A"},
        {u"\uFEFFA", kBomKeep, kErrorStopEmpty, true,
         "\xEF\xBB\xBF"
         "A"},
        {u"\uFEFFA", kBomDrop, kErrorStopEmpty, true, "A"},
        {Units({0x0041, 0xD800, 0x0042}), kBomDrop, kErrorStopEmpty, false, ""},
        {Units({0x0041, 0xD800, 0x0042}), kBomWrite, kErrorStopEmpty, false, "\xEF\xBB\xBF"},
        {Units({0x0041, 0xD800, 0x0042}), kBomDrop, kErrorStopKeep, false, "A"},
        {Units({0x0041, 0xD800, 0x0042}), kBomDrop, kErrorSkip, true, "AB"},
        {Units({0x0041, 0xD800, 0x0042}), kBomDrop, kErrorReplace, true,
         "A\xEF\xBF\xBD"
         "B"},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(UTF16ToUTF8(c.input, out, kUtf16Native, c.bomMode, c.errorMode), c.result) << Hex(c.input);
        EXPECT_EQ(out, c.out) << Hex(c.input);
    }
}

// Steps by 1 below 0x1000 and by 97 above it, about 15,500 values in all. This covers every branch
// of the encoders without visiting all 1.1 million code points.
TEST(Utf8RoundTrip, EveryScalarValueSurvivesBothWays) {
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 97)) {
        // Leaves out surrogates, U+FDD0 to U+FDEF, U+FFFD, and every code point whose low 16 bits
        // are FFFE or FFFF (the mask catches both). These are values the non-exact routines treat
        // as errors.
        const bool writable = !(cp >= 0xD800 && cp <= 0xDFFF) && !(cp >= 0xFDD0 && cp <= 0xFDEF) &&
                              (cp & 0xFFFE) != 0xFFFE && cp != 0xFFFD;
        // U+FEFF alone would be a leading BOM, so it is left out of the sweep.
        if (!writable || cp == 0xFEFF) {
            continue;
        }
        std::u16string units;
        if (cp > 0xFFFF) {
            // Example: U+10FFFD minus 0x10000 is 0xFFFFD. Shifting right by 10 gives 0x3FF, so
            // DBFF, and the low ten bits 0x3FD give DFFD.
            units = Units({static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                           static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))});
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
        std::string utf8;
        ASSERT_TRUE(UTF16ToUTF8(units, utf8, kUtf16Native, kBomKeep, kErrorStopEmpty))
            << std::hex << static_cast<unsigned>(cp);
        std::u16string back;
        ASSERT_TRUE(UTF8ToUTF16(utf8, back, kRangeFullNative, kBomKeep, kErrorStopEmpty))
            << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(back, units) << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(IsValidUTF8, AcceptsOnlyCleanText) {
    // Empty text and a leading BOM count as valid; an encoded surrogate, an encoded U+FFFD and a
    // lead byte with no followers do not.
    EXPECT_TRUE(IsValidUTF8(""));
    EXPECT_TRUE(
        IsValidUTF8("\xEF\xBB\xBF"
                    "A"));
    EXPECT_TRUE(IsValidUTF8("Citt\xC3\xA0"));
    EXPECT_FALSE(IsValidUTF8("\xED\xA0\x80"));
    EXPECT_FALSE(IsValidUTF8("\xEF\xBF\xBD"));
    EXPECT_FALSE(IsValidUTF8("Citt\xE0"));  // Windows-1252, not UTF-8
}

TEST(WideToUTF8, DropsLeadingBomAndUnwraps) {
    EXPECT_EQ(WideToUTF8(u"\uFEFFCitt\u00E0"), "Citt\xC3\xA0");
    // The E702 F800 prefix is removed and only two units follow it, so C is cut off. A lone low
    // surrogate becomes EF BF BD.
    EXPECT_EQ(WideToUTF8(Units({0xE702, 0xF800, 0x0041, 0x0042, 0x0043})), "AB");
    EXPECT_EQ(WideToUTF8(Units({0x0041, 0xDC00})), "A\xEF\xBF\xBD");
}

TEST(TextToWide, ChoosesUtf16BeByItsBom) {
    const std::pair<std::string, std::u16string> cases[] = {
        {std::string("\xFE\xFF\x00\x41\x00\xE9", 6), u"A\u00E9"},
        {std::string("\xFE\xFF\x00\x41\x42", 5), u"A\u4200"},  // odd last byte is a high byte
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), Units({0xD83D, 0xDE00})},
        {std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), u"\uFFFDA"},
        {"\xFE\xFF", u""},
        {"\xFE", u"\uFFFD"},
        {"Citt\xC3\xA0", u"Citt\u00E0"},
        {"\xEF\xBB\xBFok", u"ok"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(Hex(TextToWide(bytes)), Hex(expected));
    }
}

TEST(ExactConversions, KeepEveryScalarValueAndRefuseBrokenInput) {
    // The exact routines keep U+FFFD, U+FFFE, U+FDD0 and U+FEFF, which the other routines replace
    // or drop.
    const std::u16string scalars = Units({0x0041, 0xFFFD, 0xFFFE, 0xFDD0, 0xFEFF, 0xD83D, 0xDE00});
    std::string utf8;
    ASSERT_TRUE(UTF16ToUTF8Exact(scalars, utf8));
    EXPECT_EQ(utf8, "A\xEF\xBF\xBD\xEF\xBF\xBE\xEF\xB7\x90\xEF\xBB\xBF\xF0\x9F\x98\x80");
    std::u16string back;
    ASSERT_TRUE(UTF8ToUTF16Exact(utf8, back));
    EXPECT_EQ(back, scalars);
    EXPECT_FALSE(UTF16ToUTF8Exact(Units({0x0041, 0xD800}), utf8));
    // A refused conversion empties the output even though it held the earlier result.
    EXPECT_EQ(utf8, "");
    EXPECT_FALSE(UTF16ToUTF8Exact(Units({0xDC00, 0x0041}), utf8));
    for (const char* bad : {"A\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xFF"}) {
        EXPECT_FALSE(UTF8ToUTF16Exact(bad, back)) << bad;
        EXPECT_EQ(back, u"");
    }
}

TEST(UnwrapWideString, HonoursTheLengthTagWithinTheText) {
    // From these cases: E703 F800 keeps the three units that follow, E700 keeps none, and a longer
    // tag simply takes what is there. A second unit outside F8xx, or a lone first unit, leaves the
    // input unchanged.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {Units({0xE703, 0xF800, 0x0041, 0x0042, 0x0043, 0x0044}), u"ABC"},
        {Units({0xE7FF, 0xF8FF, 0x0041}), u"A"},  // tag longer than the text
        {Units({0xE700, 0xF800, 0x0041}), u""},
        {Units({0xE703, 0xF700, 0x0041}), Units({0xE703, 0xF700, 0x0041})},
        {Units({0xE703}), Units({0xE703})},
        {u"plain", u"plain"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Hex(UnwrapWideString(input)), Hex(expected)) << Hex(input);
    }
}

}  // namespace
}  // namespace pdf
