// Checks the parser and the serialiser against qpdf on real files: objects read by our parser
// from a file's uncompressed (QDF) text hold the values that `qpdf --json` reports, and a file
// written from our serialised objects passes `qpdf --check` and reads back to the same values.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pdf/file/base/utf.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/objects/serialiser.h"
#include "pdf/file/objects/text_string.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFileBytes;
using testsupport::RunTool;

// ---- a small JSON reader for qpdf's output ----

struct Json {
    // Which members carry the value: text for booleans, numbers and strings, items for arrays,
    // keys with values for objects.
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    std::string text;  // string value, number text, "true"/"false"
    // Array elements, in the order they appear.
    std::vector<Json> items;
    // Object members as two parallel lists (a pair of an incomplete type is not allowed).
    std::vector<std::string> keys;
    // values[i] belongs to keys[i]; repeated keys are all kept, and Find returns the first.
    std::vector<Json> values;

    // Linear scan. The returned pointer points into values, so it is valid only while that vector
    // is not resized.
    const Json* Find(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                return &values[i];
            }
        }
        return nullptr;
    }
};

// Recursive-descent reader over a borrowed view, so the text must outlive the reader. Expect and
// the check for an end at the start of a value throw std::runtime_error.
class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : s_(text) {}

    // Reads one value starting at i_ and leaves i_ just past it. Nested arrays and object members
    // recurse through Read.
    Json Read() {
        Blank();
        Json j;
        if (i_ >= s_.size()) {
            throw std::runtime_error("json: unexpected end");
        }
        const char c = s_[i_];
        if (c == '{') {
            j.kind = Json::kObject;
            ++i_;
            Blank();
            // An empty object closes at once. Otherwise members are read as a string, a colon and
            // a value, until the closing brace.
            if (s_[i_] == '}') {
                ++i_;
                return j;
            }
            for (;;) {
                Blank();
                std::string key = String();
                Blank();
                Expect(':');
                j.keys.push_back(std::move(key));
                j.values.push_back(Read());
                Blank();
                // A comma means another member follows; anything else must be the closing brace,
                // or Expect throws.
                if (s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                Expect('}');
                return j;
            }
        }
        if (c == '[') {
            j.kind = Json::kArray;
            ++i_;
            Blank();
            if (s_[i_] == ']') {
                ++i_;
                return j;
            }
            for (;;) {
                j.items.push_back(Read());
                Blank();
                if (s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                Expect(']');
                return j;
            }
        }
        if (c == '"') {
            j.kind = Json::kString;
            j.text = String();
            return j;
        }
        // Literals are matched by prefix only, so "nullx" reads as null and leaves "x" in the
        // text.
        if (s_.substr(i_, 4) == "null") {
            i_ += 4;
            return j;
        }
        // The first letter picks true or false, and i_ moves past exactly the length of that
        // literal.
        if (s_.substr(i_, 4) == "true" || s_.substr(i_, 5) == "false") {
            j.kind = Json::kBool;
            j.text = s_[i_] == 't' ? "true" : "false";
            i_ += j.text.size();
            return j;
        }
        // Any other token is taken as a number: the run of sign, digit, point and exponent
        // characters is kept as text, unchecked, and is read later with strtod.
        j.kind = Json::kNumber;
        const std::size_t start = i_;
        while (i_ < s_.size() && std::string_view("+-.0123456789eE").find(s_[i_]) != std::string_view::npos) {
            ++i_;
        }
        j.text.assign(s_.substr(start, i_ - start));
        return j;
    }

  private:
    // Whitespace as std::isspace defines it for the current locale.
    void Blank() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) {
            ++i_;
        }
    }
    void Expect(char c) {
        if (i_ >= s_.size() || s_[i_] != c) {
            throw std::runtime_error(std::string("json: expected ") + c);
        }
        ++i_;
    }
    unsigned Hex4() {
        const unsigned v = static_cast<unsigned>(std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16));
        i_ += 4;
        return v;
    }
    std::string String() {
        Expect('"');
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            c = s_[i_++];
            switch (c) {
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::u16string units(1, static_cast<char16_t>(Hex4()));
                    if (units[0] >= 0xD800 && units[0] <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
                        i_ += 2;
                        units += static_cast<char16_t>(Hex4());
                    }
                    out += WideToUTF8(units);
                    break;
                }
                default:
                    out += c;
                    break;
            }
        }
        Expect('"');
        return out;
    }

    // Borrowed; the reader does not own this text.
    std::string_view s_;
    std::size_t i_ = 0;
};

