/*
 * Tests the template field scanner of TTovrBaseRTFReport, which finds fields between
 * double-backslash delimiters and splits each into field text and the formatting that was inside
 * it. ScanAll drives it in the order the tests rely on: template bytes, state reset, code stream,
 * start item, then ScanField until AtEnd with one copy item per field, then the end item.
 * DumpCodeStream lists the resulting items with their template positions, so several tests check
 * how text, tables and table rows were divided. Other tests call single methods directly: reading
 * primitives, quote detection, colour adding, group skipping and absorbing the rest of a block
 * command's paragraph.
 */
#include <gtest/gtest.h>

#include "rtfreport/basertfreport.h"

namespace rtf {
namespace {

// One scanned field: the field text with formatting removed, and the formatting words and groups
// gathered from inside it.
struct Found {
    std::string field;
    std::string format;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of results.
    bool operator==(const Found&) const = default;
};

// Lets gtest print a failing vector as readable pairs instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << "{" << f.field << " | " << f.format << "}";
}

// Runs the scanner over a template the way the compile pass does and lists every field found.
std::vector<Found> ScanAll(TTovrBaseRTFReport& r, const std::string& rtf) {
    // The template must be set before the reset, and the code stream must exist before the start
    // item is written into it.
    r.SetTemplateBytes(rtf);
    r.ResetScanState();
    r.CreateCodeStream();
    r.WriteStartItem();
    std::vector<Found> out;
    while (!r.AtEnd()) {
        const std::string raw = r.ScanField();
        // An empty result adds no entry; the loop keeps going until the reading position reaches
        // the end.
        if (raw.empty()) {
            continue;
        }
        Found f;
        r.NormalizeFieldText(raw, f.field, f.format);
        out.push_back(f);
        // Writing one item per field makes the dumped code stream match what a real compile would
        // leave.
        r.WriteCopyItem();  // the compile pass writes an item for every field
    }
    // The end item closes the stream, and its position appears as the last "end @N" line in each
    // dump.
    r.WriteEndItem();
    return out;
}

// Uses a fresh report with default options, so form fields are not scanned.
std::vector<Found> ScanAll(const std::string& rtf) {
    TTovrBaseRTFReport r;
    return ScanAll(r, rtf);
}

// Each case gives the fields found in order; an empty expectation means the scanner gave up on
// every delimiter pair.
TEST(FieldScanner, SnippetsGiveFieldAndFormattingText) {
    struct Case {
        const char* name;
        std::string rtf;
        std::vector<Found> expected;
    };
    const Case cases[] = {
        {"plain", R"({\rtf1 Nome: \\NAME\\ fine\par})", {{"NAME", ""}}},
        {"hex escapes", R"({\rtf1 \'5cNAME\'5C and \\B\'5c})", {{"NAME", ""}, {"B", ""}}},
        {"bold half", R"({\rtf1 \\NA{\b ME}\\})", {{"NAME", "{\\b }"}}},
        {"formatting words", R"({\rtf1 \\A:N\b AME\b0\\})", {{"A:NAME", "\\b \\b0"}}},
        {"blanks and brackets", R"({\rtf1 \\A + 1\\ \\[FIRST NAME]\\})", {{"A+1", ""}, {"FIRST NAME", ""}}},
        {"smart double quotes",
         R"({\rtf1 \\UPPER(\ldblquote a b\rdblquote )\\})",
         {{"UPPER(\x93"
           "a b\x94)",
           ""}}},
        {"smart quotes as escapes", R"({\rtf1 \\UPPER(\'93x y\'94)\\})", {{"UPPER(\x93x y\x94)", ""}}},
        {"single smart quotes", R"({\rtf1 \\UPPER(\lquote it\rquote )\\})", {{"UPPER('it')", ""}}},
        {"typed backslash inside quotes", R"({\rtf1 \\UPPER('a\\b')\\})", {{"UPPER('a\\b')", ""}}},
        {"accented text", R"({\rtf1 \\UPPER('citt\u224\'e0')\\})", {{"UPPER('citt\xE0')", ""}}},
        {"unicode character with a plain fallback", R"({\rtf1 \\A\u-3913 ?B\\})", {{"A?B", ""}}},
        {"line feed ends a control word",
         "{\\rtf1 \\\\DENOMI}{\\loch\\b\\loch\nNAZIONE}{\\loch\n\\\\}",
         {{"DENOMINAZIONE", "}{\\loch\\b\\loch\n}{\\loch\n"}}},
        {"control word with a number and no blank", R"({\rtf1 \\A\fs24x\\})", {{"Ax", "\\fs24"}}},
        {"single smart quotes as LibreOffice writes them",
         R"({\rtf1 \\UPPER(\u8216\'91a\\b c\u8217\'92)\\})",
         {{"UPPER('a\\b c')", ""}}},
        {"non-breaking space", R"({\rtf1 \\'a\~b'\\})", {{"'a b'", ""}}},
        {"escaped braces", R"({\rtf1 \\'\{x\}'\\})", {{"'{x}'", ""}}},
        {"list numbering group",
         R"({\rtf1 \\A{\*\pnseclvl1\pnucrm{\pntxta .}}B\\})",
         {{"AB", "{\\*\\pnseclvl1\\pnucrm{\\pntxta .}}"}}},
        {"field in a picture", R"({\rtf1 {\pict\wmetafile8 \\X\\ 0102}\\Y\\})", {{"Y", ""}}},
        {"field in an object", R"({\rtf1 {\object \\X\\}\\Y\\})", {{"Y", ""}}},
        {"field in a field instruction",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK "\\X\\"}{\fldrslt link}}\\Y\\})",
         {{"Y", ""}}},
        {"field in a shape result", R"({\rtf1 {\shprslt \\X\\}\\Y\\})", {{"Y", ""}}},
        {"paragraph break ends a field", R"({\rtf1 \\NA\par ME \\OK\\})", {{"OK", ""}}},
        {"table cell ends a field", R"({\rtf1 \\A\cell B \\OK\\})", {{"OK", ""}}},
        {"picture inside a field", R"({\rtf1 \\A{\pict \\X\\}B \\OK\\})", {{"OK", ""}}},
        // The closing delimiter of a given-up field opens the next one.
        {"orphaned delimiter pairs with the next", R"({\rtf1 \\NA\par ME\\ x \\OK\\})", {{"x", ""}}},
        {"unclosed field", R"({\rtf1 \\NAME})", {}},
        {"escaped star is no delimiter", R"({\rtf1 \\*A\\})", {}},
        {"control words in capitals", R"({\rtf1 \\A\PAR B \\OK\\})", {{"OK", ""}}},
    };
    for (const auto& c : cases) {
        // The case name is streamed so a failure shows which snippet broke.
        EXPECT_EQ(ScanAll(c.rtf), c.expected) << c.name;
    }
}

