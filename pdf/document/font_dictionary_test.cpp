/*
 * Tests how TPDFFont writes new font dictionaries and reads existing ones: standard fonts made and
 * registered, simple fonts recognised as standard ones, encodings with differences, composite CID
 * fonts with ToUnicode and /W widths, and wide fonts. A fixture supplies a TPDFStructure whose
 * indirect-object hooks keep objects in a vector, so references written as text resolve against
 * what the test registered. Each test parses dictionary text into the pool, loads or makes a font,
 * and checks its kind, widths, metrics and encoded bytes.
 */
#include <gtest/gtest.h>

#include "pdf/document/font.h"
#include "pdf/document/std_font_metrics.h"
#include "pdf/file/objects/objects.h"

namespace pdf {
namespace {

// A pool whose indirect objects live in a plain list: object n is element n - 1.
class FontDictionaryTest : public ::testing::Test {
  protected:
    // The hooks stand in for a file's object table. A registered object gets the list size after
    // the push as its number, so the first object registered in a test is 1 and the next 2, which
    // the "1 0 R" and "2 0 R" checks rely on.
    FontDictionaryTest() {
        pool.OnMakeIndirect = [this](TPDFObject*, std::int32_t& number, TPDFObject* object,
                                     std::int32_t& generation) {
            objects.push_back(object);
            number = static_cast<std::int32_t>(objects.size());
            generation = 0;
            object->SetIndirect(number, generation);
        };
        // Numbers outside 1..size resolve to nullptr, the case the "99 0 R" load below exercises.
        pool.OnResolve = [this](TPDFIndRef&, std::int32_t number, std::int32_t) -> TPDFObject* {
            if (number < 1 || number > static_cast<std::int32_t>(objects.size())) {
                return nullptr;
            }
            return objects[static_cast<std::size_t>(number - 1)];
        };
    }
    // Parses and registers an object, so later dictionary text can point at it by its
    // ObjectNumber.
    TPDFObject* Indirect(std::string_view text) {
        TPDFObject* object = pool.ParseObject(text);
        std::int32_t number = 0;
        std::int32_t generation = 0;
        pool.MakeIndirect(object, number, object, generation);
        return object;
    }
    // Parsed objects stay direct and get no number.
    TPDFObject* Parse(std::string_view text) { return pool.ParseObject(text); }

