// Appearances on forms written by other programs (LibreOffice among them): every single-line
// text field is filled with an accented Italian value, the form saved, and pdftotext must find
// the value inside the field at the place pdftk's own appearance puts it (pdftk fill_form);
// pdftoppm and mutool must render the saved file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <filesystem>
#include <map>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/file/filters/peer_tool_test_util.h"
#include "platform/core/scoped_temp_dir.h"

namespace pdf {
namespace {

using testing_util::HaveTool;
using testing_util::ReadWholeFile;
using testing_util::RunTool;
using testing_util::ShellQuote;

constexpr const char16_t* kValue = u"Forl\u00EC";
constexpr const char* kValueUtf8 = "Forlì";
// Points by which our text may stand apart from pdftk's: the two size automatic text a little
// differently and round their margins differently.
constexpr double kTolerance = 3.5;

struct Filled {
    std::string name;
    int page = 0;  // 1-based
    double left = 0, bottom = 0, right = 0, top = 0;
    int quadding = 0;
};

struct Word {
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // page space, origin bottom left
};

std::vector<Word> ValueWords(const std::string& html) {
    std::vector<Word> words;
    int page = 0;
    double height = 0;
    const std::regex pageTag("<page width=\"[0-9.]+\" height=\"([0-9.]+)\">");
    const std::regex wordTag(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::istringstream lines(html);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, pageTag)) {
            ++page;
            height = std::stod(m[1]);
        } else if (std::regex_search(line, m, wordTag) && m[5] == kValueUtf8) {
            words.push_back({page, std::stod(m[1]), height - std::stod(m[4]), std::stod(m[3]),
                             height - std::stod(m[2])});
        }
    }
    return words;
}

const Word* WordIn(const std::vector<Word>& words, const Filled& field) {
    for (const Word& w : words) {
        const double cx = (w.x0 + w.x1) / 2;
        const double cy = (w.y0 + w.y1) / 2;
        if (w.page == field.page && cx > field.left && cx < field.right && cy > field.bottom && cy < field.top) {
            return &w;
        }
    }
    return nullptr;
}

double NumberAt(TPDFArray* array, int i) {
    TPDFObject* item = array != nullptr && i < array->Count() ? array->GetItem(i) : nullptr;
    return item != nullptr && item->Tag() == TPDFObject::kTagNumeric ? static_cast<TPDFNumeric*>(item)->GetValue()
                                                                    : -1;
}

// Widget dictionary -> 1-based page, for pages that are upright and start at the origin.
std::map<const TPDFDictionary*, int> WidgetPages(TPDFDocument& document) {
    std::map<const TPDFDictionary*, int> pages;
    const auto& refs = document.PageReferences();
    for (std::size_t i = 0; i < refs.size(); ++i) {
        auto* page = static_cast<TPDFDictionary*>(refs[i]->Resolve());
        auto* box = static_cast<TPDFArray*>(page->GetValue("MediaBox", true));
        auto* annots = page->GetValue("Annots", true);
        if (page->GetInteger("Rotate", 0) != 0 || box == nullptr || box->Tag() != TPDFObject::kTagArray ||
            NumberAt(box, 0) != 0 || NumberAt(box, 1) != 0 || annots == nullptr ||
            annots->Tag() != TPDFObject::kTagArray) {
            continue;
        }
        auto* list = static_cast<TPDFArray*>(annots);
        for (int a = 0; a < list->Count(); ++a) {
            TPDFObject* item = list->GetItem(a);
            if (item->Tag() == TPDFObject::kTagIndRef) {
                item = static_cast<TPDFIndRef*>(item)->Resolve();
            }
            if (item != nullptr && item->Tag() == TPDFObject::kTagDictionary) {
                pages[static_cast<TPDFDictionary*>(item)] = static_cast<int>(i) + 1;
            }
        }
    }
    return pages;
}

bool PlainAscii(const std::u16string& name) {
    for (const char16_t c : name) {
        if (c < 0x20 || c > 0x7E || c == u'(' || c == u')' || c == u'\\') {
            return false;
        }
    }
    return !name.empty();
}

