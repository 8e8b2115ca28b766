/*
 * Tests the CMap in three groups: lookups and values from maps built with AddMapping, the parser
 * reading CMap text into ranges, and the list of predefined CMap names. The parser tests build
 * each map through ParseText and check it only through the public accessors. Several cases feed
 * damaged input on purpose: a malformed entry, a count lower than the entries, a huge range or
 * text cut short. They expect the parse to drop that input and keep what it had already read.
 */
#include "pdf/document/cmap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace pdf {
namespace {

// Narrows each int to a char, so bytes above 0x7F and zero bytes can be written as numbers rather
// than escape sequences.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (const int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

// An empty map returns the code itself, big-endian, for input size 2: 0x4E2D gives 0x4E 0x2D. Once
// key 32 is mapped, an unmapped code such as 66 gets the space's bytes.
TEST(CMapLookup, SectionAnswersWithCodeOrSpaceAndEmptyMapFallsBack) {
    TOstrelPDFLibraryCMap map;
    std::string bytes;
    // An empty map gives two-byte codes for input size 2 and nothing for other sizes.
    EXPECT_TRUE(map.Lookup(2, 0x4E2D, bytes));
    EXPECT_EQ(bytes, Bytes({0x4E, 0x2D}));
    EXPECT_FALSE(map.Lookup(1, 65, bytes));
    EXPECT_TRUE(bytes.empty());

    // Both values are one byte long, so both keys go into one section of input size 2 and target
    // size 1, as the size check below confirms.
    map.AddMapping(2, 65, "\x41");
    map.AddMapping(2, 32, "\x20");
    EXPECT_TRUE(map.Lookup(2, 65, bytes));
    EXPECT_EQ(bytes, "\x41");
    EXPECT_TRUE(map.Lookup(2, 66, bytes));  // not in the font: its space
    EXPECT_EQ(bytes, " ");
    ASSERT_EQ(map.Sections().size(), 1U);
}

// Key 0x20AC is added with 0x80 and then with 0xA0. Lookup and GetValue must both return the first
// value. GetValue with input size 0 searches sections of every input size.
TEST(CMapLookup, FirstValueOfAKeyAddedTwiceWinsAndIdentityBypassesSections) {
    TOstrelPDFLibraryCMap map;
    map.AddMapping(2, 0x20AC, "\x80");
    map.AddMapping(2, 0x20AC, "\xA0");
    map.AddMapping(2, 0x10, "\x01");
    std::string bytes;
    EXPECT_TRUE(map.Lookup(2, 0x20AC, bytes));
    EXPECT_EQ(bytes, "\x80");
    EXPECT_EQ(map.GetValue(0, 0x20AC), 0x80U);
    EXPECT_EQ(map.GetValue(1, 0x20AC), 0U);  // no section of input size 1
    EXPECT_EQ(map.GetValue(2, 0x7777), 0U);

    // Sections keep their keys ascending whatever the order of insertion.
    EXPECT_TRUE(map.Sections()[0].Has(0x10));

    // A two-byte value needs a section of target size 2, so a new section is made. GetValue reads
    // it big-endian: 0x12 0x34 gives 0x1234.
    map.AddMapping(2, 0x41, Bytes({0x12, 0x34}));  // a second section: target size 2
    ASSERT_EQ(map.Sections().size(), 2U);
    EXPECT_EQ(map.GetValue(2, 0x41), 0x1234U);

    // With identity set, the sections are ignored, so 0x20AC returns its own two bytes and not the
    // stored 0x80.
    map.SetIdentity();
    EXPECT_TRUE(map.Lookup(2, 0x20AC, bytes));
    EXPECT_EQ(bytes, Bytes({0x20, 0xAC}));
}

// "<100000000>" has nine hex digits and "99999999999" is a decimal value, and both exceed 32 bits.
// A sign, a name, empty brackets and a non-hex digit each make the token not a number.
TEST(CMapParser, NumberTokens) {
    struct Case {
        const char* token;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"<0041>", 0x41},     {"<FFFFFFFF>", 0xFFFFFFFFU}, {"<100000000>", std::nullopt},
        {"12", 12},           {"-1", std::nullopt},        {"/space", std::nullopt},
        {"<>", std::nullopt}, {"<00G1>", std::nullopt},    {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TOstrelPDFLibraryCMapParser::ParseNumberToken(c.token), c.value) << c.token;
    }
}