// Without eoProcessFormFields a form field yields nothing; with it the field in the result group
// is found, but the one in the instruction is still skipped.
TEST(FieldScanner, FormFieldsAreScannedOnRequest) {
    const std::string rtf = R"({\rtf1 {\field{\*\fldinst FORMTEXT \\X\\}{\fldrslt \\Y\\}}})";
    EXPECT_TRUE(ScanAll(rtf).empty());
    TTovrBaseRTFReport r;
    r.Options.Include(eoProcessFormFields);
    EXPECT_EQ(ScanAll(r, rtf), (std::vector<Found>{{"Y", ""}}));
}

TEST(FieldScanner, FieldLongerThanTheLimitIsGivenUp) {
    // Exactly kMaxFieldSourceLength characters is still accepted, and one more makes the scanner
    // give up on the field.
    const std::string longer(kMaxFieldSourceLength + 1, 'A');
    EXPECT_TRUE(ScanAll("{\\rtf1 \\\\" + longer + "\\\\}").empty());
    const std::string body(kMaxFieldSourceLength, 'A');
    EXPECT_EQ(ScanAll("{\\rtf1 \\\\" + body + "\\\\}").size(), 1U);
}

TEST(FieldScanner, GivenUpFieldIsCopiedAsText) {
    TTovrBaseRTFReport r;
    // The paragraph break gives up the field, so the whole template becomes a single copy item
    // from 1 to 20.
    ScanAll(r, R"({\rtf1 \\NA\par ME})");
    // One stretch of copied text: the opening delimiter is not lost.
    EXPECT_EQ(r.DumpCodeStream(), "start @1\ncopy @20\nend @20\n");
}