// Fills the form and saves it; the fields that pdftotext can be asked about.
std::vector<Filled> FillAndSave(const std::string& source, const std::string& target) {
    std::vector<Filled> filled;
    TPDFDocument document;
    if (document.LoadFromBytes(ReadWholeFile(source), u"") != TPDFDocument::kLoaded || !document.EnsureForm()) {
        return filled;
    }
    TPDFForm& form = *document.Form();
    form.SetNeedAppearances(false);
    const auto pages = WidgetPages(document);
    for (int i = 0; i < form.FieldCount(); ++i) {
        TPDFField& field = *form.Field(i);
        const std::u16string name = field.FullName();
        if (field.Kind() != TPDFField::kText || !PlainAscii(name) || (field.Flags() & 0x1003000) != 0) {
            continue;  // multiline, password and comb fields are left to the unit tests
        }
        field.SetValue(kValue);
        const auto page = pages.find(field.Dictionary());
        auto* mk = field.Dictionary()->GetValue("MK", true);
        const bool upright = mk == nullptr || mk->Tag() != TPDFObject::kTagDictionary ||
                             static_cast<TPDFDictionary*>(mk)->GetInteger("R", 0) == 0;
        if (page == pages.end() || !upright || field.Width() < 40 || field.Height() < 10) {
            continue;
        }
        auto* q = field.InheritedEntry(field.Dictionary(), "Q");
        filled.push_back({std::string(name.begin(), name.end()), page->second, field.Left(),
                          field.Top() - field.Height(), field.Left() + field.Width(), field.Top(),
                          q != nullptr && q->Tag() == TPDFObject::kTagNumeric
                              ? static_cast<TPDFNumeric*>(q)->GetInteger()
                              : 0});
    }
    if (document.SaveToFile(std::u16string(target.begin(), target.end())) != 1) {
        filled.clear();
    }
    return filled;
}

std::string Fdf(const std::vector<Filled>& fields) {
    std::string out = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n";
    for (const Filled& f : fields) {
        out += "<< /T (" + f.name + ") /V <FEFF0046006F0072006C00EC> >>\n";
    }
    return out + "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

TEST(FieldAppearanceCorpus, ValuesStandWherePdftkPutsThem) {
    for (const char* tool : {"pdftotext", "pdftk", "pdftoppm", "mutool"}) {
        if (!HaveTool(tool)) {
            GTEST_SKIP() << tool << " is not installed; appearances on corpus forms cannot be compared";
        }
    }
    const platform::ScopedTempDir dir("selvanto-appearance-corpus");
    const std::string folder = SELVANTO_SOURCE_DIR "/pdf/document/testdata/forms/";
    int compared = 0;
    for (const char* file : {"form-empty-from-odt.pdf", "sample-form.pdf", "need-appearances.pdf",
                             "fields-two-pages.pdf", "form-no-need-appearances.pdf", "appearances-1-rotated.pdf",
                             "button-set.pdf"}) {
        SCOPED_TRACE(file);
        const std::string source = folder + file;
        const std::string ours = (dir.path() / (std::string("ours-") + file)).string();
        const std::string theirs = (dir.path() / (std::string("pdftk-") + file)).string();
        const std::string fdf = (dir.path() / (std::string(file) + ".fdf")).string();
        const std::vector<Filled> fields = FillAndSave(source, ours);
        ASSERT_TRUE(std::filesystem::exists(ours));
        for (const char* render : {"pdftoppm -r 36 -gray ", "mutool draw -q -r 36 -o /dev/null "}) {
            const auto drawn = RunTool(render + ShellQuote(ours) + (render[0] == 'p' ? " >/dev/null" : "") + " 2>&1");
            EXPECT_EQ(drawn.exit_code, 0) << render << drawn.output;
        }
        if (fields.empty()) {
            continue;
        }
        std::ofstream(fdf, std::ios::binary) << Fdf(fields);
        ASSERT_EQ(RunTool("pdftk " + ShellQuote(source) + " fill_form " + ShellQuote(fdf) + " output " +
                          ShellQuote(theirs) + " 2>&1")
                      .exit_code,
                  0);
        const std::vector<Word> ourWords = ValueWords(RunTool("pdftotext -bbox " + ShellQuote(ours) + " -").output);
        const std::vector<Word> theirWords =
            ValueWords(RunTool("pdftotext -bbox " + ShellQuote(theirs) + " -").output);
        for (const Filled& field : fields) {
            SCOPED_TRACE(field.name);
            const Word* mine = WordIn(ourWords, field);
            ASSERT_NE(mine, nullptr) << "value not found inside the field";
            const Word* reference = WordIn(theirWords, field);
            if (reference == nullptr) {
                continue;  // pdftk wrote no appearance of its own for this field
            }
            const double anchorMine = field.quadding == 1   ? (mine->x0 + mine->x1) / 2
                                      : field.quadding == 2 ? mine->x1
                                                            : mine->x0;
            const double anchorTheirs = field.quadding == 1   ? (reference->x0 + reference->x1) / 2
                                        : field.quadding == 2 ? reference->x1
                                                              : reference->x0;
            EXPECT_NEAR(anchorMine, anchorTheirs, kTolerance);
            EXPECT_NEAR((mine->y0 + mine->y1) / 2, (reference->y0 + reference->y1) / 2, kTolerance);
            ++compared;
        }
    }
    RecordProperty("compared", compared);
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace pdf
