/*
 * Tests WideToWindows1252 with a table of chosen strings and then against iconv's own WINDOWS-1252
 * table, one byte at a time for every byte from 1 to 255.
 */
#include "pdf/file/security/windows1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace pdf {
namespace {

TEST(Windows1252, MapsTheTableAndReplacesTheRest) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // The rows cover empty and ASCII text, Latin-1 letters kept as their own byte, four table
    // entries in 0x80-0x9F, the five undefined positions kept as their own value, characters
    // outside the code page (U+0080 too, because byte 0x80 is taken by U+20AC), and a surrogate
    // pair, which gives one "?" per half.
    const Case cases[] = {
        {u"", ""},
        {u"user", "user"},
        {u"\u00E0\u00E8\u00FF\u00A0", "\xE0\xE8\xFF\xA0"},
        {u"\u20AC\u0160\u0178\u2122", "\x80\x8A\x9F\x99"},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
        {u"\u0100\u4E2D\u0080", "???"},
        {u"a\xD83D\xDE00z", "a??z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToWindows1252(c.text), c.bytes);
    }
}

// Every character iconv knows in Windows-1252 must come out as iconv's byte.
TEST(Windows1252, AgreesWithIconvOnEveryDefinedByte) {
    // The conversion goes from Windows-1252 to little-endian UTF-16, so each byte gives one unit,
    // read back low byte first.
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "iconv has no WINDOWS-1252 converter";
    }
    for (int b = 1; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[4] = {};
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            // A byte iconv cannot convert leaves the converter's state reset before the next byte
            // is tried.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;  // undefined in iconv's table
        }
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                    (static_cast<unsigned char>(out[1]) << 8));
        EXPECT_EQ(WideToWindows1252(std::u16string(1, unit)), std::string(1, in)) << "byte " << b;
    }
    iconv_close(cd);
}

}  // namespace
}  // namespace pdf