TEST(FieldScanner, TablesAreTakenOutAndRowsMarked) {
    TTovrBaseRTFReport r;
    // Charset 1 turns every \fcharsetN in the font table into \fcharset1, as the expected FontList
    // shows.
    r.Charset = 1;
    const std::string rtf =
        "{\\rtf1{\\fonttbl{\\f0\\froman\\fcharset0 Times;}{\\f1\\fswiss\\fcharset238 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
        "{\\stylesheet{\\s0 Normal;}junk{\\s1 Heading;}}{\\info{\\author x}}"
        "\\trowd\\cellx100\\intbl \\\\A\\\\\\cell\\row end}";
    // Only the field inside the row is found; the tables and the info group become items of their
    // own.
    EXPECT_EQ(ScanAll(r, rtf), (std::vector<Found>{{"A", ""}}));
    EXPECT_EQ(r.FontList, (std::vector<std::string>{"{\\f0\\froman\\fcharset1 Times;}",
                                                    "{\\f1\\fswiss\\fcharset1 Arial;}"}));
    EXPECT_EQ(r.ColorList,
              (std::vector<std::string>{";", "\\red255\\green0\\blue0;", "\\red0\\green128\\blue255;"}));
    ASSERT_EQ(r.DocumentColors.size(), 2U);
    // A document colour packs red, green and blue as red + green*256 + blue*65536, so red 0, green
    // 128, blue 255 gives 32768 + 16711680 = 16744448.
    EXPECT_EQ(r.DocumentColors[1].Value(), 0U + 128U * 256U + 255U * 65536U);
    // Text between stylesheet entries (the "junk") is not kept as a style.
    EXPECT_EQ(r.StyleList, (std::vector<std::string>{"{\\s0 Normal;}", "{\\s1 Heading;}"}));
    EXPECT_EQ(r.InfoList, (std::vector<std::string>{"{\\author x}"}));
    EXPECT_TRUE(r.FontTableRead && r.ColorTableRead && r.StylesheetRead && r.InfoRead);
    EXPECT_EQ(r.DumpCodeStream(),
              "start @1\n"
              "copy @7\n"
              "fonttable @77\n"
              "colortable @133\n"
              "stylesheet @177\n"
              "info @195\n"
              "rowstart @195\n"
              "copy @210\n"
              "rowstart @210\n"
              "copy @231\n"
              "rowend @231\n"
              "copy @236\n"
              "end @236\n");
}

TEST(FieldScanner, BrokenTables) {
    // A charset word without a number and a font table missing its closing brace must both raise
    // EBadRtfFormat with the font message.
    for (const char* rtf :
         {"{\\rtf1{\\fonttbl{\\f0\\fcharsetX Arial;}}}", "{\\rtf1{\\fonttbl{\\f0 Arial;}"}) {
        try {
            ScanAll(rtf);
            FAIL() << rtf;
        } catch (const EBadRtfFormat& e) {
            EXPECT_STREQ(e.what(), "Can't read font table from input file");
        }
    }
    try {
        // An unterminated colour table raises the colour message instead.
        ScanAll("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;");
        FAIL();
    } catch (const EBadRtfFormat& e) {
        EXPECT_STREQ(e.what(), "Can't read color table from input file");
    }
    // Entries without braces give no lines; a red without green and blue keeps zeros.
    TTovrBaseRTFReport r;
    // This colour table has no leading ';', so there is no automatic entry and the single colour
    // is index 0.
    ScanAll(r, "{\\rtf1{\\fonttbl\\f0 Arial;}{\\colortbl\\red7;}}");
    EXPECT_TRUE(r.FontList.empty());
    EXPECT_EQ(r.ColorList, (std::vector<std::string>{"\\red7\\green0\\blue0;"}));
}