// Uses a fresh parser for each text, so no position carries over from an earlier parse.
TOstrelPDFLibraryCMap ParseText(std::string_view text) {
    TOstrelPDFLibraryCMapParser parser;
    return parser.Parse(text);
}

TEST(CMapParser, BfCharAndCodespace) {
    const auto map = ParseText(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "2 beginbfchar\n<01> <0041>\n<02> <0042>\nendbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n");
    // Each bfchar pair becomes a range whose low and high are the same code. Its destination holds
    // the UTF-16 units: <0041> gives 'A'.
    ASSERT_EQ(map.BFRanges().size(), 2U);
    EXPECT_EQ(map.BFRanges()[0].low, 1U);
    EXPECT_EQ(map.BFRanges()[0].destination[0], u'A');
    EXPECT_EQ(map.BFRanges()[1].low, 2U);
    EXPECT_EQ(map.BFRanges()[1].destination[0], u'B');
    EXPECT_TRUE(map.SingleByte());
    EXPECT_EQ(map.CMapType(), 1);
    ASSERT_EQ(map.CodespaceRanges().size(), 1U);
    EXPECT_EQ(map.CodespaceRanges()[0].high, 0xFFU);
}

TEST(CMapParser, BfRangeArrayAndCount) {
    constexpr std::string_view kTwo =
        "begincmap 2 beginbfrange\n<0000> <0002> [<0041> <0042> <0043>]\n<0005> <0006> <0061>\n"
        "endbfrange endcmap\n";
    auto map = ParseText(kTwo);
    // The array form gives one entry per code: <0000>..<0002> with three destinations makes
    // entries 0 to 2. The plain range <0005>..<0006> stays whole as the fourth entry.
    ASSERT_EQ(map.BFRanges().size(), 4U);
    EXPECT_EQ(map.BFRanges()[2].low, 2U);
    EXPECT_EQ(map.BFRanges()[2].destination[0], u'C');
    EXPECT_EQ(map.BFRanges()[3].low, 5U);
    EXPECT_EQ(map.BFRanges()[3].high, 6U);
    EXPECT_EQ(map.BFRanges()[3].destination[0], u'a');
    EXPECT_FALSE(map.SingleByte());

    // Changing the count from 2 to 1 makes the parser stop after the first range.
    std::string one(kTwo);
    one.replace(one.find("2 beginbfrange"), 1, "1");
    map = ParseText(one);
    EXPECT_EQ(map.BFRanges().size(), 3U);  // the second range is past the count
}

TEST(CMapParser, HugeBfRangeIsBoundedByTheText) {
    // The array form reads one destination per code; a range of four billion codes over a
    // few bytes of text must stop at the end of the data instead of spinning.
    const auto map = ParseText("begincmap 1 beginbfrange <00000000> <FFFFFFFF> [<0041> <0042>]\n");
    EXPECT_EQ(map.BFRanges().size(), 2U);  // the "]" is taken as a destination, not a number
    // The plain form is kept as one range, never expanded.
    const auto plain =
        ParseText("begincmap 1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange endcmap\n");
    ASSERT_EQ(plain.BFRanges().size(), 1U);
    EXPECT_EQ(plain.BFRanges()[0].high, 0xFFFFFFFFU);
}

