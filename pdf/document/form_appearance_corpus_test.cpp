// Appearances on forms written by other programs (LibreOffice among them): every single-line
// text field is filled with an accented Italian value, the form saved, and pdftotext must find
// the value inside the field at the place pdftk's own appearance puts it (pdftk fill_form);
// pdftoppm and mutool must render the saved file. A form LibreOffice writes from a flat document
// of ours adds centred and right-aligned fields, a check box, a radio group and a combo box.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::RunCommand;
using testsupport::ShellQuote;

constexpr const char16_t* kValue = u"Forl\u00EC";
constexpr const char* kValueUtf8 = "Forlì";
// Points by which our text may stand apart from pdftk's: the two size automatic text a little
// differently and round their margins differently.
constexpr double kTolerance = 3.5;
// How much darker (mean grey level, 0..255) a ticked box or chosen radio button must be than
// the same widget unfilled.
constexpr double kMarkDarkness = 20;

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

std::vector<Word> ValueWords(const std::string& html, const std::string& wanted = kValueUtf8) {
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
        } else if (std::regex_search(line, m, wordTag) && m[5] == wanted) {
            words.push_back(
                {page, std::stod(m[1]), height - std::stod(m[4]), std::stod(m[3]), height - std::stod(m[2])});
        }
    }
    return words;
}

const Word* WordIn(const std::vector<Word>& words, const Filled& field) {
    for (const Word& w : words) {
        const double cx = (w.x0 + w.x1) / 2;
        const double cy = (w.y0 + w.y1) / 2;
        if (w.page == field.page && cx > field.left && cx < field.right && cy > field.bottom &&
            cy < field.top) {
            return &w;
        }
    }
    return nullptr;
}

double NumberAt(TPDFArray* array, int i) {
    TPDFObject* item = array != nullptr && i < array->Count() ? array->GetItem(i) : nullptr;
    return item != nullptr && item->Tag() == TPDFObject::kTagNumeric
               ? static_cast<TPDFNumeric*>(item)->GetValue()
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

// Where a value's word is anchored under the field's alignment: its left edge, its middle when
// centred (1), its right edge when right-aligned (2).
double Anchor(const Word& word, const Filled& field) {
    if (field.quadding == 1) {
        return (word.x0 + word.x1) / 2;
    }
    return field.quadding == 2 ? word.x1 : word.x0;
}

// Our value and the reference renderer's stand at the same anchor and the same height.
void ExpectSamePlace(const Word& mine, const Word& reference, const Filled& field) {
    EXPECT_NEAR(Anchor(mine, field), Anchor(reference, field), kTolerance);
    EXPECT_NEAR((mine.y0 + mine.y1) / 2, (reference.y0 + reference.y1) / 2, kTolerance);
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
    if (document.LoadFromBytes(testsupport::ReadFileBytes(source), u"") != TPDFDocument::kLoaded ||
        !document.EnsureForm()) {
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
        if (!HavePeerTool(tool)) {
            GTEST_SKIP() << tool << " is not installed; appearances on corpus forms cannot be compared";
        }
    }
    const testsupport::ScopedTempDir dir("selvanto-appearance-corpus");
    int compared = 0;
    for (const char* file :
         {"form-empty-from-odt.pdf", "sample-form.pdf", "need-appearances.pdf", "fields-two-pages.pdf",
          "form-no-need-appearances.pdf", "appearances-1-rotated.pdf", "button-set.pdf"}) {
        SCOPED_TRACE(file);
        const std::string source = testsupport::PdfCorpusPath(file).string();
        SKIP_WITHOUT_TEST_DATA(source);
        const std::string ours = (dir.path() / (std::string("ours-") + file)).string();
        const std::string theirs = (dir.path() / (std::string("pdftk-") + file)).string();
        const std::string fdf = (dir.path() / (std::string(file) + ".fdf")).string();
        const std::vector<Filled> fields = FillAndSave(source, ours);
        ASSERT_TRUE(std::filesystem::exists(ours));
        for (const char* render : {"pdftoppm -r 36 -gray ", "mutool draw -q -r 36 -o /dev/null "}) {
            const auto drawn =
                RunCommand(render + ShellQuote(ours) + (render[0] == 'p' ? " >/dev/null" : "") + " 2>&1");
            EXPECT_EQ(drawn.exitCode, 0) << render << drawn.output;
        }
        if (fields.empty()) {
            continue;
        }
        std::ofstream(fdf, std::ios::binary) << Fdf(fields);
        ASSERT_EQ(RunCommand("pdftk " + ShellQuote(source) + " fill_form " + ShellQuote(fdf) + " output " +
                             ShellQuote(theirs) + " 2>&1")
                      .exitCode,
                  0);
        const std::vector<Word> ourWords =
            ValueWords(RunCommand("pdftotext -bbox " + ShellQuote(ours) + " -").output);
        const std::vector<Word> theirWords =
            ValueWords(RunCommand("pdftotext -bbox " + ShellQuote(theirs) + " -").output);
        for (const Filled& field : fields) {
            SCOPED_TRACE(field.name);
            const Word* mine = WordIn(ourWords, field);
            ASSERT_NE(mine, nullptr) << "value not found inside the field";
            const Word* reference = WordIn(theirWords, field);
            if (reference == nullptr) {
                continue;  // pdftk wrote no appearance of its own for this field
            }
            ExpectSamePlace(*mine, *reference, field);
            ++compared;
        }
    }
    RecordProperty("compared", compared);
    EXPECT_GT(compared, 0);
}

// A grey picture (P5) as pdftoppm and mutool write it.
struct Picture {
    int width = 0;
    int height = 0;
    std::string pixels;

    // Mean darkness (0 white, 255 black) of the rectangle given in points at 72 dpi.
    double Darkness(double left, double bottom, double right, double top) const {
        double sum = 0;
        int count = 0;
        for (int y = static_cast<int>(height - top) + 1; y < static_cast<int>(height - bottom) - 1; ++y) {
            for (int x = static_cast<int>(left) + 1; x < static_cast<int>(right) - 1; ++x) {
                if (x >= 0 && y >= 0 && x < width && y < height) {
                    sum += 255 - static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * width + x)]);
                    ++count;
                }
            }
        }
        return count > 0 ? sum / count : 0;
    }
};