TEST(FieldScanner, RowRegionOpenedByIntblClosesAtPard) {
    TTovrBaseRTFReport r;
    // \intbl opens a row region, and it stays open until a real \pard; \pardirnatural does not end
    // it.
    ScanAll(r, "{\\rtf1 \\intbl x\\cell\\pardirnatural y\\pard z}");
    const std::string dump = r.DumpCodeStream();
    // \pardirnatural is another word; the region ends at the \pard that follows.
    EXPECT_EQ(dump, "start @1\ncopy @8\nrowstart @8\ncopy @42\nrowend @42\ncopy @45\nend @45\n");
    // Closing the region also clears InTable.
    EXPECT_FALSE(r.InTable);
}

TEST(FieldScanner, HostileBinaryCounts) {
    struct Case {
        const char* name;
        std::string rtf;
        std::size_t fields;
    };
    // Each case has a \bin count that is negative, too large, past the end, or covers brace bytes;
    // the scan must still finish.
    const Case cases[] = {
        {"negative count", "{\\rtf1 {\\pict\\bin-5 }\\\\A\\\\}", 1},
        {"huge count", "{\\rtf1 {\\pict\\bin99999999999999999999999 \\\\A\\\\}", 0},
        {"count past the end", "{\\rtf1 {\\pict\\bin2147483647 xy}", 0},
        {"braces inside binary data", "{\\rtf1 {\\pict\\bin3 }}}}\\\\A\\\\}", 1},
        {"escaped braces in a passed group", "{\\rtf1 {\\field{\\*\\fldinst a\\}b}}\\\\A\\\\}", 1},
    };
    for (const auto& c : cases) {
        TTovrBaseRTFReport r;
        EXPECT_EQ(ScanAll(r, c.rtf).size(), c.fields) << c.name;
        // Whatever the count, reading stops at the end and never moves more than one past the
        // template's length.
        EXPECT_TRUE(r.AtEnd()) << c.name;
        EXPECT_LE(r.ReadingPosition(), r.TemplateLength() + 1) << c.name;
    }
}

TEST(FieldScanner, PassedGroupIsWrittenWhole) {
    TTovrBaseRTFReport r;
    MemoryStream out;
    r.SetCallerStream(&out);
    r.SetStreamMode(true);
    r.OpenOutput();
    // Positions are 1-based: 'x' is 1 and '{' is 2, so position 3 means the opening brace has
    // already been read.
    r.SetTemplateBytes("x{\\pict\\bin2 }{}y");
    r.SetReadingPosition(3);
    // The \bin2 makes the two bytes "}{" plain data, so the group ends at the brace after them and
    // includes "{}" in the output.
    r.SkipGroup(true);
    EXPECT_EQ(out.Data(), "{\\pict\\bin2 }{}");
    // Reading stops at 17, the 'y' just past the group.
    EXPECT_EQ(r.ReadingPosition(), 17);
}

TEST(FieldScanner, ReadingPrimitives) {
    TTovrBaseRTFReport r;
    // Five bytes, but the carriage return and the \x01 control byte are skipped when reading.
    r.SetTemplateBytes(
        "a\r\n\x01"
        "b");
    EXPECT_EQ(r.PeekTemplate(3), std::string("a\nb"));
    EXPECT_EQ(r.ReadTemplateChar(), 'a');
    EXPECT_EQ(r.ReadTemplateChar(), '\n');
    EXPECT_EQ(r.ReadTemplateChar(), 'b');
    // Past the end, reading returns \x1a instead of failing, and peeking repeats it.
    EXPECT_EQ(r.ReadTemplateChar(), '\x1a');
    EXPECT_EQ(r.ReadingPosition(), 6);
    EXPECT_EQ(r.PeekTemplate(2), std::string("\x1a\x1a"));
    // Moved back past the start, reading goes on from the first character.
    r.SetTemplateBytes("a" + std::string(100, ' '));
    // Moving back past the start clamps at position 1.
    r.Advance(-10);
    EXPECT_EQ(r.ReadTemplateChar(), 'a');
    EXPECT_EQ(r.ReadingPosition(), 2);
}