// Position 5 skips "junk ". After the parse the position stands just past "endcmap", so reading on
// gives " tail" with its leading space.
TEST(CMapParser, ReadsFromABufferPosition) {
    TZembBuffer buffer;
    buffer.LoadFromString("junk begincmap 1 beginbfchar <01> <0041> endbfchar endcmap tail");
    buffer.SetPosition(5);
    TOstrelPDFLibraryCMapParser parser;
    const auto map = parser.Parse(buffer);
    EXPECT_EQ(map.BFRanges().size(), 1U);
    std::string rest;
    buffer.ReadString(100, rest);
    EXPECT_EQ(rest, " tail");
}

TEST(CMapParser, CidRangeUsecmapAndInvalidEntries) {
    // The cidrange <00> <FF> 1 is stored as one range of 256 codes whose first CID is 1.
    auto map = ParseText("begincmap 1 begincidrange <00> <FF> 1 endcidrange endcmap\n");
    ASSERT_EQ(map.CIDRanges().size(), 1U);
    EXPECT_EQ(map.CIDRanges()[0].low, 0U);
    EXPECT_EQ(map.CIDRanges()[0].high, 255U);
    EXPECT_EQ(map.CIDRanges()[0].first_cid, 1U);

    // The usecmap name is stored without its leading slash.
    map = ParseText("/Identity-H usecmap begincmap endcmap\n");
    EXPECT_EQ(map.UseCMapName(), "Identity-H");

    // A name is not a destination; mismatched lengths are not a range.
    map = ParseText(
        "begincmap 2 beginbfchar <01> /space <01> <0041> endbfchar "
        "1 beginbfrange <01> <0002> <0041> endbfrange endcmap\n");
    ASSERT_EQ(map.BFRanges().size(), 1U);
    EXPECT_EQ(map.BFRanges()[0].destination[0], u'A');
}

TEST(CMapParser, LongDestinationsAreCutAndTruncatedTextEndsTheParse) {
    // The destination holds five UTF-16 units, 'A' to 'E'. Only the first four are kept, so unit 3
    // is 'D' and 'E' is dropped.
    auto map = ParseText("begincmap 1 beginbfchar <01> <00410042004300440045> endbfchar endcmap\n");
    ASSERT_EQ(map.BFRanges().size(), 1U);
    EXPECT_EQ(map.BFRanges()[0].destination[3], u'D');
    // An unterminated hex token at the end stops the parse with what was read.
    map = ParseText("begincmap 2 beginbfchar <01> <0041> <02> <00");
    EXPECT_EQ(map.BFRanges().size(), 1U);
}

}  // namespace
}  // namespace pdf

namespace pdf {
namespace {

// A set built from the list must be as large as the list, so no name repeats. Each ordering must
// list supplements 0 to its last exactly, with no supplement after the last.
TEST(CMapNames, PredefinedListHoldsEverySupplementOnce) {
    const std::set<std::string_view> names(kPredefinedCMapNames.begin(), kPredefinedCMapNames.end());
    EXPECT_EQ(names.size(), kPredefinedCMapNames.size());
    const std::pair<std::string_view, int> supplements[] = {
        {"Adobe-CNS1-", 6}, {"Adobe-GB1-", 5}, {"Adobe-Japan1-", 6}, {"Adobe-Korea1-", 2}};
    for (const auto& [prefix, last] : supplements) {
        for (int n = 0; n <= last; ++n) {
            EXPECT_EQ(names.count(std::string(prefix) + std::to_string(n)), 1U) << prefix << n;
        }
        EXPECT_EQ(names.count(std::string(prefix) + std::to_string(last + 1)), 0U) << prefix;
    }
    for (const std::string_view name :
         {"78-EUC-H", "Identity-H", "Identity-V", "UniGB-UTF32-H", "WP-Symbol", "V"}) {
        EXPECT_EQ(names.count(name), 1U) << name;
    }
    EXPECT_EQ(names.count("UniGB-UTF32-V"), 0U);
}

}  // namespace
}  // namespace pdf