Picture ReadPgm(const std::string& path) {
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    picture.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (magic != "P5" || picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height) {
        return {};
    }
    return picture;
}

struct LibreOfficeValue {
    const char* name;
    const char16_t* value;
    const char* fdfValue;  // UTF-16BE hex for pdftk
    const char* word;      // what pdftotext reads, empty for buttons
};

// A form LibreOffice writes from a flat document of ours: text fields aligned left, centred and
// right, a check box, a radio group and a combo and a list box, filled with Italian values.
TEST(FieldAppearanceCorpus, LibreOfficeFormFilledLikePdftk) {
    for (const char* tool : {"soffice", "pdftotext", "pdftk", "pdftoppm", "mutool"}) {
        if (!HavePeerTool(tool)) {
            GTEST_SKIP() << tool << " is not installed; the LibreOffice form cannot be checked";
        }
    }
    const testsupport::ScopedTempDir dir("selvanto-appearance-lo");
    const std::string folder = dir.path().string();
    const std::string fodt =
        testsupport::RepositoryPath("pdf/document/testdata/libreoffice-form.fodt").string();
    const auto converted =
        RunCommand("soffice " + testsupport::SofficeProfileOption(dir.path()) + " --headless " +
                   "--convert-to pdf --outdir " + ShellQuote(folder) + " " + ShellQuote(fodt) + " 2>&1");
    const std::string source = folder + "/libreoffice-form.pdf";
    ASSERT_TRUE(std::filesystem::exists(source)) << converted.output;

    const LibreOfficeValue values[] = {
        {"SINISTRA", u"Forl\u00EC", "FEFF0046006F0072006C00EC", "Forlì"},
        {"CENTRO", u"Citt\u00E0", "FEFF004300690074007400E0", "Città"},
        {"DESTRA", u"Perch\u00E9", "FEFF0050006500720063006800E9", "Perché"},
        {"COMUNE", u"Cesena", "FEFF0043006500730065006E0061", "Cesena"},
        {"SI", u"Yes", "", ""},
        {"SCELTA", u"Secondo", "", ""},
    };
    const std::string ours = folder + "/ours.pdf";
    std::map<std::string, Filled> boxes;
    {
        TPDFDocument document;
        ASSERT_EQ(document.LoadFromBytes(testsupport::ReadFileBytes(source), u""), TPDFDocument::kLoaded);
        ASSERT_TRUE(document.EnsureForm());
        document.Form()->SetNeedAppearances(false);
        const auto pages = WidgetPages(document);
        for (const LibreOfficeValue& v : values) {
            const std::string name = v.name;
            ASSERT_TRUE(document.Form()->SetValueByName(std::u16string(name.begin(), name.end()), v.value))
                << name;
        }
        for (int i = 0; i < document.Form()->FieldCount(); ++i) {
            TPDFField& field = *document.Form()->Field(i);
            const std::u16string wide = field.FullName();
            auto* q = field.InheritedEntry(field.Dictionary(), "Q");
            for (int k = 1; k <= field.KidCount() && field.Kind() == TPDFField::kRadioGroup; ++k) {
                const auto kid = field.Kid(k);
                boxes["SCELTA" + std::to_string(k)] = {
                    "",         1, kid->Left(), kid->Top() - kid->Height(), kid->Left() + kid->Width(),
                    kid->Top(), 0};
            }
            boxes[std::string(wide.begin(), wide.end())] = {
                std::string(wide.begin(), wide.end()),
                pages.count(field.Dictionary()) ? pages.at(field.Dictionary()) : 1,
                field.Left(),
                field.Top() - field.Height(),
                field.Left() + field.Width(),
                field.Top(),
                q != nullptr && q->Tag() == TPDFObject::kTagNumeric
                    ? static_cast<TPDFNumeric*>(q)->GetInteger()
                    : 0};
        }
        ASSERT_EQ(document.SaveToFile(std::u16string(ours.begin(), ours.end())), 1);
        EXPECT_TRUE(document.Form()->UnencodableLetters().empty());
    }

    // pdftk writes its own appearances for the same values.
    std::string fdf = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n";
    for (const LibreOfficeValue& v : values) {
        fdf += std::string("<< /T (") + v.name + ") /V " +
               (v.fdfValue[0] != 0 ? std::string("<") + v.fdfValue + ">"
                                   : "/" + std::string(v.name == std::string("SI") ? "Yes" : "Secondo")) +
               " >>\n";
    }
    fdf += "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    std::ofstream(folder + "/values.fdf", std::ios::binary) << fdf;
    const std::string theirs = folder + "/pdftk.pdf";
    ASSERT_EQ(RunCommand("pdftk " + ShellQuote(source) + " fill_form " + ShellQuote(folder + "/values.fdf") +
                         " output " + ShellQuote(theirs) + " 2>&1")
                  .exitCode,
              0);

    const std::string ourText = RunCommand("pdftotext -bbox " + ShellQuote(ours) + " -").output;
    const std::string theirText = RunCommand("pdftotext -bbox " + ShellQuote(theirs) + " -").output;
    for (const LibreOfficeValue& v : values) {
        if (v.word[0] == 0) {
            continue;
        }
        SCOPED_TRACE(v.name);
        const Filled& field = boxes.at(v.name);
        const std::vector<Word> ourWords = ValueWords(ourText, v.word);
        const std::vector<Word> theirWords = ValueWords(theirText, v.word);
        const Word* mine = WordIn(ourWords, field);
        ASSERT_NE(mine, nullptr) << ourText;
        const Word* reference = WordIn(theirWords, field);
        ASSERT_NE(reference, nullptr) << theirText;
        if (std::string(v.name) == "COMUNE") {
            // A choice field without /Q is right-aligned here (pdftk aligns it left).
            EXPECT_NEAR(mine->x1, field.right - 2, kTolerance);
            continue;
        }
        ExpectSamePlace(*mine, *reference, field);
    }

    // The ticked box and the chosen radio button are drawn by both renderers; the other radio
    // button stays as empty as in the unfilled form.
    const Filled& box = boxes.at("SI");
    const Filled& first = boxes.at("SCELTA1");
    const Filled& second = boxes.at("SCELTA2");
    for (const bool mutool : {false, true}) {
        std::array<std::array<double, 3>, 2> dark{};  // [source, ours][box, chosen, other]
        for (std::size_t f = 0; f < 2; ++f) {
            const std::string file = f == 0 ? source : ours;
            const std::string pgm = file + (mutool ? ".mutool.pgm" : ".poppler");
            const std::string command =
                mutool ? "mutool draw -q -r 72 -c gray -o " + ShellQuote(pgm) + " " + ShellQuote(file) + " 1"
                       : "pdftoppm -r 72 -gray -singlefile " + ShellQuote(file) + " " + ShellQuote(pgm);
            ASSERT_EQ(RunCommand(command + " 2>&1").exitCode, 0) << command;
            const Picture picture = ReadPgm(mutool ? pgm : pgm + ".pgm");
            ASSERT_GT(picture.width, 0) << command;
            dark[f] = {picture.Darkness(box.left, box.bottom, box.right, box.top),
                       picture.Darkness(second.left, second.bottom, second.right, second.top),
                       picture.Darkness(first.left, first.bottom, first.right, first.top)};
        }
        SCOPED_TRACE(mutool ? "mutool" : "pdftoppm");
        EXPECT_GT(dark[1][0], dark[0][0] + kMarkDarkness);
        EXPECT_GT(dark[1][1], dark[0][1] + kMarkDarkness);
        EXPECT_NEAR(dark[1][2], dark[0][2], 2.0);
    }
}

}  // namespace
}  // namespace pdf