TEST(FieldScanner, QuotePairs) {
    TTovrBaseRTFReport r;
    // A quoted text needs a matching opener and closer around at least one character, with no
    // unpaired quote inside.
    EXPECT_TRUE(r.IsQuotedText("'abc'"));
    EXPECT_TRUE(
        r.IsQuotedText("\x93"
                       "abc\x94"));
    // \x94 is accepted as an opener too, so text closed by \x94 on both sides counts as quoted.
    EXPECT_TRUE(
        r.IsQuotedText("\x94"
                       "abc\x94"));
    EXPECT_TRUE(
        r.IsQuotedText("\xAB"
                       "abc\xBB"));
    EXPECT_FALSE(r.IsQuotedText("''"));
    EXPECT_FALSE(r.IsQuotedText("'a'b'"));
    EXPECT_FALSE(r.IsQuotedText("'abc\""));
    EXPECT_FALSE(r.IsQuoteOpener('a'));
}

TEST(FieldScanner, AddColorKeepsTheAutomaticColourFirst) {
    TTovrBaseRTFReport r;
    // Indexes count from 1 because the automatic colour ';' is entry 0; adding a colour already
    // present returns its existing index.
    EXPECT_EQ(r.AddColor("\\red0\\green0\\blue0;"), 1);
    EXPECT_EQ(r.AddColor("\\red1\\green0\\blue0;"), 2);
    EXPECT_EQ(r.AddColor("\\red0\\green0\\blue0;"), 1);
    MemoryStream out;
    r.SetCallerStream(&out);
    r.SetStreamMode(true);
    r.OpenOutput();
    r.FontList = {"{\\f0 A;}"};
    // WriteFontTable writes the colour table right after the font table, starting with the
    // automatic entry.
    r.WriteFontTable();
    EXPECT_EQ(out.Data(), "{\\fonttbl{\\f0 A;}}{\\colortbl;\\red0\\green0\\blue0;\\red1\\green0\\blue0;}");
}

// The template after a block command's field, scanned up to that field.
struct Absorbed {
    // Formatting taken from the rest of the paragraph when the command stands alone in it.
    std::string rest;
    std::string after;  // the template from the reading position on
    // Position of the paragraph break that was found.
    std::int32_t paragraph;
};

// Scans fields_before + 1 fields, then absorbs what follows the last one.
Absorbed AbsorbAfterFirstCommand(const std::string& rtf, int fields_before = 0) {
    TTovrBaseRTFReport r;
    r.SetTemplateBytes(rtf);
    r.ResetScanState();
    r.CreateCodeStream();
    for (int i = 0; i <= fields_before; ++i) {
        r.ScanField();
    }
    Absorbed a;
    a.rest = r.AbsorbParagraphRest();
    // The reading position is 1-based, so one is subtracted to get the string index.
    a.after = rtf.substr(static_cast<std::size_t>(r.ReadingPosition() - 1));
    a.paragraph = r.ParagraphPos();
    return a;
}

