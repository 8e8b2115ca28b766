// Field appearance streams built over small hand-written forms: sizes, alignment, multiline,
// comb, rotation, borders, check-box states, the rebuild after a value change and letters the
// standard fonts cannot encode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "pdf/document/document.h"
#include "pdf/document/font.h"
#include "pdf/document/form.h"
#include "testsupport/pdf_builder.h"

namespace pdf {
namespace {

// Object 1 must be the catalog, because the trailer always names /Root 1 0 R.
std::string MakePdf(const std::map<int, std::string>& objects) {
    return testsupport::ClassicPdf(testsupport::PdfObjects(objects), "/Root 1 0 R", "%PDF-1.7\n");
}

// A one-page document whose form holds the field dictionary `field` as object 10 (a widget on
// the page). `acroFormExtra` goes into the AcroForm dictionary.
std::unique_ptr<TPDFDocument> LoadField(const std::string& field, const std::string& acroFormExtra = "",
                                        std::map<int, std::string> more = {}) {
    // emplace never replaces a key that is already there. A caller who passes its own object 2 (an
    // AcroForm with /DR fonts) or object 30 keeps its version instead of these defaults.
    more.emplace(1, "<< /Type /Catalog /AcroForm 2 0 R /Pages 3 0 R >>");
    more.emplace(2, "<< /Fields [10 0 R] /DR << /Font << >> >> " + acroFormExtra + " >>");
    more.emplace(3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    more.emplace(4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 300] /Annots [10 0 R] >>");
    more.emplace(10, field);
    auto doc = std::make_unique<TPDFDocument>();
    // These are EXPECT checks, not ASSERT, so the document is returned even when loading fails.
    // Later calls in the test then fail instead of the helper aborting.
    EXPECT_EQ(doc->LoadFromBytes(MakePdf(more), u""), TPDFDocument::kLoaded);
    EXPECT_TRUE(doc->EnsureForm());
    EXPECT_GE(doc->Form()->FieldCount(), 1);
    return doc;
}

// Field(0) is only valid because LoadField checked that the form has at least one field.
TPDFField& FirstField(TPDFDocument& doc) {
    return *doc.Form()->Field(0);
}

// Only one level of indirect reference is followed. The "<no stream>" result lets a comparison
// fail with readable output instead of crashing on null.
std::string StreamText(TPDFObject* object) {
    if (object != nullptr && object->Tag() == TPDFObject::kTagIndRef) {
        object = static_cast<TPDFIndRef*>(object)->Resolve();
    }
    if (object == nullptr || object->Tag() != TPDFObject::kTagStream) {
        return "<no stream>";
    }
    std::string data;
    EXPECT_TRUE(static_cast<TPDFStream*>(object)->GetDecodedData(data));
    return data;
}

// Passing true asks for the appearance to be built when needed. Tests pass false where they want
// the stream exactly as the value change left it.
std::string Normal(TPDFField& field) {
    return StreamText(field.NormalAppearance(true));
}

TPDFDictionary* Dict(TPDFObject* object) {
    if (object != nullptr && object->Tag() == TPDFObject::kTagIndRef) {
        object = static_cast<TPDFIndRef*>(object)->Resolve();
    }
    return object != nullptr && object->Tag() == TPDFObject::kTagDictionary
               ? static_cast<TPDFDictionary*>(object)
               : nullptr;
}

std::string Entry(TPDFDictionary* dict, std::string_view key) {
    const TPDFObject* value = dict != nullptr ? dict->GetValue(key, true) : nullptr;
    return value != nullptr ? value->SaveToString() : std::string("<none>");
}

// Only the first unscaled, unrotated text matrix is matched, which is the form every layout test
// here expects.
std::string TextMatrix(const std::string& content) {
    std::smatch m;
    return std::regex_search(content, m, std::regex("1 0 0 1 [-0-9. ]+Tm")) ? m.str() : "<none>";
}

// Only the first Tf is matched, and font names must be letters only.
std::string FontOperator(const std::string& content) {
    std::smatch m;
    return std::regex_search(content, m, std::regex("/[A-Za-z]+ [0-9.]+ Tf")) ? m.str() : "<none>";
}

// The search restarts one byte after each hit, so overlapping occurrences are counted too.
int Occurrences(const std::string& text, std::string_view part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The dictionary is left open: callers append their entries and the closing ">>".
const char* const kTextField = "<< /FT /Tx /T (F) /Rect [0 0 200 20] /P 4 0 R ";

TEST(FieldAppearance, SingleLineSizeFollowsTheDefaultAppearance) {
    struct Case {
        const char* name;
        const char* entries;
        const char* value;
        const char* font;
    };
    const Case cases[] = {
        // Size 0 in a 20-high box: min(20 - 4, 0.74 x 18 = 13.32, width fit).
        {"auto size, short value", "/DA (/Helv 0 Tf 0 g) /Rect [0 0 200 20]", "Roma", "/Helv 13.32 Tf"},
        {"auto size, long value never below 4", "/DA (/Helv 0 Tf 0 g) /Rect [0 0 30 20]",
         "Partito Democratico della Sinistra Europea", "/Helv 4 Tf"},
        {"fixed size kept", "/DA (/Helv 9 Tf 0 g) /Rect [0 0 200 20]", "Roma", "/Helv 9 Tf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = LoadField(std::string("<< /FT /Tx /T (F) /P 4 0 R ") + c.entries + " >>");
        ASSERT_TRUE(
            doc->Form()->SetValueByName(u"F", std::u16string(c.value, c.value + std::strlen(c.value))));
        const std::string content = Normal(FirstField(*doc));
        EXPECT_EQ(FontOperator(content), c.font) << content;
        // Every text appearance must be wrapped in the /Tx marked-content section with a saved
        // graphics state.
        EXPECT_EQ(content.rfind("/Tx BMC q ", 0), 0U) << content;
        EXPECT_NE(content.find(" Q EMC"), std::string::npos) << content;
    }
}

TEST(FieldAppearance, AutomaticSizeFitsTheTextInsideTheBorder) {
    struct Case {
        const char* name;
        const char* border;
        double width;  // of the border line
    };
    const Case cases[] = {
        {"default border", "", 1},
        {"wide border", "/BS << /W 3 >> ", 3},
    };
    // The standard Helvetica widths are used to measure the value independently of the appearance
    // code.
    TPDFFont helvetica("Helv");
    helvetica.ApplyStandardFont("Helvetica", 5);
    const std::string value = "Partito Democratico";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc =
            LoadField(std::string("<< /FT /Tx /T (F) /P 4 0 R /DA (/Helv 0 Tf 0 g) /Rect [0 0 100 40] ") +
                      c.border + ">>");
        ASSERT_TRUE(doc->Form()->SetValueByName(u"F", std::u16string(value.begin(), value.end())));
        const std::string content = Normal(FirstField(*doc));
        std::smatch size;
        std::smatch start;
        ASSERT_TRUE(std::regex_search(content, size, std::regex("/Helv ([0-9.]+) Tf"))) << content;
        ASSERT_TRUE(std::regex_search(content, start, std::regex("1 0 0 1 ([0-9.]+) [0-9.]+ Tm"))) << content;
        ASSERT_NE(content.find("(" + value + ")Tj"), std::string::npos) << content;
        // CharWidth is in thousandths of an em, so the drawn width is units × size / 1000.
        double units = 0;
        for (const char ch : value) {
            units += helvetica.CharWidth(static_cast<unsigned char>(ch));
        }
        const double left = std::stod(start[1].str());
        const double right = left + units * std::stod(size[1].str()) / 1000;
        // The text keeps the padding of one border width inside the border on both sides, and
        // the size is the largest that does.
        EXPECT_NEAR(left, 2 * c.width, 0.01);
        // The text may overrun by at most 0.05 and must come within half a point of the limit.
        // With the default border that means 100 − 2 = 98, so right must lie in [97.5, 98.05].
        EXPECT_LE(right, 100 - 2 * c.width + 0.05) << content;
        EXPECT_GE(right, 100 - 2 * c.width - 0.5) << content;
    }
}

TEST(FieldAppearance, AlignmentSetsTheStartOfTheLine) {
    struct Case {
        const char* name;
        const char* field;
        const char* matrix;
    };
    // Helvetica 10: "AB" is 13.34 wide; the baseline is (20 - line height) / 2 - descent.
    const Case cases[] = {
        {"text without /Q: left at 2 x inset", "/FT /Tx", "1 0 0 1 2 6.29 Tm"},
        {"text /Q 1: centred", "/FT /Tx /Q 1", "1 0 0 1 93.33 6.29 Tm"},
        {"text /Q 2: right at w - 2 x inset", "/FT /Tx /Q 2", "1 0 0 1 184.66 6.29 Tm"},
        {"choice without /Q: right", "/FT /Ch /Ff 131072", "1 0 0 1 184.66 6.29 Tm"},
        {"choice /Q 0: left", "/FT /Ch /Ff 131072 /Q 0", "1 0 0 1 2 6.29 Tm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = LoadField(std::string("<< ") + c.field +
                             " /T (F) /Rect [0 0 200 20] /P 4 0 R /DA (/Helv 10 Tf 0 g) /V (AB) >>");
        // Worked numbers: the left start is 2 × inset 1 = 2. Centred is (200 − 13.34) / 2 = 93.33.
        // Right-aligned is 200 − 2 − 13.34 = 184.66. A choice field with no /Q falls to the
        // right-aligned case.
        EXPECT_EQ(TextMatrix(Normal(FirstField(*doc))), c.matrix);
    }
}

TEST(FieldAppearance, MultilineWrapsAtTheGivenSizeOrFitsFromTwelve) {
    // \xEC is a raw byte inside the PDF literal string, so the accented letter reaches the field
    // as a single-byte character.
    const std::string value = "Lista civica per Forl\xEC e il suo territorio";
    auto fixed = LoadField(std::string(kTextField) + "/Ff 4096 /Rect [0 0 100 60] /DA (/Helv 9 Tf 0 g) /V (" +
                           value + ") >>");
    const std::string wrapped = Normal(FirstField(*fixed));
    EXPECT_EQ(FontOperator(wrapped), "/Helv 9 Tf") << wrapped;
    // Newline characters in the stream stand in for the count of wrapped lines.
    EXPECT_GE(std::count(wrapped.begin(), wrapped.end(), '\n'), 6) << wrapped;
    EXPECT_NE(wrapped.find("Forl\xEC"), std::string::npos) << wrapped;

    auto automatic = LoadField(std::string(kTextField) +
                               "/Ff 4096 /Rect [0 0 100 30] /DA (/Helv 0 Tf 0 g) /V (" + value + ") >>");
    const std::string fitted = Normal(FirstField(*automatic));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fitted, m, std::regex("/Helv ([0-9.]+) Tf"))) << fitted;
    // An automatic multiline size starts from 12 and shrinks to fit the 30-point height, but not
    // to 3 or below.
    EXPECT_LE(std::stod(m[1]), 12.0);
    EXPECT_GT(std::stod(m[1]), 3.0);
}

TEST(FieldAppearance, CombFieldsFillCellsAndDrawTheirDividers) {
    // Flag 25 is 16777216; flag 14 (password) is 8192.
    auto comb = LoadField(std::string(kTextField) +
                          "/Ff 16777216 /MaxLen 5 /Rect [0 0 100 20] /MK << /BC [0] >> /DA (/Helv 10 Tf 0 g) "
                          "/V (ABC) >>");
    // MaxLen 5 across a width of 100 gives cells 20 wide. The dividers sit at x = 0, 20, …, 80 and
    // run from 0.5 to 19, half a line width inside the box.
    const std::string content = Normal(FirstField(*comb));
    for (const char* line : {"0 0.5 m 0 19 l S", "20 0.5 m 20 19 l S", "40 0.5 m 40 19 l S",
                             "60 0.5 m 60 19 l S", "80 0.5 m 80 19 l S"}) {
        EXPECT_NE(content.find(line), std::string::npos) << line << "\n" << content;
    }
    EXPECT_EQ(Occurrences(content, ")Tj"), 3) << content;
    EXPECT_NE(content.find("(A)Tj"), std::string::npos);
    EXPECT_NE(content.find("(C)Tj"), std::string::npos);

    // 16785408 is the comb bit plus the password bit 8192. With password set, the value is masked
    // as one run of asterisks and no cell dividers are drawn.
    auto password = LoadField(std::string(kTextField) +
                              "/Ff 16785408 /MaxLen 5 /Rect [0 0 100 20] /MK << /BC [0] >> "
                              "/DA (/Helv 10 Tf 0 g) /V (ABC) >>");
    const std::string single = Normal(FirstField(*password));
    EXPECT_EQ(single.find("20 0.5 m"), std::string::npos) << single;
    EXPECT_NE(single.find("(***)Tj"), std::string::npos) << single;
}

TEST(FieldAppearance, RotationLaysOutInTheTurnedBoxAndKeepsTheBoundingBox) {
    auto doc = LoadField(std::string(kTextField) +
                         "/Rect [0 0 100 20] /MK << /R 90 >> /DA (/Helv 10 Tf 0 g) /V (X) >>");
    TPDFField& field = FirstField(*doc);
    const std::string content = Normal(field);
    // /R 90 turns the layout with the matrix 0 1 −1 0 100 0, so the text is laid out in a 20 × 100
    // box. The bounding box and /Matrix still describe the unturned widget.
    EXPECT_NE(content.find("q 0 1 -1 0  100 0 \ncm\n"), std::string::npos) << content;
    // NormalAppearance(false) is not null here, because the call to Normal above has already built
    // the stream.
    TPDFStream* stream = static_cast<TPDFStream*>(field.NormalAppearance(false)->Resolve());
    EXPECT_EQ(Entry(stream->GetDictionary(), "BBox"), "[ 0 0 100 20 ]");
    EXPECT_EQ(Entry(stream->GetDictionary(), "Matrix"), "[ 1 0 0 1 0 0 ]");
    EXPECT_EQ(Entry(stream->GetDictionary(), "Subtype"), "/Form");
}

TEST(FieldAppearance, BorderWidthSetsTheInsetButNotTheStrokeBeyondThree) {
    auto doc = LoadField(std::string(kTextField) +
                         "/Rect [0 0 200 20] /BS << /W 5 >> /MK << /BC [0 0 1] /BG [1 1 0] >> "
                         "/DA (/Helv 10 Tf 0 g) /V (AB) >>");
    // /BG fills with rg and /BC strokes with RG. The border of width 5 moves the text to 2 × 5 =
    // 10, while the stroked rectangle stays at 0.5 with line width 1.
    const std::string content = Normal(FirstField(*doc));
    EXPECT_NE(content.find("1 1 0 rg"), std::string::npos) << content;
    EXPECT_NE(content.find("0 0 1 RG"), std::string::npos) << content;
    EXPECT_NE(content.find("0.5 0.5 199 19 re"), std::string::npos) << content;  // line width 1
    EXPECT_EQ(TextMatrix(content), "1 0 0 1 10 6.29 Tm");                        // inset 5
}

TEST(FieldAppearance, ZapfDingbatsTextIsDrawnInHelvetica) {
    auto doc = LoadField(std::string(kTextField) + "/DA (/ZaDb 10 Tf 0 g) /V (AB) >>");
    TPDFField& field = FirstField(*doc);
    const std::string content = Normal(field);
    EXPECT_EQ(FontOperator(content), "/Helv 10 Tf") << content;
    // The field's stored /DA is rewritten to Helv, not only the drawn stream.
    EXPECT_EQ(Entry(field.Dictionary(), "DA"), "(/Helv 10 Tf 0 g)");
    EXPECT_EQ(field.DAFontName(), "Helv");
}

TEST(FieldAppearance, DefaultAppearanceReaders) {
    struct Case {
        const char* da;
        double size;
        const char* font;
        const char* space;
        double c1, c2;
    };
    const Case cases[] = {
        {"/Helv 12 Tf 0.5 g", 12, "Helv", "DeviceGray", 0.5, 0},
        {"0 0 1 rg /He 10 Tf", 10, "He", "DeviceRGB", 0, 0},
        {"/TiRo 8.5 Tf 0.1 0.2 0.3 0.4 k", 8.5, "TiRo", "DeviceCMYK", 0.1, 0.2},
        {"/Cs1 cs 0.7 scn /Helv 9 Tf", 9, "Helv", "Separation: /Cs1", 0.7, 0},
        {"/Helv Tf", 0, "", "", 0, 0},
        {"", 0, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.da);
        auto doc = LoadField(std::string(kTextField) + "/DA (" + c.da + ") >>");
        TPDFField& field = FirstField(*doc);
        EXPECT_DOUBLE_EQ(field.DAFontSize(), c.size);
        EXPECT_EQ(field.DAFontName(), c.font);
        EXPECT_EQ(field.DAColourSpace(), c.space);
        EXPECT_DOUBLE_EQ(field.DAColourComponent(1), c.c1);
        // The second component is only checked for RGB and CMYK. Grey and the separation case
        // carry a single component.
        if (std::string(c.space) == "DeviceRGB" || std::string(c.space) == "DeviceCMYK") {
            EXPECT_DOUBLE_EQ(field.DAColourComponent(2), c.c2);
        }
    }
}

TEST(FieldAppearance, SetDAFontReplacesTheFontOperand) {
    struct Case {
        const char* entries;
        int index;
        const char* da;
    };
    const Case cases[] = {
        {"/DA (0 0 0 rg /He 10 Tf)", 9, "(0 0 0 rg /TiBo 10 Tf)"},
        {"/DA (0 g)", 0, "(0 g /Cour 0 Tf)"},
        {"", 99, "(/Helv 0 Tf 0 0 0 rg)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        auto doc = LoadField(std::string(kTextField) + c.entries + " >>");
        // The cases show the index choosing the font name: 9 gives /TiBo, 0 gives /Cour and 99
        // gives /Helv. A /DA without Tf gains one of size 0 after its existing operators, and a
        // missing /DA is built with black rg.
        FirstField(*doc).SetDAFont(c.index);
        EXPECT_EQ(Entry(FirstField(*doc).Dictionary(), "DA"), c.da);
    }
}

TEST(FieldAppearance, ValueSetOnAFormWithoutNeedAppearancesRebuildsTheAppearance) {
    auto doc =
        LoadField(std::string(kTextField) + "/DA (/Helv 10 Tf 0 g) /V (Vecchio) /AP << /N 20 0 R >> >>",
                  "/NeedAppearances false", {{20, "<< /Length 13 >>\nstream\n/Tx BMC EMC\n\nendstream"}});
    TPDFField& field = FirstField(*doc);
    ASSERT_TRUE(doc->Form()->SetValueByName(u"F", u"Citt\u00E0 di Forl\u00EC"));
    // Read without rebuilding: the stream was already redrawn by the value change.
    const std::string content = StreamText(field.NormalAppearance(false));
    EXPECT_NE(content.find("(Citt\xE0 di Forl\xEC)Tj"), std::string::npos) << content;
    // The existing object 20 is overwritten in place, keeping its object number rather than
    // getting a new stream.
    EXPECT_EQ(field.NormalAppearance(false)->RefNumber(), 20);
    EXPECT_TRUE(field.UnencodableLetters().empty());
}

TEST(FieldAppearance, LettersOutsideTheFontEncodingAreReportedNeverQuestionMarks) {
    struct Case {
        const char16_t* value;
        const char* drawn;
        const char16_t* missing;
    };
    const Case cases[] = {
        {u"Forl\u00EC \u00C0", "(Forl\xEC \xC0)Tj", u""},
        {u"\u0141ukasz", "(Lukasz)Tj", u"\u0141"},
        {u"\u015Eahin \u0219i \u015Ea", "(Sahin si Sa)Tj", u"\u015E\u0219"},
        {u"Nikos \u0391\u03B8", "(Nikos )Tj", u"\u0391\u03B8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        auto doc = LoadField(std::string(kTextField) + "/DA (/Helv 10 Tf 0 g) >>", "/NeedAppearances false");
        TPDFField& field = FirstField(*doc);
        ASSERT_TRUE(doc->Form()->SetValueByName(u"F", c.value));
        EXPECT_EQ(field.GetValue(), c.value);  // the stored value keeps every letter
        const std::string content = StreamText(field.NormalAppearance(false));
        EXPECT_NE(content.find(c.drawn), std::string::npos) << content;
        EXPECT_EQ(content.find('?'), std::string::npos) << content;
        // Each missing letter is listed once, in order of first appearance. "Ş" occurs twice in
        // the value but appears once in the list. Letters with a plain base are drawn without
        // their mark, for example Ł as L, while Greek letters are dropped.
        EXPECT_EQ(field.UnencodableLetters(), c.missing);
        const auto report = doc->Form()->UnencodableLetters();
        // The form-level report holds one entry per field with missing letters, so it is empty or
        // has exactly one entry here.
        EXPECT_EQ(report.size(), std::u16string_view(c.missing).empty() ? 0U : 1U);
    }
}

TEST(FieldAppearance, AStandardFontWithoutEncodingDrawsThroughTheStandardEncoding) {
    // Helvetica without /Encoding, or naming its built-in one, puts other glyphs at the WinAnsi
    // codes of accented letters; so does Times-BoldItalic, the last of the Latin standard fonts.
    for (const char* font :
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /StandardEncoding >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Times-BoldItalic >>"}) {
        SCOPED_TRACE(font);
        auto doc = LoadField(
            std::string(kTextField) + "/DA (/HeNo 10 Tf 0 g) >>", "",
            {{2, "<< /Fields [10 0 R] /NeedAppearances false /DR << /Font << /HeNo 30 0 R >> >> >>"},
             {30, font}});
        TPDFField& field = FirstField(*doc);
        ASSERT_TRUE(doc->Form()->SetValueByName(u"F", u"Citt\u00E0 \u00E8 \u00E9 \u20AC 'x'"));
        const std::string content = StreamText(field.NormalAppearance(false));
        // The straight quote sits at code 169 there; the accented letters and the euro sign are not
        // in that encoding at all.
        EXPECT_NE(content.find("(Citta e e  \xA9x\xA9)Tj"), std::string::npos) << content;
        EXPECT_EQ(field.UnencodableLetters(), u"\u00E0\u00E8\u00E9\u20AC");
    }
}

// A no-break space (names pasted from a word processor) is measured and drawn as the space in
// the standard fonts: a centred or automatically sized field draws "Anna\u00A0Rossi" where and
// as large as "Anna Rossi", and reports no letter it could not draw.
TEST(FieldAppearance, NoBreakSpaceMeasuresAsTheSpace) {
    struct Case {
        const char* name;
        const char* entries;
        const char* matrix;
        const char* font;
    };
    // "Anna Rossi" is 5113/1000 em wide in Helvetica, 4639/1000 in Times-Roman; an automatic size
    // fits it into 60 - 4 points, a multiline one keeps 12 when the line fits. /TiRo is
    // Times-Roman with /WinAnsiEncoding, /TiSt without /Encoding (the standard encoding, which
    // has no no-break space).
    const Case cases[] = {
        {"Helvetica centred", "/Q 1 /DA (/Helv 10 Tf 0 g) /Rect [0 0 200 20]", "1 0 0 1 74.435 6.29 Tm",
         "/Helv 10 Tf"},
        {"Helvetica automatic size", "/DA (/Helv 0 Tf 0 g) /Rect [0 0 60 20]", "1 0 0 1 2 5.9366 Tm",
         "/Helv 10.9525 Tf"},
        {"Helvetica multiline, centred", "/Ff 4096 /Q 1 /DA (/Helv 10 Tf 0 g) /Rect [0 0 200 40]",
         "1 0 0 1 74.685 26.44 Tm", "/Helv 10 Tf"},
        {"Helvetica multiline, automatic size", "/Ff 4096 /DA (/Helv 0 Tf 0 g) /Rect [0 0 200 40]",
         "1 0 0 1 2 38 Tm", "/Helv 12 Tf"},
        {"Times-Roman centred", "/Q 1 /DA (/TiRo 10 Tf 0 g) /Rect [0 0 200 20]", "1 0 0 1 76.805 6.59 Tm",
         "/TiRo 10 Tf"},
        {"Times-Roman automatic size", "/DA (/TiRo 0 Tf 0 g) /Rect [0 0 60 20]", "1 0 0 1 2 5.8836 Tm",
         "/TiRo 12.0716 Tf"},
        {"Times-Roman without /Encoding, centred", "/Q 1 /DA (/TiSt 10 Tf 0 g) /Rect [0 0 200 20]",
         "1 0 0 1 76.805 6.59 Tm", "/TiSt 10 Tf"},
        {"Times-Roman without /Encoding, automatic size", "/DA (/TiSt 0 Tf 0 g) /Rect [0 0 60 20]",
         "1 0 0 1 2 5.8836 Tm", "/TiSt 12.0716 Tf"},
    };
    // Object 2 replaces LoadField's default AcroForm, because emplace keeps the caller's entries.
    // /TiRo names object 30 and /TiSt names object 31.
    const std::map<int, std::string> fonts = {
        {2, "<< /Fields [10 0 R] /NeedAppearances false /DR << /Font << /TiRo 30 0 R /TiSt 31 0 R >> >> >>"},
        {30, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"},
        {31, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string drawn[2];
        const std::u16string values[2] = {u"Anna Rossi", u"Anna\u00A0Rossi"};
        for (int i = 0; i < 2; ++i) {
            auto doc = LoadField(std::string("<< /FT /Tx /T (F) /P 4 0 R ") + c.entries + " >>", "", fonts);
            TPDFField& field = FirstField(*doc);
            ASSERT_TRUE(doc->Form()->SetValueByName(u"F", values[i]));
            drawn[i] = StreamText(field.NormalAppearance(false));
            EXPECT_EQ(field.UnencodableLetters(), u"") << i;
        }
        EXPECT_NE(drawn[0].find("(Anna Rossi)"), std::string::npos) << drawn[0];
        // Worked numbers: centring 5.113 em at size 10 gives (200 − 51.13) / 2 = 74.435. The
        // automatic size is 56 / 5.113 = 10.9525 for Helvetica and 56 / 4.639 = 12.0716 for
        // Times-Roman.
        EXPECT_EQ(TextMatrix(drawn[0]), c.matrix);
        EXPECT_EQ(FontOperator(drawn[0]), c.font);
        // The two streams must be byte-identical, so the no-break space is written as an ordinary
        // space as well as measured as one.
        EXPECT_EQ(drawn[1], drawn[0]);
    }
}

TEST(FieldAppearance, CheckBoxStatesKeepTheirNamesOrGetNewOnes) {
    struct Case {
        const char* name;
        const char* normal;
        const char* keys;
    };
    const Case cases[] = {
        {"own on name and Off kept", "<< /Si 20 0 R /Off 21 0 R >>", "/Si /Off"},
        {"only an on state gains Off", "<< /Si 20 0 R >>", "/Si /Off"},
        {"only Off gains Yes", "<< /Off 21 0 R >>", "/Off /Yes"},
        {"no streams gives Yes and Off", "<< /A 5 /B 6 >>", "/Yes /Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = LoadField(
            std::string("<< /FT /Btn /T (C) /Rect [0 0 12 12] /P 4 0 R /AP << /N ") + c.normal + " >> >>", "",
            {{20, "<< /Length 0 >>\nstream\n\nendstream"}, {21, "<< /Length 0 >>\nstream\n\nendstream"}});
        TPDFField& field = FirstField(*doc);
        field.BuildFieldAppearance(true);
        TPDFDictionary* normal = Dict(Dict(field.Dictionary()->GetValue("AP", false))->GetValue("N", false));
        ASSERT_NE(normal, nullptr);
        std::string keys;
        for (int i = 0; i < normal->Count(); ++i) {
            // Keys are read in dictionary order. An existing on-state name (/Si) is kept, /Yes is
            // used when none exists, and /Off is added when missing.
            keys += (i > 0 ? " /" : "/") + normal->GetEntry(i).key->GetValue();
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(Entry(Dict(field.Dictionary()->GetValue("MK", false)), "CA"), "(4)");
        // The on state is whichever of the first two keys is not /Off, since the order differs
        // between the cases.
        const std::string on = StreamText(normal->GetValue(normal->GetEntry(0).key->GetValue() == "Off"
                                                               ? normal->GetEntry(1).key->GetValue()
                                                               : normal->GetEntry(0).key->GetValue(),
                                                           false));
        EXPECT_NE(on.find("/ZaDb"), std::string::npos) << on;
        EXPECT_NE(on.find("(4)Tj"), std::string::npos) << on;
    }
}

TEST(FieldAppearance, CheckBoxStylesDrawTheirSymbols) {
    struct Case {
        const char* ca;
        const char* onHas;
    };
    const Case cases[] = {
        {"8", "l S"},                       // two stroked lines
        {"4", "(4)Tj"},                     // check
        {"l", " c\nf"},                     // filled circle
        {"Q1", "0.1294 0.6314 0.1294 rg"},  // tick in a framed square
        {"Q2", "0.1294 0.6314 0.1294 rg"},  // dot in a framed circle
        {"u", "(u)Tj"},
        {"n", "(n)Tj"},
        {"H", "(H)Tj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ca);
        auto doc = LoadField(std::string("<< /FT /Btn /T (C) /Rect [0 0 14 14] /P 4 0 R /MK << /CA (") +
                             c.ca + ") /BC [0] >> /AP << /N << >> >> >>");
        TPDFField& field = FirstField(*doc);
        field.BuildFieldAppearance(true);
        TPDFDictionary* normal = Dict(Dict(field.Dictionary()->GetValue("AP", false))->GetValue("N", false));
        const std::string on = StreamText(normal->GetValue("Yes", false));
        const std::string off = StreamText(normal->GetValue("Off", false));
        EXPECT_NE(on.find(c.onHas), std::string::npos) << on;
        EXPECT_EQ(on.rfind("q ", 0), 0U);
        // The symbol must appear only in the on stream. The Off stream keeps the frame but never
        // the mark.
        EXPECT_EQ(off.find(c.onHas), std::string::npos) << off;
    }
}

TEST(FieldAppearance, RadioWidgetWithoutCaptionGetsTheDot) {
    // 32768 is the radio flag. Without /MK /CA the widget is given caption (l) for the dot.
    auto doc = LoadField("<< /FT /Btn /Ff 32768 /T (R) /Rect [0 0 14 14] /P 4 0 R /AP << /N << >> >> >>");
    TPDFField& field = FirstField(*doc);
    field.BuildFieldAppearance(true);
    EXPECT_EQ(Entry(Dict(field.Dictionary()->GetValue("MK", false)), "CA"), "(l)");
}

TEST(FieldAppearance, PushButtonDrawsItsCaptionAndSignatureItsBorder) {
    auto button = LoadField(
        "<< /FT /Btn /Ff 65536 /T (B) /Rect [0 0 80 20] /P 4 0 R /DA (/Helv 10 Tf 0 g) "
        "/MK << /CA (Stampa) /BC [0] >> /Q 1 >>");
    const std::string caption = Normal(FirstField(*button));
    EXPECT_NE(caption.find("(Stampa)Tj"), std::string::npos) << caption;
    // 65536 is the push-button flag. The caption starts at the left inset even though /Q is 1.
    EXPECT_EQ(TextMatrix(caption), "1 0 0 1 2 6.29 Tm");  // buttons start at 2 x inset whatever /Q says

    auto signature = LoadField("<< /FT /Sig /T (S) /Rect [0 0 80 20] /P 4 0 R /MK << /BC [0] >> >>");
    TPDFField& field = FirstField(*signature);
    field.BuildFieldAppearance(true);
    const std::string border = StreamText(field.NormalAppearance(false));
    // The signature field gets only its border, stroked at 0.5 with line width 1 inside the 80 ×
    // 20 box.
    EXPECT_NE(border.find("0.5 0.5 79 19 re"), std::string::npos) << border;
}

TEST(FieldAppearance, FieldsWithoutSizeOrResourcesGetNoText) {
    auto flat = LoadField(std::string("<< /FT /Tx /T (F) /Rect [0 0 0 20] /P 4 0 R /V (A) >>"));
    // A rectangle with zero width yields no appearance at all, even when a build is asked for.
    EXPECT_EQ(FirstField(*flat).NormalAppearance(true), nullptr);
}

}  // namespace
}  // namespace pdf
