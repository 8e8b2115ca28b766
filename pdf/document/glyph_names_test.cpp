/*
 * Checks glyph-name lookup against expected code points, and checks the table's fixed size and
 * header layout. Also checks the two text-string decoders, including an odd-length UTF-16 string
 * and a surrogate pair carried through to UTF-8.
 */
#include "pdf/document/glyph_names.h"

#include <gtest/gtest.h>

#include <string>

namespace pdf {
namespace {

TEST(GlyphNames, LooksUpTheAdobeGlyphList) {
    struct Case {
        const char* name;
        char16_t value;
    };
    // C alone is too short for the digit rule, so it is found as a listed name. C70000 wraps to
    // 70000 - 65536. Names with other initials, or with no entry, give 0.
    const Case cases[] = {
        {"A", 0x41},
        {"AE", 0xC6},
        {"AEacute", 0x01FC},
        {"AEsmall", 0xF7E6},
        {"space", 0x20},
        {"Euro", 0x20AC},
        {"bullet", 0x2022},
        {"nbspace", 0xA0},
        {"zukatakana", 0x30BA},
        {"dalethatafpatah", 0x05D3},  // several code points: the first
        {"C65", 65},
        {"C", 0x43},
        {"C70000", 70000 % 65536},
        {"C99999999999999999999", static_cast<char16_t>(0)},  // computed below
        {"_notdef", 0},
        {"", 0},
        {"uni0041", 0},
        {"g12", 0},
        {"Aa", 0},
        {"zzzz", 0},
        {"[", 0},
        {"~", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value is worked out the same way, reducing at each digit.
        if (std::string(c.name) == "C99999999999999999999") {
            // 10^20 - 1 modulo 65536, digit by digit.
            unsigned v = 0;
            for (char d : std::string(c.name).substr(1)) {
                v = (v * 10 + static_cast<unsigned>(d - '0')) % 65536;
            }
            EXPECT_EQ(GlyphNameToUnicode(c.name), v);
            continue;
        }
        EXPECT_EQ(GlyphNameToUnicode(c.name), c.value);
    }
}

TEST(GlyphNames, TableHasTheFixedLayout) {
    EXPECT_EQ(kGlyphNameTableSize, 62992u);
    // The header entry for "A" points at the first record, right after the header.
    EXPECT_EQ(kGlyphNameTableData[0] | kGlyphNameTableData[1] << 8 | kGlyphNameTableData[2] << 16, 175);
    // "[" to "`" point at the first "a" record, like "a" itself.
    const auto entry = [](char c) {
        const unsigned char* h = kGlyphNameTableData + 3 * (c - 'A');
        return h[0] | h[1] << 8 | h[2] << 16;
    };
    EXPECT_EQ(entry('['), entry('a'));
    EXPECT_EQ(entry('`'), entry('a'));
    // The first record's length byte sits just before its name, at 174.
    EXPECT_EQ(kGlyphNameTableData[174], 1);
    EXPECT_EQ(kGlyphNameTableData[175], 'A');
}

TEST(GlyphNames, TextStringDecoders) {
    EXPECT_EQ(TextStringToWide(std::string("\xFE\xFF\x00\x41\x00\x42", 6)), u"AB");
    // The unpaired last byte 0x42 becomes 0x4200.
    EXPECT_EQ(TextStringToWide(std::string("\xFE\xFF\x00\x41\x42", 5)), u"A\u4200");
    EXPECT_EQ(TextStringToWide("\x80\xA0\xAD"), u"\u2022\u20AC\uFFFD");
    EXPECT_EQ(TextStringToWide(""), u"");
    EXPECT_EQ(TextStringToUTF8("Citt\xE0 \x80"), "Citt\xC3\xA0 \xE2\x80\xA2");
    // D83D DE00 is a surrogate pair, so the UTF-8 output is a single four-byte sequence.
    EXPECT_EQ(TextStringToUTF8(std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace pdf