TEST(FieldScanner, BlockCommandAloneInItsParagraphTakesTheBreak) {
    // Here \par is at 26 and 'N' is at 31: the group before the break is returned, and both the
    // break and its blank are consumed.
    const Absorbed alone = AbsorbAfterFirstCommand("{\\rtf1\\par \\\\ENDIF\\\\{\\b0}\\par Next}");
    EXPECT_EQ(alone.rest, "{\\b0}");
    EXPECT_EQ(alone.after, "Next}");
    EXPECT_EQ(alone.paragraph, 26);

    const Absorbed text_before = AbsorbAfterFirstCommand("{\\rtf1\\par x\\\\ENDIF\\\\\\par Next}");
    EXPECT_EQ(text_before.rest, "");
    EXPECT_EQ(text_before.after, "\\par Next}");

    const Absorbed text_after = AbsorbAfterFirstCommand("{\\rtf1\\par \\\\ENDIF\\\\ more\\par Next}");
    EXPECT_EQ(text_after.rest, "");

    // Neither \pard nor \par1 counts as the break; they go into the rest, and the plain \par after
    // them is consumed.
    const Absorbed pard_is_no_break = AbsorbAfterFirstCommand("{\\rtf1\\par \\\\ENDIF\\\\\\pard\\par1\\par}");
    EXPECT_EQ(pard_is_no_break.rest, "\\pard\\par1");
    EXPECT_EQ(pard_is_no_break.after, "}");

    // The enclosing group closes before any \par, so nothing is absorbed.
    const Absorbed no_break = AbsorbAfterFirstCommand("{\\rtf1\\par \\\\ENDIF\\\\{\\b0}}");
    EXPECT_EQ(no_break.rest, "");
    EXPECT_EQ(no_break.after, "{\\b0}}");

    // A second command in the same paragraph does not stand alone.
    const Absorbed second = AbsorbAfterFirstCommand("{\\rtf1\\par \\\\IF(A)\\\\\\\\ENDIF\\\\\\par}", 1);
    EXPECT_EQ(second.rest, "");
    EXPECT_EQ(second.after, "\\par}");
}

TEST(FieldScanner, ManyCommandsInOneLongParagraph) {
    // A long run of formatting before many commands in one paragraph: each command is tested
    // against the same stretch, and every one after the first is found not alone.
    std::string rtf = "{\\rtf1\\par ";
    for (int i = 0; i < 2000; ++i) {
        rtf += "\\b\\i0 ";
    }
    for (int i = 0; i < 2000; ++i) {
        rtf += "\\\\ENDIF\\\\";
    }
    rtf += "\\par}";
    TTovrBaseRTFReport r;
    r.SetTemplateBytes(rtf);
    r.ResetScanState();
    r.CreateCodeStream();
    int alone = 0;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(r.ScanField(), "ENDIF");
        const std::int64_t before = r.ReadingPosition();
        r.AbsorbParagraphRest();
        // An unchanged reading position means the command was judged not alone and nothing was
        // absorbed.
        if (r.ReadingPosition() != before) {
            ++alone;
        }
    }
    EXPECT_EQ(alone, 0);  // the second command stands in the first one's paragraph
}

TEST(FieldScanner, CommandsOnLinesOfOneLongParagraph) {
    // Commands each alone on a soft line break (\line) of a paragraph that ends far away: every
    // one looks ahead for the paragraph's \par, and that look must not start over each time.
    std::string rtf = "{\\rtf1\\par ";
    // The twenty thousand \line breaks and 200000 bytes of text make a search that restarts for
    // each command clearly quadratic.
    const int commands = 20000;
    for (int i = 0; i < commands; ++i) {
        rtf += "\\\\ENDIF\\\\\\line ";
    }
    rtf += std::string(200000, 'y');
    rtf += "\\par}";
    TTovrBaseRTFReport r;
    r.SetTemplateBytes(rtf);
    r.ResetScanState();
    r.CreateCodeStream();
    int found = 0;
    while (!r.AtEnd()) {
        if (r.ScanField().empty()) {
            continue;
        }
        ++found;
        const std::int64_t before = r.ReadingPosition();
        r.AbsorbParagraphRest();
        EXPECT_EQ(r.ReadingPosition(), before);  // the break is far: the command keeps its line
    }
    EXPECT_EQ(found, commands);
    // Linear: the search for the paragraph break passes over each template byte once or so.
    EXPECT_LT(r.ParagraphBreakSearchBytes(), 2 * static_cast<std::int64_t>(rtf.size()));
}

}  // namespace
}  // namespace rtf
