/*
 * Table-driven tests of the three byte decoders: each case pairs an input with its exact expected
 * output, and the loop traces the input so a failure names its case. The RunLength test also
 * checks that the output cap raises EPDFFilterError rather than truncating.
 */
#include "pdf/file/filters/ascii85.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/file/filters/filter_common.h"

namespace pdf {
namespace {

struct Case {
    std::string input;
    std::string expected;
};

TEST(Ascii85, Decodes) {
    const Case cases[] = {
        {"87cURD_*#TDfTZ)~>", "Hello, world"},
        {"z~>", std::string(4, '\0')},
        {"87c\nUR D_*#T\r\nDfTZ) ~>", "Hello, world"},  // blanks and line ends inside groups
        {"87cURD_*#TDfTZ)", ""},                        // no closing pair
        {"87cURD_*#TDfTZ)~>garbage after", "Hello, world"},
        {"rr~>", "\xFF"},                    // final group of 2 gives 1 byte
        {"s8W-!~>", "\xFF\xFF\xFF\xFF"},     // the largest group
        {"s8W-\"~>", std::string(4, '\0')},  // beyond 32 bits: zero bytes
        {"!~>", ""},                         // a lone final character is dropped
        {"~>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ASCII85DecodeString(c.input), c.expected);
    }
}

TEST(AsciiHex, Decodes) {
    const Case cases[] = {
        {"<4142>", "AB"},       {"<414>", "A@"},   {"<4G>", std::string(1, '\0')},
        {"<61 62\n6a>", "abj"}, {"<>", ""},        {"4142", ""},
        {"<4142", ""},          {"<41>42>", "AB"}, {"<ff>", "\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(HexStringToBytes(c.input), c.expected);
    }
}

TEST(RunLength, Decodes) {
    const Case cases[] = {
        {std::string("\x02"
                     "ABC"
                     "\xFE"
                     "D"
                     "\x80",
                     7),
         "ABCDDD"},
        {std::string("\x02"
                     "ABC"
                     "\xFE",
                     5),
         "ABC"},  // a repeat length with no byte after it
        {std::string("\x05"
                     "AB",
                     3),
         "AB"},  // a literal run cut short
        {std::string("\x80"
                     "\x00"
                     "A",
                     3),
         ""},
        {std::string("\x81"
                     "Z",
                     2),
         std::string(128, 'Z')},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunLengthDecodeString(c.input), c.expected);
    }
    // Each 0x81 pair expands to 128 bytes, so 100 bytes make 50 pairs and 6400 bytes, well past
    // the cap of 1000.
    EXPECT_THROW(RunLengthDecodeString(std::string(100, '\x81'), 1000), EPDFFilterError);
}

}  // namespace
}  // namespace pdf