// ---- comparing our objects with qpdf's values ----

std::string Hex(std::string_view bytes) {
    // Two lower-case digits per byte, high nibble first, e.g. byte 0xA5 gives "a5". This is the
    // form compared against qpdf's "b:" strings.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char ch : bytes) {
        out += kDigits[static_cast<unsigned char>(ch) >> 4];
        out += kDigits[static_cast<unsigned char>(ch) & 15];
    }
    return out;
}

// qpdf writes names as "/..." (UTF-8) or, when they are not valid UTF-8, as "n:/..." with #xx.
std::string QpdfName(const std::string& j) {
    // Without the "n:" prefix only the leading slash is dropped, e.g. "/Type" gives "Type".
    if (j.rfind("n:", 0) != 0) {
        return j.substr(1);
    }
    std::string out;
    // Starts at 3 to skip "n:/". A "#" with two characters after it becomes the byte those hex
    // digits give, e.g. "n:/A#20B" gives "A B".
    for (std::size_t i = 3; i < j.size(); ++i) {
        if (j[i] == '#' && i + 2 < j.size()) {
            out += static_cast<char>(std::stoi(j.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += j[i];
        }
    }
    return out;
}

bool IsReferenceText(const std::string& t, std::int32_t& num, std::int32_t& gen) {
    int n = 0;
    int g = 0;
    int used = 0;
    // %n is not counted in sscanf's return value, so 2 means both integers were read. Comparing
    // used with the length rejects trailing text, e.g. "12 0 R" gives 12 and 0, but "12 0 R x"
    // fails.
    if (std::sscanf(t.c_str(), "%d %d R%n", &n, &g, &used) == 2 && used == static_cast<int>(t.size())) {
        num = n;
        gen = g;
        return true;
    }
    return false;
}

// Empty when equal, else where and how they differ.
// `tolerance`: how far a number may be off; our writer keeps 4 decimals, so values read back
// from a file we wrote may differ from the originals by half of the last decimal.
std::string Compare(const TPDFObject* o, const Json& j, const std::string& path, double tolerance = 1e-8) {
    // Every failure message names the path and ends with our object as the serialiser writes it.
    const auto fail = [&](const std::string& what) {
        return path + ": " + what + ", ours " + o->SaveToString();
    };
    switch (j.kind) {
        case Json::kNull:
            return o->Tag() == TPDFObject::kTagNull ? "" : fail("expected null");
        case Json::kBool:
            if (o->Tag() != TPDFObject::kTagBoolean ||
                static_cast<const TPDFBoolean*>(o)->GetValue() != (j.text == "true")) {
                return fail("expected " + j.text);
            }
            return "";
        case Json::kNumber: {
            // The allowed difference scales with the expected magnitude once it passes 1, e.g.
            // with 1e-8 an expected 1000 allows 1e-5.
            const double expected = std::strtod(j.text.c_str(), nullptr);
            if (o->Tag() != TPDFObject::kTagNumeric ||
                std::fabs(static_cast<const TPDFNumeric*>(o)->GetValue() - expected) >
                    tolerance * std::max(1.0, std::fabs(expected))) {
                return fail("expected number " + j.text);
            }
            return "";
        }
        case Json::kString: {
            const std::string& t = j.text;
            std::int32_t num = 0;
            std::int32_t gen = 0;
            // qpdf writes text strings as "u:" and byte strings as "b:" hex. Names and references
            // also arrive as JSON strings and are told apart below by prefix or form.
            if (t.rfind("u:", 0) == 0 || t.rfind("b:", 0) == 0) {
                if (o->Tag() != TPDFObject::kTagString) {
                    return fail("expected string " + t);
                }
                const std::string& bytes = static_cast<const TPDFString*>(o)->GetValue();
                // qpdf also reads UTF-8 text strings (behind EF BB BF), which this engine keeps as bytes.
                const bool utf8 = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
                // For "b:" both sides are compared as hex. For "u:" our bytes are decoded as a PDF
                // text string, or taken as UTF-8 after the mark, and compared as UTF-8.
                const std::string ours = t[0] == 'b' ? Hex(bytes)
                                         : utf8      ? bytes.substr(3)
                                                     : WideToUTF8(PDFTextToWide(bytes));
                return ours == t.substr(2) ? "" : fail("expected string " + t);
            }
            if (t.rfind("/", 0) == 0 || t.rfind("n:/", 0) == 0) {
                if (o->Tag() != TPDFObject::kTagName ||
                    static_cast<const TPDFName*>(o)->GetValue() != QpdfName(t)) {
                    return fail("expected name " + t);
                }
                return "";
            }
            if (IsReferenceText(t, num, gen)) {
                // The cast is used only after the tag check, because || stops at a tag mismatch.
                const auto* r = static_cast<const TPDFIndRef*>(o);
                if (o->Tag() != TPDFObject::kTagIndRef || r->RefNumber() != num ||
                    r->RefGeneration() != gen) {
                    return fail("expected reference " + t);
                }
                return "";
            }
            // Any other string is not a form this comparison knows.
            return fail("unknown qpdf value " + t);
        }
        case Json::kArray: {
            if (o->Tag() != TPDFObject::kTagArray) {
                return fail("expected array");
            }
            const auto* a = static_cast<const TPDFArray*>(o);
            // Lengths must match first. The first differing element ends the comparison and
            // reports its indexed path, e.g. "qdf obj 4[2]".
            if (a->Count() != static_cast<int>(j.items.size())) {
                return fail("array length " + std::to_string(j.items.size()));
            }
            for (int i = 0; i < a->Count(); ++i) {
                std::string e = Compare(a->GetItem(i), j.items[static_cast<std::size_t>(i)],
                                        path + "[" + std::to_string(i) + "]", tolerance);
                if (!e.empty()) {
                    return e;
                }
            }
            return "";
        }
        case Json::kObject: {
            if (o->Tag() != TPDFObject::kTagDictionary) {
                return fail("expected dictionary");
            }
            const auto* d = static_cast<const TPDFDictionary*>(o);
            // qpdf drops keys whose value is null; so do we for the comparison.
            int ours = 0;
            // Counts only our non-null values, matching qpdf's habit of dropping null keys.
            for (int i = 0; i < d->Count(); ++i) {
                if (d->GetEntry(i).value->Tag() != TPDFObject::kTagNull) {
                    ++ours;
                }
            }
            if (ours != static_cast<int>(j.keys.size())) {
                return fail("dictionary size " + std::to_string(j.keys.size()));
            }
            for (std::size_t m = 0; m < j.keys.size(); ++m) {
                const std::string& key = j.keys[m];
                const Json& value = j.values[m];
                // Each qpdf key is looked up in ours by its decoded name. The member path joins
                // the key as qpdf wrote it, e.g. "qdf obj 3/Pages".
                const TPDFObject* mine = d->GetValue(QpdfName(key));
                if (mine == nullptr) {
                    return fail("missing key " + key);
                }
                std::string e = Compare(mine, value, path + key, tolerance);
                if (!e.empty()) {
                    return e;
                }
            }
            return "";
        }
    }
    // Reached only if kind holds a value outside the enum.
    return "unreachable";
}

// The objects of a QDF file as our parser reads them, by number; `streams` gets the raw data
// of stream objects (their /Length resolved among the file's objects).
struct ParsedFile {
    // Allocates every object parsed for this file; objects and trailer point at what it returned.
    TPDFStructure pool;
    // Keyed by object number alone; every object is located with generation 0.
    std::map<std::int32_t, TPDFObject*> objects;
    TPDFObject* trailer = nullptr;
};

// Matches the header only at the start of a line, so "2 0 obj" is not found inside "12 0 obj".
// Returns the 1-based position after "obj", as ParseObjectAt takes it, or 0 when absent, e.g. "1 0
// obj" at offset 0 gives 8.
std::int64_t FindObjectStart(const std::string& text, std::int32_t number, std::int32_t generation) {
    const std::string header = std::to_string(number) + " " + std::to_string(generation) + " obj";
    for (std::size_t p = text.find(header); p != std::string::npos; p = text.find(header, p + 1)) {
        if (p == 0 || text[p - 1] == '\n' || text[p - 1] == '\r') {
            return static_cast<std::int64_t>(p + header.size()) + 1;  // 1-based, just past "obj"
        }
    }
    return 0;
}

// qpdf's view of a file: object number -> (value or stream dictionary), plus the trailer.
struct QpdfView {
    // The pointers in objects and trailer point into root, so root must stay unchanged after
    // loading.
    Json root;
    // For streams the first member is the stream dictionary, not the data.
    std::map<std::int32_t, std::pair<const Json*, bool>> objects;  // bool: stream
    const Json* trailer = nullptr;
};

void LoadQpdfView(const fs::path& pdf, QpdfView& view) {
    // --json-key=qpdf limits the output to the "qpdf" key. Its second item maps "obj:N G R" keys,
    // and "trailer", to their values.
    const testsupport::ToolResult listed = RunTool("qpdf", {"--json", "--json-key=qpdf", pdf.string()});
    // Only the low two bits of the exit status may be set; any other status fails the load.
    ASSERT_EQ(listed.exitCode & ~3, 0) << pdf;
    view.root = JsonReader(listed.output).Read();
    const Json* qpdf = view.root.Find("qpdf");
    ASSERT_NE(qpdf, nullptr);
    ASSERT_EQ(qpdf->items.size(), 2u);
    const Json& objects = qpdf->items[1];
    for (std::size_t m = 0; m < objects.keys.size(); ++m) {
        const std::string& key = objects.keys[m];
        const Json& value = objects.values[m];
        if (key == "trailer") {
            view.trailer = value.Find("value");
            continue;
        }
        std::int32_t num = 0;
        std::int32_t gen = 0;
        // Drops the "obj:" prefix so the rest reads as "N G R"; the generation is not kept.
        ASSERT_TRUE(IsReferenceText(key.substr(4), num, gen)) << key;
        // Plain objects carry "value", and streams carry "stream" with their dictionary under
        // "dict". A key with neither is left out.
        if (const Json* v = value.Find("value")) {
            view.objects[num] = {v, false};
        } else if (const Json* s = value.Find("stream")) {
            view.objects[num] = {s->Find("dict"), true};
        }
    }
}

// Parses each object qpdf listed from just after its header, assuming generation 0. A stream
// object yields only its dictionary, because parsing stops at the "stream" keyword.
void ParseQdf(const std::string& text, const QpdfView& view, ParsedFile& file) {
    for (const auto& [num, entry] : view.objects) {
        const std::int64_t start = FindObjectStart(text, num, 0);
        ASSERT_GT(start, 0) << "object " << num;
        std::int64_t consumed = 0;
        file.objects[num] = file.pool.ParseObjectAt(text, consumed, start);
    }
    // rfind picks the last trailer. 8 is the length of "\ntrailer", so parsing starts right after
    // the keyword.
    const std::size_t t = text.rfind("\ntrailer");
    ASSERT_NE(t, std::string::npos);
    file.trailer = file.pool.ParseObject(std::string_view(text).substr(t + 8));
}

void ExpectSameValues(const ParsedFile& file, const QpdfView& view, const std::string& label,
                      double tolerance = 1e-8) {
    int compared = 0;
    for (const auto& [num, entry] : view.objects) {
        // at() relies on ParseQdf having filled the file from this same view, and ParseQdf parses
        // every object the view lists.
        const std::string e =
            Compare(file.objects.at(num), *entry.first, label + " obj " + std::to_string(num), tolerance);
        EXPECT_EQ(e, "");
        ++compared;
    }
    ASSERT_NE(view.trailer, nullptr);
    EXPECT_EQ(Compare(file.trailer, *view.trailer, label + " trailer", tolerance), "");
    // Guards against a view with no objects, which would otherwise pass every check.
    EXPECT_GT(compared, 0);
}

// Writes a PDF from our serialised objects: each stream keeps the bytes between "stream" and
// its /Length, every other object is written from what we parsed.
std::string WriteFromOurObjects(const std::string& qdf, ParsedFile& file, const QpdfView& view) {
    // The header is followed by a comment line of four bytes above 127, which marks the file as
    // binary.
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<std::int32_t, std::size_t> offsets;
    for (const auto& [num, object] : file.objects) {
        std::string body;
        if (view.objects.at(num).second) {
            auto* dict = static_cast<TPDFDictionary*>(object);
            // The object is parsed again into a scratch pool only to learn how many bytes its
            // dictionary took, so the search for "stream" starts after it. start is 1-based, hence
            // the -1.
            std::int64_t start = FindObjectStart(qdf, num, 0);
            std::int64_t consumed = 0;
            TPDFStructure scratch;
            scratch.ParseObjectAt(qdf, consumed, start);
            std::size_t p = qdf.find("stream", static_cast<std::size_t>(start - 1 + consumed));
            // Skips the keyword and its end of line, either CR LF or LF, leaving p at the first
            // data byte.
            p += 6;
            if (qdf[p] == '\r') {
                ++p;
            }
            ++p;  // LF
            // /Length may be a reference. It is then resolved by number among the file's parsed
            // objects.
            TPDFObject* length = dict->GetValue("Length");
            if (length->Tag() == TPDFObject::kTagIndRef) {
                length = file.objects.at(static_cast<TPDFIndRef*>(length)->RefNumber());
            }
            const auto n = static_cast<std::size_t>(static_cast<TPDFNumeric*>(length)->GetInteger());
            // The data bytes come straight from the QDF text, while the dictionary goes through
            // our serialiser.
            body = file.pool.NewStreamFrom(qdf.substr(p, n), dict)->SaveToString();
        } else {
            body = object->SaveToString();
        }
        // Byte offset from the start of the file, as the xref table needs.
        offsets[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    // One more than the highest object number, e.g. objects 1 to 12 give 13.
    const std::int32_t size = offsets.rbegin()->first + 1;
    const std::size_t xref = out.size();
    // Entry 0 heads the free list. Each line is 20 bytes, ending in CR LF, and numbers with no
    // object are written as free entries.
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f\r\n";
    for (std::int32_t n = 1; n < size; ++n) {
        auto it = offsets.find(n);
        out += it == offsets.end()
                   ? std::string("0000000000 65535 f\r\n")
                   : IntToZeroPadded(static_cast<std::int64_t>(it->second), 10) + " 00000 n\r\n";
    }
    auto* trailer = static_cast<TPDFDictionary*>(file.trailer);
    // /Size is set to match the table written here.
    trailer->SetValue("Size", file.pool.NewNumeric(size));
    // startxref gives the offset of "xref", recorded before the table was appended.
    out += "trailer\n" + trailer->SaveToString() + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

class QpdfPeer : public ::testing::TestWithParam<const char*> {};

TEST_P(QpdfPeer, ParsedValuesMatchAndWrittenFilePassesCheck) {
    SKIP_WITHOUT_PEER_TOOL("qpdf");
    const fs::path source = testsupport::PdfCorpusPath(GetParam());
    SKIP_WITHOUT_TEST_DATA(source);
    const testsupport::ScopedTempDir dir("selvanto-objects-peer");
    const fs::path qdf = dir / "in.pdf";
    const fs::path written = dir / "out.pdf";
    // --qdf with object streams disabled writes every object as plain text under its own "N 0 obj"
    // header, which ParseQdf depends on.
    ASSERT_EQ(
        RunTool("qpdf", {"--qdf", "--object-streams=disable", source.string(), qdf.string()}).exitCode & ~3,
        0);

    QpdfView view;
    LoadQpdfView(qdf, view);
    const std::string text = ReadFileBytes(qdf);
    ParsedFile file;
    ParseQdf(text, view, file);
    ExpectSameValues(file, view, "qdf");

    ASSERT_TRUE(testsupport::WriteFileBytes(written, WriteFromOurObjects(text, file, view)));
    // The written file must get the same --check status as the QDF input, so problems carried over
    // from the source do not fail the test.
    const int originalStatus = RunTool("qpdf", {"--check", qdf.string()}).exitCode;
    const testsupport::ToolResult check = RunTool("qpdf", {"--check", written.string()});
    EXPECT_EQ(check.exitCode, originalStatus) << check.output;

    // What qpdf reads from our file is what we wrote.
    QpdfView back;
    LoadQpdfView(written, back);
    ParsedFile reread;
    ParseQdf(ReadFileBytes(written), back, reread);
    ExpectSameValues(reread, back, "written");
    // Our parse of the QDF file is checked against qpdf's reading of our file, e.g. 0.123456
    // written as 0.1235 is off by 4.4e-5, within 5e-5.
    ExpectSameValues(file, back, "written-vs-parsed", 5e-5);
}

INSTANTIATE_TEST_SUITE_P(Corpus, QpdfPeer,
                         ::testing::Values("sample-form.pdf", "form-filled-by-acrobat.pdf",
                                           "form-filled-with-atril.pdf", "need-appearances-utf8.pdf",
                                           "digitally-signed.pdf", "button-set.pdf", "fields-two-pages.pdf",
                                           "form-errors.pdf", "more-choices.pdf", "appearances-1-rotated.pdf",
                                           "inline-images.pdf", "test80a1.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             // The test name is the file name up to its first dot, with each
                             // non-alphanumeric character turned into '_', e.g.
                             // "form-filled-by-acrobat.pdf" gives "form_filled_by_acrobat".
                             for (const char* p = info.param; *p != '.'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace pdf