    TPDFStructure pool;
    std::vector<TPDFObject*> objects;
};

// Index 5 is the standard Helvetica row. MakeStandardFont both writes the dictionary and registers
// it, so this test's first indirect object is the font itself.
TEST_F(FontDictionaryTest, MakeStandardFontWritesAndRegistersTheDictionary) {
    TPDFFont font(pool, "Helv");
    font.MakeStandardFont("Helvetica", 5);
    ASSERT_NE(font.Dictionary(), nullptr);
    EXPECT_EQ(font.Dictionary()->SaveToString(),
              "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>\n");
    ASSERT_NE(font.Reference(), nullptr);
    EXPECT_EQ(font.Reference()->SaveToString(), "1 0 R");
    EXPECT_EQ(font.Kind(), kFontKindStandard);
    EXPECT_EQ(font.CharWidth(u'A'), 667);
    // SetResourceName writes /Name into the dictionary; the painter's resource name "Helv" is a
    // separate field and stays as it was.
    font.SetResourceName("FennicF0123abcd");
    EXPECT_NE(font.Dictionary()->SaveToString().find("/Name /FennicF0123abcd\n"), std::string::npos);

    TPDFFont zapf(pool, "ZaDb");
    zapf.MakeStandardFont("ZapfDingbats", 14);
    // Symbolic ZapfDingbats (index 14) gets no /Encoding entry, unlike the Latin standard fonts.
    EXPECT_EQ(zapf.Dictionary()->GetValue("Encoding"), nullptr);
    EXPECT_EQ(zapf.Reference()->SaveToString(), "2 0 R");
}

TEST_F(FontDictionaryTest, UsualFormResourceLoadsAsStandardHelvetica) {
    TPDFFont font(pool, "Helv");
    font.LoadFromDictionary(
        Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    EXPECT_EQ(font.Kind(), kFontKindStandard);
    // A recognised standard font takes the built-in table for codes 24..255, whatever the
    // dictionary's /FirstChar says.
    EXPECT_EQ(font.FirstChar(), 24);
    EXPECT_EQ(font.LastChar(), 255);
    EXPECT_EQ(font.CharWidth(u'A'), 667);
    EXPECT_EQ(font.Ascent(), 718);
    EXPECT_EQ(font.BoxTop(), 931);
    // Under WinAnsi the Euro sign U+20AC is byte 0x80.
    EXPECT_EQ(font.EncodeText(u"\u20AC"), "\x80");
}

TEST_F(FontDictionaryTest, StandardFontWithItsOwnWidthsKeepsThemAtTheirCodes) {
    // A standard font given with /Widths from /FirstChar 32 (no descriptor): the widths belong
    // to codes 32.. even though the recognised font's table starts at code 24.
    TPDFFont font(pool, "Helv");
    // /Widths from /FirstChar 32 overwrite codes 32 and 33 with 300 and 301. The third item, /x,
    // is not a number, so code 34 keeps the built-in 355.
    font.LoadFromDictionary(
        Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
              "/FirstChar 32 /LastChar 34 /Widths [ 300 301 /x ] >>"));
    EXPECT_EQ(font.Kind(), kFontKindStandard);
    EXPECT_EQ(font.FirstChar(), 24);
    EXPECT_EQ(font.LastChar(), 255);
    EXPECT_EQ(font.CharWidth(u' '), 300);
    EXPECT_EQ(font.CharWidth(u'!'), 301);
    EXPECT_EQ(font.CharWidth(u'"'), 355);  // not a number: the built-in width stays
    EXPECT_EQ(font.CharWidth(u'A'), 667);
}

TEST_F(FontDictionaryTest, StandardRecognitionByAlias) {
    struct Case {
        const char* base;
        std::uint8_t kind;
        std::int32_t width_of_A;
    } cases[] = {
        {"ArialMT", kFontKindStandard, 667},            // Helvetica
        {"Arial,Bold", kFontKindStandard, 722},         // Helvetica-Bold
        {"TimesNewRomanPSMT", kFontKindStandard, 722},  // Times-Roman
        {"CourierNewPS-BoldItalicMT", kFontKindStandard, 600},
        {"Roman", kFontKindType1, 0},  // only whole alias names count, not a tail of one
        {"Bold", kFontKindType1, 0},
    };
    // Alias base names map to a standard row and take its widths. A name that is only a tail of an
    // alias stays plain Type1 with no width for 'A'.
    for (const auto& c : cases) {
        TPDFFont font(pool, "F");
        font.LoadFromDictionary(Parse(std::string("<< /Subtype /Type1 /BaseFont /") + c.base + " >>"));
        EXPECT_EQ(font.Kind(), c.kind) << c.base;
        EXPECT_EQ(font.CharWidth(u'A'), c.width_of_A) << c.base;
    }
    // With a descriptor the font is not taken for a standard one.
    TPDFFont described(pool, "F");
    // A /FontDescriptor keeps the font from being taken as standard. Widths come from /Widths, but
    // an Ascent of 0 falls back to the standard row's 718, and fractional values round half to
    // even: -200.5 becomes -200 and -20.5 becomes -20.
    described.LoadFromDictionary(
        Parse("<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 66 /Widths [500 600] "
              "/FontDescriptor << /Ascent 0 /Descent -200.5 /FontBBox [-10 -20.5 1000 900] >> >>"));
    EXPECT_EQ(described.Kind(), kFontKindType1);
    EXPECT_EQ(described.CharWidth(u'A'), 500);
    EXPECT_EQ(described.CharWidth(u'B'), 600);
    EXPECT_EQ(described.Ascent(), 718);    // 0 in the descriptor: the standard row's
    EXPECT_EQ(described.Descent(), -200);  // rounded half to even
    EXPECT_EQ(described.BoxBottom(), -20);
}

TEST_F(FontDictionaryTest, EncodingsOfLoadedFonts) {
    TPDFFont diffs(pool, "F");
    diffs.LoadFromDictionary(
        Parse("<< /Subtype /Type1 /BaseFont /X /Encoding << /BaseEncoding /WinAnsiEncoding "
              "/Differences [128 /Euro /bullet 300 /A -2 /B 65 /C4294967297] >> >>"));
    // After 128, /Euro and /bullet take codes 128 and 129 in turn. The last run sets code 65 to
    // the glyph C4294967297, whose number wraps to U+0001, so encoding U+0001 yields byte 65
    // ('A').
    EXPECT_EQ(diffs.CodeMap().GetValue(2, 0x20AC), 128U);
    EXPECT_EQ(diffs.CodeMap().GetValue(2, 0x2022), 129U);
    EXPECT_EQ(diffs.EncodeText(u"\u0001"), "A");  // C4294967297 is 4294967297 mod 65536

    // A one-byte font under another base encoding still encodes one byte per character.
    TPDFFont mac(pool, "F");
    // In MacRoman, Ä (U+00C4) is byte 0x80, and ASCII letters keep their own byte.
    mac.LoadFromDictionary(Parse("<< /Subtype /TrueType /BaseFont /Foo /Encoding /MacRomanEncoding >>"));
    EXPECT_EQ(mac.Kind(), kFontKindTrueType);
    EXPECT_EQ(mac.EncodeText(u"A\u00C4"), "A\x80");
    TPDFFont standard(pool, "F");
    standard.LoadFromDictionary(Parse("<< /Subtype /Type1 /BaseFont /Foo /Encoding /StandardEncoding >>"));
    EXPECT_EQ(standard.EncodeText(u"AB"), "AB");
    TPDFFont no_diffs(pool, "F");
    no_diffs.LoadFromDictionary(
        Parse("<< /Subtype /Type1 /BaseFont /Foo /Encoding << /BaseEncoding /MacRomanEncoding >> >>"));
    EXPECT_EQ(no_diffs.EncodeText(u"\u00C4"), "\x80");

    TPDFFont none(pool, "F");
    // Without /Encoding, 'a' and é (0xE9) keep their byte values. The CJK character has no
    // one-byte code and comes out as a space.
    none.LoadFromDictionary(Parse("<< /Subtype /Type1 /BaseFont /Foo >>"));
    EXPECT_EQ(none.EncodeText(u"a\u00E9\u4E2D"), "a\xE9 ");
}

TEST_F(FontDictionaryTest, CompositeFontWithToUnicodeAndWidths) {
    // The ToUnicode stream is registered so the Type0 text can name it by number; its one bfchar
    // pairs code 0001 with U+0041.
    TPDFObject* tounicode =
        pool.NewStream("begincmap 1 beginbfchar <0001> <0041> endbfchar endcmap\n", false);
    std::int32_t number = 0;
    std::int32_t generation = 0;
    pool.MakeIndirect(tounicode, number, tounicode, generation);
    // /W gives CIDs 1 and 2 the widths 500 and 600, and CIDs 10..20 the width 700. The range
    // 4294967296..4294967300 lies past any 16-bit CID and adds nothing.
    TPDFObject* descendant = Indirect(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /W [1 [500 600] 10 20 700 4294967296 4294967300 1] >>");
    std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /ToUnicode " +
                        std::to_string(tounicode->ObjectNumber()) + " 0 R /DescendantFonts [" +
                        std::to_string(descendant->ObjectNumber()) + " 0 R] >>";
    TPDFFont font(pool, "F");
    font.LoadFromDictionary(Parse(type0));
    EXPECT_EQ(font.Kind(), kFontKindCIDType2);
    EXPECT_EQ(font.Registry(), "Adobe-Identity-0");
    // Identity-H writes each UTF-16 unit as two big-endian bytes: 'A' becomes 00 41 and U+4E2D
    // becomes 4E 2D.
    EXPECT_EQ(font.EncodeText(u"A\u4E2D"), std::string("\0A\x4E\x2D", 4));
    EXPECT_EQ(font.CharWidth(1), 500);
    EXPECT_EQ(font.CharWidth(2), 600);
    EXPECT_EQ(font.CharWidth(15), 700);
    // CID 21 is one past the 10..20 range, so it has no width.
    EXPECT_EQ(font.CharWidth(21), 0);
    EXPECT_EQ(font.FirstChar(), 1);
    EXPECT_LE(font.Widths().size(), 65536U);  // the range past the last CID took nothing
    EXPECT_EQ(font.CodeMap().BFRanges().size(), 1U);

    // A font that names itself as its own descendant, and a reference that leads nowhere.
    TPDFObject* self = Indirect("<< /Subtype /Type0 /BaseFont /Loop >>");
    static_cast<TPDFDictionary*>(self)->SetValue(
        "DescendantFonts", pool.ParseObject("[" + std::to_string(self->ObjectNumber()) + " 0 R]"));
    TPDFFont loop(pool, "F");
    loop.LoadFromDictionary(self);
    EXPECT_EQ(loop.BaseFont(), "Loop");
    TPDFFont dangling(pool, "F");
    // A reference the pool cannot resolve leaves the font without a dictionary.
    dangling.LoadFromDictionary(Parse("99 0 R"));
    EXPECT_EQ(dangling.Dictionary(), nullptr);
}

TEST_F(FontDictionaryTest, WideFontAndHugeWidthRanges) {
    TPDFFont wide(pool, "F");
    // A Type0 font with a predefined CMap and no descendants is a wide font using built-in widths:
    // 278 for the space, 500 for fullwidth 'A' (U+FF21), and 1000 for characters outside the known
    // blocks.
    wide.LoadFromDictionary(
        Parse("<< /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H >>"));
    EXPECT_EQ(wide.Kind(), kFontKindWide);
    EXPECT_EQ(wide.CharWidth(0x20), 278);
    EXPECT_EQ(wide.CharWidth(0xFF21), 500);
    EXPECT_EQ(wide.CharWidth(0x4E2D), 1000);  // no block
    EXPECT_EQ(wide.EncodeText(u"A"), std::string("\0A", 2));

    TPDFFont huge(pool, "F");
    // A /FirstChar at the int32 minimum, a /LastChar of 1e300 and one width must still leave the
    // width array at no more than 65536 entries.
    huge.LoadFromDictionary(
        Parse("<< /Subtype /TrueType /BaseFont /X /FirstChar -2147483648 "
              "/LastChar 1e300 /Widths [250] >>"));
    EXPECT_LE(huge.Widths().size(), 65536U);
}

}  // namespace
}  // namespace pdf
