// What a save writes for sources at the edges of the format: the highest object number taken,
// generations past the table's range, an object numbered 0, parsed reals with more than four
// decimals, and check-box states spelt in UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "pdf/document/document.h"
#include "pdf/document/painter.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/string_stream.h"

namespace pdf {
namespace {

using testsupport::StringStream;

// A file of the numbered objects with a table that lists exactly them (object 0 included when
// given), the others free.
std::string MakePdf(const std::map<long long, std::string>& objects) {
    // Each object gets its own one-entry subsection "N 1", in ascending number order because
    // std::map iterates sorted. Its entry records the offset of its "N 0 obj" line. The trailer
    // always declares /Size 4 and Root 1, whatever objects are given.
    std::string out = "%PDF-1.7\n";
    std::string table;
    std::map<long long, std::size_t> offsets;
    for (const auto& [number, body] : objects) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n";
    for (const auto& [number, offset] : offsets) {
        char line[24];
        // Each entry is exactly 20 bytes: ten offset digits, a blank, generation 00000, a blank,
        // "n", a blank and the newline; the 24-byte buffer holds that plus the terminating NUL.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += std::to_string(number) + " 1\n" + line;
    }
    out += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// emplace leaves any key the caller already gave untouched, so a caller's own object 1, 2 or 3
// wins over these defaults; a caller may also assign after the call, as the check-box test does
// with its catalogue.
std::map<long long, std::string> OnePage(std::map<long long, std::string> more = {}) {
    more.emplace(1, "<< /Type /Catalog /Pages 2 0 R >>");
    more.emplace(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    more.emplace(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    return more;
}

// EXPECT rather than ASSERT, so a failed write still returns whatever text reached the stream, and
// the callers' checks print it.
std::string Saved(TPDFDocument& document) {
    StringStream stream;
    EXPECT_TRUE(document.WriteWholeDocument(stream));
    return stream.data;
}

TEST(DocumentWrite, ObjectsAreStillMadeWhenTheHighestNumberIsTaken) {
    TPDFDocument document;
    // 2147483647 is the largest 32-bit signed value, so no number above the file's highest is
    // left; the calls below are expected to create their objects without throwing all the same.
    ASSERT_EQ(document.LoadFromBytes(MakePdf(OnePage({{2147483647, "<< /Last true >>"}})), u""),
              TPDFDocument::kLoaded);
    ASSERT_NE(document.FindObject(2147483647), nullptr);
    EXPECT_NO_THROW(document.SetInfoValue("Title", u"Elezioni comunali"));
    TPDFFont* font = nullptr;
    EXPECT_NO_THROW(font = document.AddStandardFont(4));
    EXPECT_NE(font, nullptr);
    EXPECT_NO_THROW(EXPECT_NE(document.PageTree().PageDictionary(1), nullptr));
    // The new objects take the numbers the file leaves free.
    EXPECT_NE(document.FindObject(4), nullptr);
    EXPECT_NE(document.FindObject(5), nullptr);
    // The taken number stays on its own object and is not given to a new one.
    EXPECT_EQ(document.FindObject(2147483647)->Number, 2147483647);
}

TEST(DocumentWrite, GenerationsBeyondTheTableAreClampedInHeaderAndTable) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(MakePdf(OnePage({{4, "<< /Big 1 >>"}})), u""), TPDFDocument::kLoaded);
    ASSERT_NE(document.ResolveObject(4), nullptr);
    // Generation fields in the table hold five digits, so 123456 cannot be written; the test
    // expects 65535 in both the object header and its table entry.
    document.FindObject(4)->Generation = 123456;
    const std::string text = Saved(document);
    EXPECT_NE(text.find("\n4 65535 obj\n<<\n/Big 1"), std::string::npos) << text;
    const std::size_t table = text.find("xref\n0 ");
    ASSERT_NE(table, std::string::npos) << text;
    // table + 5 skips "xref\n"; the next newline ends the "0 N" subsection line, so lines is where
    // entry 0 starts.
    const std::size_t lines = text.find('\n', table + 5) + 1;
    // Entries are 20 bytes each, so lines + 80 is the entry of object 4, and + 10 skips its offset
    // digits, leaving the 10 bytes " 65535 n \n"; this relies on one subsection starting at 0.
    EXPECT_EQ(text.substr(lines + 4 * 20 + 10, 10), " 65535 n \n") << text;
    // The oversized generation must not appear anywhere in the output.
    EXPECT_EQ(text.find("123456"), std::string::npos) << text;
}

TEST(DocumentWrite, AnObjectNumberedZeroDoesNotReplaceTheFreeHead) {
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(MakePdf(OnePage({{0, "<< /Zero true >>"}})), u""),
              TPDFDocument::kLoaded);
    // The source table lists object 0 as in use, with a body.
    ASSERT_NE(document.FindObject(0), nullptr);
    const std::string text = Saved(document);
    const std::size_t table = text.find("xref\n0 ");
    ASSERT_NE(table, std::string::npos) << text;
    // The first entry after the subsection line stays the free-list head, with offset zero and
    // generation 65535, instead of an in-use entry for the loaded object.
    EXPECT_EQ(text.substr(text.find('\n', table + 5) + 1, 20), "0000000000 65535 f \n") << text;
    // The body of object 0 is not written at all.
    EXPECT_EQ(text.find("/Zero"), std::string::npos) << text;
}

TEST(DocumentWrite, ParsedRealsKeepTheirDigitsAndComputedOnesGetFourDecimals) {
    TPDFDocument document;
    // -.25 and 3. are short forms the parser has to accept; the save writes them as -0.25 and 3,
    // while 0.666667 and 0.00048828 keep their six and eight decimals as read.
    ASSERT_EQ(document.LoadFromBytes(MakePdf(OnePage({{4,
                                                       "<< /Matrix [0.666667 0 0 1.5 -.25 3.] "
                                                       "/FontMatrix [0.00048828 0 0 0.00048828 0 0] "
                                                       "/Set 1.23456 >>"}})),
                                     u""),
              TPDFDocument::kLoaded);
    auto* dictionary = static_cast<TPDFDictionary*>(document.ResolveObject(4));
    // Setting the value makes it a computed real, so 2.345678 is written rounded to four decimals,
    // 2.3457.
    static_cast<TPDFNumeric*>(dictionary->GetValue("Set", false))->SetValue(2.345678);
    const std::string text = Saved(document);
    // Arrays are written with a blank inside each bracket.
    EXPECT_NE(text.find("[ 0.666667 0 0 1.5 -0.25 3 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("[ 0.00048828 0 0 0.00048828 0 0 ]"), std::string::npos) << text;
    EXPECT_NE(text.find("/Set 2.3457"), std::string::npos) << text;
}

TEST(DocumentWrite, CheckBoxStatesSpeltInUtf8Match) {
    struct Case {
        const char* states;
        const char* as;
    };
    // The value set below is S followed by U+00EC. The first state spells it as the UTF-8 bytes C3
    // AC, the second as the single Latin-1 byte EC; each is expected to match and keep its own
    // spelling. A box whose only on state is /No gets /Off.
    const Case cases[] = {
        {"<< /S#C3#AC 20 0 R /Off 20 0 R >>", "/S#C3#AC"},
        {"<< /S#EC 20 0 R /Off 20 0 R >>", "/S#EC"},
        {"<< /No 20 0 R /Off 20 0 R >>", "/Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        TPDFDocument document;
        // Object 20 is an empty stream that every appearance state points to; object 11 is the
        // form dictionary listing the one field.
        auto objects = OnePage(
            {{10, std::string("<< /FT /Btn /T (C) /Rect [0 0 10 10] /AP << /N ") + c.states + " >> >>"},
             {11, "<< /Fields [10 0 R] >>"},
             {20, "<< /Length 0 >>\nstream\n\nendstream"}});
        // The default catalogue has no /AcroForm, so it is replaced here so that EnsureForm finds
        // the form.
        objects[1] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 11 0 R >>";
        ASSERT_EQ(document.LoadFromBytes(MakePdf(objects), u""), TPDFDocument::kLoaded);
        ASSERT_TRUE(document.EnsureForm());
        ASSERT_TRUE(document.Form()->SetValueByName(u"C", u"S\u00EC"));
        const TPDFObject* as = document.Form()->Field(0)->Dictionary()->GetValue("AS", true);
        ASSERT_NE(as, nullptr);
        // SaveToString writes the name with its # escapes, so this compares the exact bytes kept
        // in /AS.
        EXPECT_EQ(as->SaveToString(), c.as);
    }
}

TEST(DocumentWrite, SavingOverAFileKeepsItsPermissions) {
    const testsupport::ScopedTempDir dir("selvanto-perm");
    const std::filesystem::path path = dir.path() / "etichette.pdf";
    const std::string source = MakePdf(OnePage());
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before chmod changes its mode.
    std::ofstream(path, std::ios::binary) << source;
    // A mode no umask gives by itself.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    TPDFDocument document;
    ASSERT_EQ(document.LoadFromBytes(source, u""), TPDFDocument::kLoaded);
    // 1 is what SaveToFile returns on success.
    ASSERT_EQ(document.SaveToFile(path.u16string()), 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0604U);
}

TEST(DocumentWrite, StreamWithTooLargeLengthEndsBeforeTheLineEnd) {
    struct Case {
        const char* data;
        const char* expected;
    };
    // /Length 40 runs past endstream in every case; the data must end at "abc" whether the line
    // before endstream ends in CR LF, LF or CR.
    const Case cases[] = {{"abc\r\nendstream", "abc"}, {"abc\nendstream", "abc"}, {"abc\rendstream", "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        TPDFDocument document;
        // MakePdf appends "\nendobj\n" after the data, so there are bytes past endstream for the
        // length to run into.
        ASSERT_EQ(document.LoadFromBytes(
                      MakePdf(OnePage({{4, std::string("<< /Length 40 >>\nstream\n") + c.data}})), u""),
                  TPDFDocument::kLoaded);
        TPDFObject* object = document.ResolveObject(4);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->Tag(), TPDFObject::kTagStream);
        EXPECT_EQ(static_cast<TPDFStream*>(object)->GetRawData(), c.expected);
    }
}

// The header is looked for from its offset up to four bytes after it. Digits in front of it
// (the end of a number the table wrongly points into) are read as a number that does not
// match, so the search finds the header only when it may start at the blank just before it;
// farther on, the scan of object headers finds it.
TEST(DocumentWrite, HeaderIsLookedForUpToFourBytesAfterItsOffset) {
    // The offset points at the first of shift - 1 digits '1' and a blank, so the header starts
    // shift bytes after it. Shift 1 gives " 4 0 obj" and shift 4 gives "111 4 0 obj"; 5 to 7 put
    // it beyond the four-byte window.
    for (const int shift : {1, 2, 4, 5, 6, 7}) {
        SCOPED_TRACE(shift);
        std::string file = "%PDF-1.7\n";
        std::map<int, std::size_t> offsets;
        for (const auto& [number, body] : OnePage({{4, "(found)"}})) {
            // The offset is recorded before the prefix, so the table entry for object 4 points
            // into it.
            offsets[static_cast<int>(number)] = file.size();
            if (number == 4) {
                file += std::string(static_cast<std::size_t>(shift - 1), '1') + " ";
            }
            file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        }
        const std::size_t xref = file.size();
        // Unlike MakePdf, this writes one subsection from 0 to 4 with the free head, so entries
        // for objects 1 to 4 follow in order.
        file += "xref\n0 5\n0000000000 65535 f \n";
        for (int n = 1; n <= 4; ++n) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
            file += line;
        }
        file += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(file, u""), TPDFDocument::kLoaded);
        const TPDFObject* object = document.ResolveObject(4);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->SaveToString(), "(found)");
    }
}

TEST(DocumentWrite, FillAndStrokeRenderModesWriteTheStrokeStateBeforeTheText) {
    TPDFFont helv("Helv");
    helv.ApplyStandardFont("Helvetica", 5);
    // Modes 1, 2, 5 and 6 stroke the glyph outlines. For them the stroke colour and line width
    // must be in the content before BT; for the other modes they must not appear before it.
    for (const int mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(mode);
        TPDFPainter painter;
        painter.SetFont(&helv, 10);
        painter.SetStrokeColor(1, 0, 0);
        painter.SetLineWidth(2);
        painter.SetRenderMode(mode);
        painter.DrawText(u"a", 0, 0);
        const std::string content = painter.GetContent();
        const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
        const std::size_t bt = content.find("BT\n");
        ASSERT_NE(bt, std::string::npos);
        // An absent string makes find return npos, which is not less than bt, so the comparison
        // yields false, just as strokes is for the non-stroking modes.
        EXPECT_EQ(content.find("1 0 0 RG\n") < bt, strokes) << content;
        EXPECT_EQ(content.find(" 2 w ") < bt, strokes) << content;
    }
}

}  // namespace
}  // namespace pdf
