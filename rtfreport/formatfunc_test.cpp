/*
 * Checks how TTovrBaseRTFReport turns values, fields, hyperlinks, date literals and pictures into
 * RTF, by writing into an in-memory stream and comparing the exact text produced. Many checks
 * build a Writer, call one Write method, then Take the output, which also empties the stream so
 * the next check sees only its own text. Number and date text follows whichever FormatSettings a
 * ScopedFormatSettingsOverride has installed, Italian or invariant. Picture checks build BMP and
 * placeable metafile bytes in memory, then exercise header validation, the \pict group heads and
 * the OnImageFormat handler. The checks that need soffice with pdftoppm or unzip convert the
 * written RTF and inspect the result, and skip when those tools are absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dataset/memory_dataset.h"
#include "platform/format/date_time.h"
#include "platform/format/format_settings.h"
#include "rtfreport/basertfreport.h"
#include "rtfreport/picture.h"
#include "rtfreport/raster.h"
#include "rtfreport/textutil.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace rtf {
namespace {

using platform::FormatSettings;

// A report writing into memory.
struct Writer {
    // Each Writer owns its own report, so options and handlers set through one Writer never reach
    // another.
    TTovrBaseRTFReport report;
    MemoryStream out;
    // The report is pointed at the memory stream and put in stream mode before OpenOutput, so text
    // written afterwards lands in out, where Take and out.Data() read it.
    Writer() {
        report.SetCallerStream(&out);
        report.SetStreamMode(true);
        report.OpenOutput();
    }
    // Returns everything written since the last call and empties the stream, so consecutive checks
    // on one Writer compare only their own output.
    std::string Take() {
        std::string s = out.Data();
        out.Clear();
        return s;
    }
};

// The fields are id, precision and digits, and the defaults give two decimals. For FDTM the
// precision slot carries an id from InternText, or -1 for the locale's default date text. For FIMG
// it carries the index that OnImageFormat receives.
TTovrFormatSettings Fmt(std::int32_t id, std::int32_t precision = 18, std::int32_t digits = 2) {
    return {id, precision, digits};
}

// Braces and backslashes get a backslash, and bytes from 0x80 up become \'XX in upper-case hex. A
// carriage return becomes \par while a line feed passes through unchanged. Tab, vertical tab and
// form feed become \tab, \line and \page, each followed by the blank that ends the control word.
TEST(FormatFunctions, EscapeText) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"a{b}c\\d", "a\\{b\\}c\\\\d"},
        {"citt\xE0 \x80", "citt\\'E0 \\'80"},
        {"\xFF\x80", "\\'FF\\'80"},
        {"a\rb\nc", "a\\par b\nc"},
        {"\t\v\f", "\\tab \\line \\page "},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Streaming the input makes a failing case name itself.
        EXPECT_EQ(TTovrBaseRTFReport::EscapeText(c.in), c.out) << c.in;
    }
}

// The expected text always starts with the \lang prefix the report writes before any value.
// RunValueCases then requires the tail to follow it unchanged.
struct ValueCase {
    const char* text;
    TTovrFormatSettings settings;
    bool clear_zero;
    const char* rtf;  // what is written before the tail
};

void RunValueCases(const FormatSettings& locale, std::initializer_list<ValueCase> cases) {
    // The override stays in force for the whole loop, so every case parses and prints with the
    // same separators. It is undone when the function returns.
    platform::ScopedFormatSettingsOverride scope(locale);
    for (const ValueCase& c : cases) {
        // A fresh Writer per case keeps the clear-zero option of one case out of the next.
        Writer w;
        if (c.clear_zero) {
            w.report.Options.Include(eoNumericFormatClearZero);
        }
        w.report.WriteFormattedValue(c.text, c.settings, "{TAIL}");
        EXPECT_EQ(w.Take(), std::string(c.rtf) + "{TAIL}")
            << c.text << " format " << c.settings.FormatId << " " << c.settings.Precision << ":"
            << c.settings.Digits;
    }
}

// Any casing of true prints True, while 1 prints False. FDTM with -1 rewrites a date as the short
// date and a date with a time as date and time with seconds; blank text prints nothing.
TEST(FormatFunctions, ValuesUnderTheItalianLocale) {
    using namespace fmtid;
    // Under Italian settings the output uses a comma for decimals and a dot for thousands. Input
    // may use a dot or the comma as decimal mark, so 1234.5 and 1234,5 both give 1.234,50, while
    // text that does not parse, such as abc or 1.234,5, is written escaped but otherwise as given.
    // The R variants print '-' as decimal mark and '=' for an all-zero fraction: -12.001 at two
    // digits rounds to -12,00 and prints -12=. With clear-zero, 0.001 rounds to 0,00 and prints
    // nothing, but 0.01 is kept.
    RunValueCases(FormatSettings::Italian(),
                  {
                      {"abc", Fmt(NOFORMAT), false, "\\lang0 abc"},
                      {"1234.5", Fmt(NOFORMAT), false, "\\lang0 1234.5"},
                      {"1234.5", Fmt(FNUM), false, "\\lang0 1.234,50"},
                      {"1234,5", Fmt(FNUM), false, "\\lang0 1.234,50"},
                      {"-1234.5", Fmt(FFIX, 18, 0), false, "\\lang0 -1235"},
                      {"1234.5", Fmt(FEXP, 4, 2), false, "\\lang0 1,235E+03"},
                      {"1234.5", Fmt(FCUR), false, "\\lang0 1.234,50 \\'80"},
                      {"7", Fmt(FFIXR), false, "\\lang0 7="},
                      {"7.25", Fmt(FFIXR), false, "\\lang0 7-25"},
                      {"12", Fmt(FFIXR, 18, 0), false, "\\lang0 12="},
                      {"-12.001", Fmt(FFIXR), false, "\\lang0 -12="},
                      {"1234.5", Fmt(FNUMR), false, "\\lang0 1.234-50"},
                      {"0", Fmt(FFIX), true, "\\lang0 "},
                      {"0.001", Fmt(FFIX), true, "\\lang0 "},
                      {"0.01", Fmt(FFIX), true, "\\lang0 0,01"},
                      {"0", Fmt(FFIX), false, "\\lang0 0,00"},
                      {"abc", Fmt(FNUM), false, "\\lang0 abc"},
                      {"1.234,5", Fmt(FNUM), false, "\\lang0 1.234,5"},
                      {"  ", Fmt(FNUM), false, "\\lang0   "},
                      {"{x}", Fmt(FNUM), false, "\\lang0 \\{x\\}"},
                      {"true", Fmt(FBOOL), false, "\\lang0 True"},
                      {"TRUE", Fmt(FBOOL), false, "\\lang0 True"},
                      {"True", Fmt(FBOOL), false, "\\lang0 True"},
                      {"1", Fmt(FBOOL), false, "\\lang0 False"},
                      {"25/12/2026", Fmt(FDTM, -1), false, "\\lang0 25/12/2026"},
                      {"25/12/2026 10:30", Fmt(FDTM, -1), false, "\\lang0 25/12/2026 10:30:00"},
                      {" ", Fmt(FDTM, -1), false, "\\lang0 "},
                  });
}

TEST(FormatFunctions, ValuesUnderTheInvariantLocale) {
    using namespace fmtid;
    // With invariant settings the decimal mark is a dot and the grouping mark a comma, so 1234,5
    // is not a number here and is written as it came. Dates are read and printed month first.
    RunValueCases(FormatSettings::Invariant(), {
                                                   {"1234.5", Fmt(FNUM), false, "\\lang0 1,234.50"},
                                                   {"1234,5", Fmt(FNUM), false, "\\lang0 1234,5"},
                                                   {"1234.5", Fmt(FNUMR), false, "\\lang0 1,234-50"},
                                                   {"7", Fmt(FFIXR), false, "\\lang0 7="},
                                                   {"0.5", Fmt(FFIX, 18, 3), false, "\\lang0 0.500"},
                                                   {"12/25/2026", Fmt(FDTM, -1), false, "\\lang0 12/25/2026"},
                                               });
}

TEST(FormatFunctions, HostilePrecisionAndDigitsStayBounded) {
    platform::ScopedFormatSettingsOverride scope(FormatSettings::Italian());
    Writer w;
    // Each call must return normally and write the \lang0 prefix and fewer than 64 bytes, even for
    // counts of 2147483647 or negative ones.
    for (const auto& s : {Fmt(fmtid::FFIX, 2147483647, 2147483647), Fmt(fmtid::FEXP, -5, -7),
                          Fmt(fmtid::FNUM, 18, 1000000), Fmt(fmtid::FFIXR, 0, 0)}) {
        w.report.WriteFormattedValue("1.5", s, "");
        const std::string out = w.Take();
        EXPECT_LT(out.size(), 64U) << out;
        EXPECT_EQ(out.rfind("\\lang0 ", 0), 0U) << out;
    }
    // A huge number in general or fixed form stays a short text too.
    w.report.WriteFormattedValue("1E4000", Fmt(fmtid::FNUM, 18, 18), "");
    // 1E4000 lies far beyond the range of a double; the bound only asks that whatever text results
    // stays under 8000 bytes.
    EXPECT_LT(w.Take().size(), 8000U);
}

TEST(FormatFunctions, LanguageTrueValueAndDateTimeFormats) {
    platform::ScopedFormatSettingsOverride scope(FormatSettings::Italian());
    Writer w;
    w.report.Lang = 1040;
    w.report.ResetScanState();  // a run takes the language text once
    // This value is set after the reset, and the expected \lang1040 prefixes show the report keeps
    // the value it took at the reset.
    w.report.Lang = 1033;
    // Replaces the text printed for a true FBOOL value. Its byte from 0x80 up is escaped as \'EC
    // on output.
    w.report.SetTrueValue("S\xEC");
    // Both tRuE and the replacement text itself count as true here, and both print the replacement
    // text.
    w.report.WriteFormattedValue("tRuE", Fmt(fmtid::FBOOL), "");
    EXPECT_EQ(w.Take(), "\\lang1040 S\\'EC");
    w.report.WriteFormattedValue("S\xEC", Fmt(fmtid::FBOOL), "");
    EXPECT_EQ(w.Take(), "\\lang1040 S\\'EC");

    // A double-quoted pattern, even with blanks around it, is used as the date format itself. The
    // weekday and month names come from the Italian settings. An unquoted text, such as FORMATO
    // below, names a string variable that holds the pattern.
    const std::int32_t quoted = w.report.InternText(" \"dddd d mmmm yyyy\" ");
    w.report.WriteFormattedValue("25/12/2026", Fmt(fmtid::FDTM, quoted), "");
    EXPECT_EQ(w.Take(), "\\lang1040 venerd\\'EC 25 dicembre 2026");

    // The variable has to exist before a write names it. A name with no variable, like NOSUCH,
    // throws EIOError.
    w.report.AddStringVariable("FORMATO", "yyyy-mm-dd hh:nn");
    const std::int32_t named = w.report.InternText("FORMATO");
    w.report.WriteFormattedValue("25/12/2026 08:05", Fmt(fmtid::FDTM, named), "");
    EXPECT_EQ(w.Take(), "\\lang1040 2026-12-25 08:05");

    const std::int32_t missing = w.report.InternText("NOSUCH");
    EXPECT_THROW(w.report.WriteFormattedValue("25/12/2026", Fmt(fmtid::FDTM, missing), ""), EIOError);
    // Unlike numeric formats, which write unparsable text unchanged, FDTM throws ConversionError
    // for text that is not a date.
    EXPECT_THROW(w.report.WriteFormattedValue("not a date", Fmt(fmtid::FDTM, quoted), ""),
                 platform::ConversionError);
}

TEST(FormatFunctions, UnknownFormatsAndFragmentsWithoutRewriter) {
    Writer w;
    try {
        w.report.WriteFormattedValue("x", Fmt(99), "");
        FAIL() << "no error";
    } catch (const EIllegalFunctionUse& e) {
        // The exception text carries the unknown id.
        EXPECT_STREQ(e.what(), "Unknown format function 99");
    }
    // FRTF needs the fragment rewriter; without it nothing unrewritten reaches the report.
    EXPECT_THROW(w.report.WriteFormattedValue("{\\rtf1 x}", Fmt(fmtid::FRTF), ""), EIllegalFunctionUse);
    // The failed FRTF call leaves the stream empty, so neither value nor tail is written before
    // the throw.
    EXPECT_EQ(w.Take(), "");
}

// Overrides the fragment hook to record its arguments and write a marker. This lets checks see
// that the fragment reaches the hook untouched and that the tail is written after it.
struct FragmentReport : TTovrBaseRTFReport {
    std::string seen;
    bool keep = false;
    void InsertRTFFragment(std::string_view fragment, bool keep_last_par) override {
        seen = fragment;
        keep = keep_last_par;
        WriteText("<fragment>");
    }
};

TEST(FormatFunctions, FragmentsGoThroughTheRewriterThenTheTail) {
    FragmentReport r;
    MemoryStream out;
    r.SetCallerStream(&out);
    r.SetStreamMode(true);
    r.OpenOutput();
    // The whole {\rtf1 ...} group reaches the hook unchanged, and the tail \b0 follows the marker.
    r.WriteFormattedValue("{\\rtf1 a\\par }", Fmt(fmtid::FRTF), "\\b0 ");
    EXPECT_EQ(out.Data(), "<fragment>\\b0 ");
    EXPECT_EQ(r.seen, "{\\rtf1 a\\par }");
    EXPECT_FALSE(r.keep);
    // Without eoKeepFrtfPar the hook receives keep_last_par false; including the option makes it
    // receive true.
    r.Options.Include(eoKeepFrtfPar);
    r.WriteFormattedValue("{\\rtf1 b}", Fmt(fmtid::FRTF), "");
    EXPECT_TRUE(r.keep);
}

// The text splits at the bar into address and shown text. With no bar, or nothing after it, the
// address is also shown, and an empty address leaves both parts empty. The address goes into a
// HYPERLINK field instruction and the shown text into the field result, each after its own \lang0
// prefix.
TEST(FormatFunctions, Hyperlinks) {
    const struct {
        const char* text;
        const char* address;
        const char* shown;
    } cases[] = {
        {"http://www.comune.it|Sito del comune", "http://www.comune.it", "Sito del comune"},
        {"http://www.comune.it", "http://www.comune.it", "http://www.comune.it"},
        {"http://a.it|", "http://a.it", "http://a.it"},
        {"|testo", "", ""},
        {"http://a.it/{x}|citt\xE0", "http://a.it/\\{x\\}", "citt\\'E0"},
        // A quote in the address cannot end the instruction's argument.
        {"http://a.it\" \\l \"b|x", "http://a.it%22 \\\\l %22b", "x"},
    };
    Writer w;
    for (const auto& c : cases) {
        // Both parts are escaped like any text, so braces in the address and bytes from 0x80 in
        // the shown text cannot break the field group. The tail T comes right after the closing
        // braces.
        w.report.WriteHyperlink(c.text, "T");
        EXPECT_EQ(w.Take(), std::string("{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"") + c.address +
                                "\" }}{\\fldrslt \\lang0 " + c.shown + "}}T")
            << c.text;
    }
    // FLNK through WriteFormattedValue produces the same field group as WriteHyperlink.
    w.report.WriteFormattedValue("a|b", Fmt(fmtid::FLNK), "");
    EXPECT_EQ(w.Take(), "{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"a\" }}{\\fldrslt \\lang0 b}}");
}

// A {yyyy-mm-dd} literal becomes the current short date, so the same literal prints day first
// under Italian settings and month first under invariant ones. A literal missing a part or holding
// a non-digit throws Exception. A well-formed one naming an impossible day, such as 30 February,
// throws ConversionError.
TEST(FormatFunctions, DateLiterals) {
    {
        platform::ScopedFormatSettingsOverride scope(FormatSettings::Italian());
        EXPECT_EQ(TTovrBaseRTFReport::DateLiteralToText("{2026-12-05}"), "05/12/2026");
    }
    {
        platform::ScopedFormatSettingsOverride scope(FormatSettings::Invariant());
        EXPECT_EQ(TTovrBaseRTFReport::DateLiteralToText("{2026-12-05}"), "12/05/2026");
    }
    EXPECT_THROW(TTovrBaseRTFReport::DateLiteralToText("{2026-12}"), Exception);
    EXPECT_THROW(TTovrBaseRTFReport::DateLiteralToText("{2026-1x-05}"), Exception);
    EXPECT_THROW(TTovrBaseRTFReport::DateLiteralToText("{2026-02-30}"), platform::ConversionError);
}

// Holds one row of six typed fields under Italian settings. scope_ is declared first, so the
// override is in place before the dataset and writer are built and stays in force while each check
// runs.
class FieldValues : public ::testing::Test {
  protected:
    FieldValues()
        : scope_(FormatSettings::Italian()),
          data_("T", {{"S", platform::FieldType::String, 20},
                      {"N", platform::FieldType::Float},
                      {"B", platform::FieldType::Boolean},
                      {"D", platform::FieldType::Date},
                      {"DT", platform::FieldType::DateTime},
                      {"L", platform::FieldType::String, 80}}) {
        // The DT value is the sum of EncodeDate and EncodeTime: 10:30 on the same day as D.
        const double when = platform::EncodeDate(2026, 12, 25) + platform::EncodeTime(10, 30, 0, 0);
        // The two trailing blanks are gone in both FieldToText and WriteFieldValue output. Only
        // the written form escapes the braces.
        data_.AppendRow({std::string("{abc}  "), 1234.5, true, platform::EncodeDate(2026, 12, 25), when,
                         std::string("mailto:ufficio@comune.it|Ufficio")});
    }
    // Text returns plain text with no \lang prefix and no escaping. Written adds both, plus the |
    // tail.
    std::string Text(const char* field, TTovrFormatSettings s) {
        return w_.report.FieldToText(*data_.FindField(field), s);
    }
    std::string Written(const char* field, TTovrFormatSettings s) {
        w_.report.WriteFieldValue(*data_.FindField(field), s, "|");
        return w_.Take();
    }

    platform::ScopedFormatSettingsOverride scope_;
    platform::MemoryDataset data_;
    Writer w_;
};

TEST_F(FieldValues, FieldToText) {
    // Format id 0 gives each field type its default text. A Boolean prints True even under FNUM,
    // and both Date and DateTime print only the date.
    EXPECT_EQ(Text("S", Fmt(0)), "{abc}");
    EXPECT_EQ(Text("N", Fmt(fmtid::FNUM)), "1.234,50");
    EXPECT_EQ(Text("N", Fmt(fmtid::FNUMR)), "1.234-50");
    EXPECT_EQ(Text("B", Fmt(0)), "True");
    EXPECT_EQ(Text("B", Fmt(fmtid::FNUM)), "True");
    EXPECT_EQ(Text("D", Fmt(0)), "25/12/2026");
    EXPECT_EQ(Text("DT", Fmt(0)), "25/12/2026");
    // A single-quoted text also works as a pattern, giving 10:30 from the DT field.
    const std::int32_t fmt = w_.report.InternText("'hh:nn'");
    EXPECT_EQ(Text("DT", Fmt(fmtid::FDTM, fmt)), "10:30");
    // The second row holds empty date values. Once Next has moved to it, empty dates give empty
    // text under either format.
    data_.AppendRow({std::string(), 0.0, false, std::monostate{}, std::monostate{}, std::string()});
    data_.Next();
    EXPECT_EQ(Text("DT", Fmt(fmtid::FDTM, fmt)), "");
    EXPECT_EQ(Text("D", Fmt(0)), "");
    // First returns to the row whose S text is {abc}. That text is not the true value, so FBOOL
    // gives False, and FieldToText refuses FLNK with an exception.
    data_.First();
    EXPECT_EQ(Text("S", Fmt(fmtid::FBOOL)), "False");
    EXPECT_THROW(Text("S", Fmt(fmtid::FLNK)), EIllegalFunctionUse);
}

TEST_F(FieldValues, WriteFieldValue) {
    EXPECT_EQ(Written("S", Fmt(0)), "\\lang0 \\{abc\\}|");
    // FFIX with one digit prints 1234,5, with the Italian comma and no grouping.
    EXPECT_EQ(Written("N", Fmt(fmtid::FFIX, 18, 1)), "\\lang0 1234,5|");
    EXPECT_EQ(Written("L", Fmt(fmtid::FLNK)),
              "{\\field{\\*\\fldinst {\\lang0 HYPERLINK \"mailto:ufficio@comune.it\" }}{\\fldrslt \\lang0 "
              "Ufficio}}|");
    // A text field that holds no picture writes only the tail.
    EXPECT_EQ(Written("S", Fmt(fmtid::FIMG, 0)), "|");
    EXPECT_THROW(Written("S", Fmt(12)), EIllegalFunctionUse);
}

// A 24-bit BMP file of `w` × `h` pixels, all of one colour.
std::string Bmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    // Rows are padded to a multiple of 4 bytes: for w = 3, 9 bytes round up to 12, so a 3 × 2
    // picture has 24 pixel bytes.
    const int stride = (w * 3 + 3) / 4 * 4;
    const int image = stride * h;
    std::string s;
    // Writes little-endian 16-bit words, as BMP headers store them; u32 puts the low word first.
    const auto u16 = [&](unsigned v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    s += "BM";
    // File header: the total size is the 54 header bytes (14 file plus 40 info) plus the pixels,
    // and the pixel data starts at offset 54.
    u32(static_cast<unsigned>(54 + image)), u32(0), u32(54);
    // Info header of 40 bytes: width, a positive height, one plane, 24 bits per pixel and no
    // compression.
    u32(40), u32(static_cast<unsigned>(w)), u32(static_cast<unsigned>(h)), u16(1), u16(24), u32(0);
    // Image size, the two resolution fields and two zero colour counts.
    u32(static_cast<unsigned>(image)), u32(3780), u32(3780), u32(0), u32(0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each pixel is stored blue, green, red.
            s += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        }
        s.append(static_cast<std::size_t>(stride - w * 3), '\0');
    }
    return s;
}

// A placeable Windows metafile file: the 22-byte header with its box in twips, then `body`.
std::string Placeable(const std::string& body, int width_px, int height_px) {
    // Writes 11 little-endian words, 22 bytes in all: key and handle, then the box as left, top,
    // right and bottom, then units per inch, the reserved words and the checksum.
    std::string s;
    const auto u16 = [&](unsigned v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    u16(0xCDD7), u16(0x9AC6), u16(0);
    // The box is in twips at 15 per pixel: 96 pixels become 1440, one inch at the 1440 units per
    // inch written next.
    u16(0), u16(0), u16(static_cast<unsigned>(width_px * 15)), u16(static_cast<unsigned>(height_px * 15));
    u16(1440), u16(0), u16(0), u16(0);
    return s + body;
}

TEST(Pictures, Metafiles) {
    const auto bitmap = TTovrBitmap::FromBmp(Bmp(10, 10, 1, 2, 3));
    ASSERT_TRUE(bitmap);
    // The frame is in hundredths of a millimetre: 5080 × 2540 is 50.8 × 25.4 mm, or 2 × 1 inches,
    // which ReadMetafile reports as 192 × 96 at 96 pixels per inch.
    const std::string emf = MakeEnhancedMetafile(*bitmap, 10, 10, 5080, 2540);
    const auto e = ReadMetafile(emf);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->Enhanced);
    EXPECT_EQ(e->Width, 192);
    EXPECT_EQ(e->Height, 96);
    // A frame 2540 wide is one inch, so the width halves to 96.
    const auto resized = ReadMetafile(ResizedMetafile(*e, 2540, 2540));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->Width, 96);

    const std::string wmf = MakeWindowsMetafile(*bitmap, 10, 10);
    // The bare Windows metafile has no size of its own. The placeable header supplies 96 × 48 and
    // is stripped again, since Bytes equals the bare metafile.
    const auto m = ReadMetafile(Placeable(wmf, 96, 48));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->Enhanced);
    EXPECT_EQ(m->Bytes, wmf);
    EXPECT_EQ(m->Width, 96);
    EXPECT_EQ(m->Height, 48);
    EXPECT_FALSE(ReadMetafile(wmf));  // no placeable header, no size

    std::string huge = emf;
    huge[34] = 0x7F;  // a frame some kilometres wide
    EXPECT_FALSE(ReadMetafile(huge));
    std::string no_inch = Placeable(wmf, 96, 48);
    // Bytes 14 and 15 hold the units-per-inch word; with it zero the reader refuses the file.
    no_inch[14] = no_inch[15] = 0;
    EXPECT_FALSE(ReadMetafile(no_inch));

    // Each metafile kind is written in its own RTF picture kind whatever the options ask for:
    // there is no converter between them, and a picture must never be left out.
    const std::string emf_head =
        "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
        "\\picw2880\\pich1440\\picwgoal2880\\pichgoal1440\\emfblip";
    // Heads are compared up to the first blank. The 2 × 1 inch enhanced frame gives 2880 × 1440
    // twips. The 96 × 48 pixel Windows metafile, one by half an inch, gives 2540 × 1270 hundredths
    // of a millimetre.
    const std::string wmf_head =
        "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
        "\\picw2540\\pich1270\\wmetafile8";
    for (const bool wmf_option : {false, true}) {
        SCOPED_TRACE(wmf_option);
        Writer w;
        w.report.Options = wmf_option ? TTovrRTFOptions{eoGraphicsWmfCompatible} : TTovrRTFOptions{};
        TTovrGraphic emf_graphic;
        emf_graphic.Metafile = e;
        TTovrGraphic wmf_graphic;
        wmf_graphic.Metafile = m;
        // Each write must report success under both option settings.
        EXPECT_TRUE(w.report.WriteGraphic(emf_graphic, Fmt(fmtid::FIMG, 0)));
        std::string out = w.Take();
        EXPECT_EQ(out.substr(0, out.find(' ')), emf_head);
        EXPECT_TRUE(w.report.WriteGraphic(wmf_graphic, Fmt(fmtid::FIMG, 0)));
        out = w.Take();
        EXPECT_EQ(out.substr(0, out.find(' ')), wmf_head);
    }
}

TEST(Pictures, BitmapHeadersAreChecked) {
    const std::string good = Bmp(3, 2, 255, 0, 0);
    const auto p = TTovrBitmap::FromBmp(good);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 3);
    EXPECT_EQ(p->Height(), 2);
    // Info is the 40-byte info header alone, and Bits holds the 24 padded pixel bytes, two rows of
    // 12.
    EXPECT_EQ(p->Info().size(), 40U);
    EXPECT_EQ(p->Bits().size(), 24U);

    // Copies the good file and overwrites four bytes at a header offset with v, little-endian.
    const auto patched = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) {
            s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        return s;
    };
    // Each entry differs from the good file only in its length, its signature or one header field,
    // so each refusal exercises a single check.
    const std::string bad[] = {
        good.substr(0, 60),        // pixel rows cut short
        "XM" + good.substr(2),     // not a BMP
        patched(18, 100000),       // wider than a metafile can hold
        patched(18, 0),            // no width
        patched(22, 0x80000000U),  // most negative height
        patched(18, 30000),        // rows far beyond the file
        patched(10, 0xFFFFFFF0U),  // pixel data offset beyond the file
        patched(14, 0xFFFFFFFFU),  // header size beyond the file
        patched(30, 4),            // JPEG compression inside a BMP
        patched(46, 0x40000000U),  // huge colour table
    };
    for (const std::string& s : bad) {
        EXPECT_FALSE(TTovrBitmap::FromBmp(s));
    }
    // A picture that claims more than the pixel budget is refused before anything is read.
    EXPECT_FALSE(TTovrBitmap::FromBmp(patched(22, 32767) + std::string(1000, '\0')));
}

TEST(Pictures, SetBorder) {
    const struct {
        int style;
        float width;
        int out_style;
        int twips;
    } cases[] = {{1, 1.0f, 1, 20}, {2, 5.0f, 2, 70}, {3, 0.01f, 0, 0}, {1, -2.0f, 0, 0}, {6, 3.74f, 6, 70}};
    for (const auto& c : cases) {
        TTovrImageFormat f(10, 10);
        // Widths are in points and become twips at 20 per point, capped at 70. So 1 point gives
        // 20, while 5 points (100) and 3.74 points (74.8) both give 70. A width of 0.01 or a
        // negative one turns the border off, with style and width 0, while the colour is kept in
        // every case.
        f.SetBorder(static_cast<std::uint8_t>(c.style), 4, c.width);
        EXPECT_EQ(f.BorderStyle, c.out_style) << c.width;
        EXPECT_EQ(f.BorderWidthTwips, c.twips) << c.width;
        EXPECT_EQ(f.BorderColor, 4);
    }
    TTovrImageFormat f(100, 50);
    EXPECT_NEAR(f.WidthMM, 26.4596930676, 1e-9);
    // A new format starts at 100 percent scale.
    EXPECT_EQ(f.ScaleX, 100);
}

TEST(Pictures, PictureGroupHeads) {
    const auto picture = TTovrBitmap::FromBmp(Bmp(100, 50, 0, 0, 255));
    ASSERT_TRUE(picture);
    Writer w;
    w.report.Options = {};
    // With no options a 100 × 50 pixel bitmap is written as an enhanced metafile in hex, at 1500 ×
    // 750 twips, 15 per pixel.
    w.report.WriteBitmap(*picture, Fmt(fmtid::FIMG, 0));
    std::string out = w.Take();
    EXPECT_EQ(out.substr(0, out.find(' ')),
              "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
              "\\picw1500\\pich750\\picwgoal1500\\pichgoal750\\emfblip");
    EXPECT_EQ(out.substr(out.size() - 2), "\r}");
    // Hex digits only between the head and the end.
    const std::string hex = out.substr(out.find(' ') + 1, out.size() - out.find(' ') - 3);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(hex.substr(0, 8), "01000000");
    // After the write the colour table holds the empty default entry followed by black.
    EXPECT_EQ(w.report.ColorList, (std::vector<std::string>{";", "\\red0\\green0\\blue0;"}));

    // A handler that picks a colour beyond the palette gets colour 0 and its width recomputed.
    int seen_index = -1;
    // The handler receives the FIMG index, 3 here, and may change the format. Style 2 gives
    // \brdrdb and 1.5 points give \brdrw30. ScaleX 50 gives \picscalex50 while the size words keep
    // the picture's own twips.
    w.report.OnImageFormat = [&](int index, TTovrImageFormat& f) {
        seen_index = index;
        f.BorderStyle = 2;
        f.BorderWidth = 1.5f;
        f.BorderColor = 20;
        f.ScaleX = 50;
    };
    // With eoGraphicsBinary the data follows \binN and a blank as N raw bytes instead of hex.
    w.report.Options = {eoGraphicsBinary};
    w.report.WriteBitmap(*picture, Fmt(fmtid::FIMG, 3));
    out = w.Take();
    EXPECT_EQ(seen_index, 3);
    EXPECT_EQ(out.substr(0, out.find("\\bin")),
              "{\\pict\\picscalex50\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
              "\\picw1500\\pich750\\picwgoal1500\\pichgoal750\\emfblip\\brdrdb\\brdrw30\\brdrcf1");
    const std::size_t size_at = out.find("\\bin") + 4;
    const std::size_t blank = out.find(' ', size_at);
    const std::size_t size = std::stoul(out.substr(size_at, blank - size_at));
    // The N raw bytes plus the two closing characters, \r and }, end the output exactly.
    EXPECT_EQ(out.size(), blank + 1 + size + 2);

    // A printed size that is no size at all falls back to the picture's own.
    w.report.OnImageFormat = [](int, TTovrImageFormat& f) {
        f.WidthMM = std::nan("");
        f.HeightMM = -3;
    };
    w.report.Options = {};
    w.report.WriteBitmap(*picture, Fmt(fmtid::FIMG, 0));
    out = w.Take();
    EXPECT_NE(out.find("\\picw1500\\pich750\\picwgoal1500\\pichgoal750\\emfblip "), std::string::npos);

    w.report.OnImageFormat = nullptr;
    w.report.Options = {eoGraphicsWmfCompatible};
    // With eoGraphicsWmfCompatible the bitmap becomes a Windows metafile, whose size words are
    // hundredths of a millimetre. 100 pixels at 96 per inch are 26.458 mm, rounded to 2646, and 50
    // pixels give 1323.
    w.report.WriteBitmap(*picture, Fmt(fmtid::FIMG, 0));
    out = w.Take();
    EXPECT_EQ(out.substr(0, out.find(' ')),
              "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
              "\\picw2646\\pich1323\\wmetafile8");
}

TEST(Pictures, PictureFilesAndFields) {
    const testsupport::ScopedTempDir temp("selvanto-fmt-pictures");
    const std::filesystem::path& dir = temp.path();
    const std::string file = (dir / "logo.bmp").string();
    // The temporary stream is flushed and closed at the end of the statement, before the report
    // opens the file.
    std::ofstream(file, std::ios::binary) << Bmp(4, 4, 0, 128, 0);
    Writer w;
    w.report.WritePictureFile(file, Fmt(fmtid::FIMG, 0), "T");
    std::string out = w.Take();
    EXPECT_EQ(out.rfind("{\\pict", 0), 0U);
    // A loaded picture is followed directly by the tail.
    EXPECT_EQ(out.substr(out.size() - 3), "\r}T");

    // No file with this name exists. The error text names the path, escaped like any text, so its
    // byte from 0x80 becomes \'E0.
    const std::string missing = (dir / "citt\xE0.bmp").string() + ".png";
    w.report.WriteFormattedValue(missing, Fmt(fmtid::FIMG, 0), "T");
    EXPECT_EQ(w.Take(), TTovrBaseRTFReport::EscapeText("#Can't load file " + missing) + "T");
    EXPECT_NE(TTovrBaseRTFReport::EscapeText(missing).find("\\'E0"), std::string::npos);
    // A file whose content is not of the kind its name says is not loaded.
    const std::string mislabelled = (dir / "wrong.emf").string();
    std::ofstream(mislabelled, std::ios::binary) << Bmp(4, 4, 0, 128, 0);
    w.report.WritePictureFile(mislabelled, Fmt(fmtid::FIMG, 0), "");
    EXPECT_EQ(w.Take(), TTovrBaseRTFReport::EscapeText("#Can't load file " + mislabelled));
    // A folder named like a picture is not read.
    const std::string folder = (dir / "folder.bmp").string();
    std::filesystem::create_directories(folder);
    w.report.WritePictureFile(folder, Fmt(fmtid::FIMG, 0), "");
    EXPECT_EQ(w.Take(), TTovrBaseRTFReport::EscapeText("#Can't load file " + folder));

    platform::MemoryDataset data("P",
                                 {{"IMG", platform::FieldType::Blob}, {"JPG", platform::FieldType::Blob}});
    // The JPG blob holds a short stub that does not load as a picture, so writing that field
    // produces only its tail.
    data.AppendRow({Bmp(2, 2, 9, 9, 9), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00 rest")});
    w.report.WriteFieldValue(*data.FindField("IMG"), Fmt(fmtid::FIMG, 0), "T");
    out = w.Take();
    EXPECT_EQ(out.rfind("{\\pict", 0), 0U);
    w.report.WriteFieldValue(*data.FindField("JPG"), Fmt(fmtid::FIMG, 0), "T");
    EXPECT_EQ(w.Take(), "T");
}

// The picture groups open in a word processor: a document with one enhanced and one Windows
// metafile picture converts to PDF, and the page shows the pictures' colour.
TEST(Pictures, OpenInLibreOffice) {
    if (!testsupport::HavePeerTool("soffice") || !testsupport::HavePeerTool("pdftoppm")) {
        GTEST_SKIP() << "soffice or pdftoppm is not installed";
    }
    const testsupport::ScopedTempDir temp("selvanto-fmt-lo");
    const std::filesystem::path& dir = temp.path();
    // 192 × 96 red pixels at 96 per inch make a 2 × 1 inch picture.
    const auto picture = TTovrBitmap::FromBmp(Bmp(192, 96, 255, 0, 0));
    ASSERT_TRUE(picture);
    // Metafile files as a drawing program leaves them: the same picture, 2 × 1 inches.
    std::ofstream((dir / "pic.emf").string(), std::ios::binary)
        << MakeEnhancedMetafile(*picture, 192, 96, 5080, 2540);
    std::ofstream((dir / "pic.wmf").string(), std::ios::binary)
        << Placeable(MakeWindowsMetafile(*picture, 192, 96), 192, 96);
    // Odd k selects the Windows metafile option and k from 2 up loads the picture from a file. The
    // four runs cover each metafile kind, both from the bitmap and from a file.
    for (int k = 0; k < 4; ++k) {
        const bool wmf = k % 2 == 1;
        const bool file = k >= 2;
        Writer w;
        // The enhanced metafile as binary data, the Windows metafile as hex digits.
        w.report.Options = wmf ? TTovrRTFOptions{eoGraphicsWmfCompatible} : TTovrRTFOptions{eoGraphicsBinary};
        w.report.WriteText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ");
        if (file) {
            w.report.WritePictureFile((dir / (wmf ? "pic.wmf" : "pic.emf")).string(), Fmt(fmtid::FIMG, 0),
                                      "");
        } else {
            w.report.WriteBitmap(*picture, Fmt(fmtid::FIMG, 0));
        }
        // A failed load would write a #Can't text instead of a picture, and the red count below
        // would then mean nothing.
        ASSERT_EQ(w.out.Data().find("#Can't"), std::string::npos);
        w.report.WriteText("\\par }");
        const std::string name = std::string(wmf ? "wmf" : "emf") + (file ? "file" : "");
        std::ofstream((dir / (name + ".rtf")).string(), std::ios::binary) << w.out.Data();
        // HOME points at the temporary folder so soffice keeps its user files there, and timeout
        // ends a hung conversion after 120 seconds. pdftoppm renders only page 1 at 36 pixels per
        // inch, and mv gives its page-numbered output a fixed name.
        const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                                "' timeout 120 soffice " + testsupport::SofficeProfileOption(dir) +
                                " --headless --convert-to pdf " + name +
                                ".rtf >/dev/null 2>&1 && pdftoppm -r 36 -f 1 -l 1 " + name + ".pdf " + name +
                                " && mv " + name + "*.ppm " + name + ".ppm";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in((dir / (name + ".ppm")).string(), std::ios::binary);
        std::string magic;
        int width = 0, height = 0, max = 0;
        in >> magic >> width >> height >> max;
        // After the P6 header a single whitespace byte precedes the pixels; get() skips it.
        in.get();
        std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(magic, "P6");
        int red = 0;
        // Counts strongly red pixels, three bytes per pixel.
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
            if (Byte(pixels[i]) > 200 && Byte(pixels[i + 1]) < 60 && Byte(pixels[i + 2]) < 60) {
                ++red;
            }
        }
        // 192 × 96 pixels at 96 per inch are 2 × 1 inches: 72 × 36 pixels at 36 per inch.
        EXPECT_GT(red, 72 * 36 * 8 / 10) << name;
        // The band allows ±20 percent of 72 × 36 = 2592 pixels, which is 2073 to 3110.
        EXPECT_LT(red, 72 * 36 * 12 / 10) << name;
    }
}

// A hyperlink field opens in a word processor as a link with its address and shown text.
TEST(FormatFunctions, HyperlinkOpensInLibreOffice) {
    if (!testsupport::HavePeerTool("soffice") || !testsupport::HavePeerTool("unzip")) {
        GTEST_SKIP() << "soffice or unzip is not installed";
    }
    const testsupport::ScopedTempDir temp("selvanto-fmt-link");
    const std::filesystem::path& dir = temp.path();
    Writer w;
    w.report.WriteText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ");
    // The address carries a query, and the shown text holds braces and a byte from 0x80, so
    // escaping is exercised in both parts.
    w.report.WriteHyperlink("http://www.comune.it/liste?a=1|Liste {2026} citt\xE0", "\\par }");
    std::ofstream((dir / "link.rtf").string(), std::ios::binary) << w.out.Data();
    // The converted ODT is a zip archive, and content.xml inside it holds the document text and
    // its links.
    const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' timeout 120 soffice " +
                            testsupport::SofficeProfileOption(dir) +
                            " --headless --convert-to odt link.rtf >/dev/null 2>&1 && "
                            "unzip -p link.odt content.xml > content.xml";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in((dir / "content.xml").string(), std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find("xlink:href=\"http://www.comune.it/liste?a=1\""), std::string::npos) << xml;
    // The shown text is looked for in its UTF-8 form, the encoding content.xml uses.
    const std::size_t shown = xml.find(">Liste {2026} citt\xC3\xA0<");
    ASSERT_NE(shown, std::string::npos) << xml;
    // The address must come before the shown text, and the shown text before the link closes, so
    // the text lies inside the link element.
    EXPECT_LT(xml.find("xlink:href"), shown);
    EXPECT_LT(shown, xml.find("</text:a>"));
}

}  // namespace
}  // namespace rtf

namespace rtf {
namespace {

// Folder of the red sample pictures, with a trailing separator so file names can be appended.
const std::string kPictures = testsupport::RepositoryPath("rtfreport/testdata/pictures/").string();

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// JPEG and PNG are embedded as they are, a GIF as the PNG it is converted to, from a file and
// from a blob field alike; a damaged one is left out.
TEST(Pictures, JpegPngAndGifAreEmbeddedNatively) {
    struct Kind {
        const char* file;
        const char* blip;
        const char* data_start;  // the embedded bytes in hex
    };
    // Each kind lists the blip control word and the first hex bytes of the embedded data. The GIF
    // is expected as PNG data, and all three are 16 × 8 pixels.
    const Kind kinds[] = {{"red.jpg", "\\jpegblip", "FFD8FF"},
                          {"red.png", "\\pngblip", "89504E47"},
                          {"red.gif", "\\pngblip", "89504E47"}};
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        Writer w;
        // With no options the data is hex, so data_start follows the blip word and one blank.
        w.report.Options = {};
        w.report.WritePictureFile(kPictures + k.file, Fmt(fmtid::FIMG, 0), "T");
        const std::string out = w.Take();
        EXPECT_NE(out.find("\\picw16\\pich8\\picwgoal"), std::string::npos) << out.substr(0, 120);
        const std::string head = std::string(k.blip) + " " + k.data_start;
        EXPECT_NE(out.find(head), std::string::npos) << out.substr(0, 160);
        platform::MemoryDataset data("P", {{"IMG", platform::FieldType::Blob}});
        data.AppendRow({ReadBytes(kPictures + k.file)});
        w.report.WriteFieldValue(*data.FindField("IMG"), Fmt(fmtid::FIMG, 0), "T");
        // A blob holding the same bytes must yield exactly the output the file gave.
        EXPECT_EQ(w.Take(), out);
    }
    // GifToPng reports the size of the converted picture.
    const auto gif = GifToPng(ReadBytes(kPictures + "red.gif"));
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->Width, 16);
    EXPECT_EQ(gif->Height, 8);
    std::string broken = ReadBytes(kPictures + "red.png");
    broken[20] = 0x7F;  // a width of some billions
    EXPECT_FALSE(ReadPng(broken));
    // A bare JPEG start and a GIF signature followed by unreadable bytes are both refused.
    EXPECT_FALSE(ReadJpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00 rest"));
    EXPECT_FALSE(GifToPng("GIF89a\xFF\xFF\xFF\xFF"));
}

// Every picture kind, written as the report writes it, is found in LibreOffice's rendering of
// the document: the picture's red covers the 2 x 1 inch size the handler gave it.
TEST(Pictures, EveryKindOpensInLibreOffice) {
    if (!testsupport::HavePeerTool("soffice") || !testsupport::HavePeerTool("pdftoppm")) {
        GTEST_SKIP() << "soffice or pdftoppm is not installed";
    }
    const testsupport::ScopedTempDir temp("rtfreport-pictures");
    const std::filesystem::path& dir = temp.path();
    // Metafiles drawn at 2 x 1 inches; the 16 x 8 pixel pictures get that size from the handler.
    const auto bitmap = TTovrBitmap::FromBmp(Bmp(192, 96, 255, 0, 0));
    ASSERT_TRUE(bitmap);
    std::ofstream((dir / "pic.emf").string(), std::ios::binary)
        << MakeEnhancedMetafile(*bitmap, 192, 96, 5080, 2540);
    std::ofstream((dir / "pic.wmf").string(), std::ios::binary)
        << Placeable(MakeWindowsMetafile(*bitmap, 192, 96), 192, 96);
    struct Case {
        std::string name;
        std::string file;
        bool wmf_option;
    };
    // The WMF option is on for some kinds and off for others, so the rendering is checked under
    // both settings.
    const Case cases[] = {{"jpg", kPictures + "red.jpg", false},
                          {"png", kPictures + "red.png", true},
                          {"gif", kPictures + "red.gif", false},
                          {"emf", (dir / "pic.emf").string(), true},
                          {"wmf", (dir / "pic.wmf").string(), false}};
    std::string names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        w.report.Options = c.wmf_option ? TTovrRTFOptions{eoGraphicsWmfCompatible} : TTovrRTFOptions{};
        // Only the 16-pixel-wide samples are resized, to 50.8 × 25.4 mm, 2 × 1 inches. The
        // 192-pixel metafiles already measure that.
        w.report.OnImageFormat = [](int, TTovrImageFormat& f) {
            if (f.WidthPx == 16) {
                f.WidthMM = 50.8;
                f.HeightMM = 25.4;
            }
        };
        w.report.WriteText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ");
        w.report.WritePictureFile(c.file, Fmt(fmtid::FIMG, 0), "\\par }");
        ASSERT_EQ(w.out.Data().find("#Can't"), std::string::npos);
        std::ofstream((dir / (c.name + ".rtf")).string(), std::ios::binary) << w.out.Data();
        names += " " + c.name + ".rtf";
    }
    // One LibreOffice start converts them all.
    const std::string convert = "cd '" + dir.string() +
                                "' && timeout 240 soffice -env:UserInstallation=file://" + dir.string() +
                                "/profile --headless --convert-to pdf" + names + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cmd = "cd '" + dir.string() + "' && pdftoppm -r 36 -f 1 -l 1 " + c.name + ".pdf " +
                                c.name + " && mv " + c.name + "*.ppm " + c.name + ".ppm";
        // Each PDF's first page is rendered at 36 pixels per inch, and the output is renamed to a
        // fixed name.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in((dir / (c.name + ".ppm")).string(), std::ios::binary);
        std::string magic;
        int width = 0, height = 0, max = 0;
        in >> magic >> width >> height >> max;
        in.get();
        const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int red = 0;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
            if (Byte(pixels[i]) > 180 && Byte(pixels[i + 1]) < 80 && Byte(pixels[i + 2]) < 80) {
                ++red;
            }
        }
        // Colour limits and band are looser than in the earlier check: ±30 percent of 2592 pixels
        // is 1814 to 3369.
        EXPECT_GT(red, 72 * 36 * 7 / 10);
        EXPECT_LT(red, 72 * 36 * 13 / 10);
    }
}

}  // namespace
}  // namespace rtf
