// The field list of every form file of the corpus against qpdf's "acroform" report: full names,
// kinds and values agree, and values set by name read back from the object model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/document/form.h"
#include "pdf/file/base/utf.h"
#include "testsupport/peer_tool.h"
#include "testsupport/test_data.h"

namespace pdf {
namespace {

using testsupport::HavePeerTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// One entry of qpdf's acroform "fields": a terminal field with one widget annotation.
struct QpdfWidget {
    int object = 0;  // the terminal field
    int widget = 0;  // its widget annotation
    int parent = 0;  // 0 when none
    std::string partialName;
    std::string fullName;
    // Compared against strings such as "/Tx", "/Ch", "/Sig" and "/Btn" in ExpectedKind; anything
    // else maps to kOther.
    std::string fieldType;
    // Bits of this are tested against TPDFField::kFlagPushButton and kFlagRadio to tell the three
    // button kinds apart.
    std::int64_t flags = 0;
    std::string value;  // "null:" when absent
};

// Reverses jq's @tsv escaping. A backslash followed by t, n or r becomes that control character,
// and a backslash before any other character keeps only that character, so "\\\\" gives one
// backslash. A lone trailing backslash is copied as it is. For example, "a\\tb" becomes "a", tab,
// "b".
std::string UnescapeTsv(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<QpdfWidget> QueryQpdf(const std::string& path) {
    // One tab-separated line per field, with eight columns in the order QpdfWidget declares them.
    // A missing annotation or parent becomes "0" and a null value becomes "null:". A string value
    // passes through as is, and any other value is written as JSON text.
    const std::string filter =
        R"(.acroform.fields[] | [(.object|tostring), (.annotation.object // "0"|tostring), (.parent // "0"|tostring), )"
        R"(.partialname, .fullname, )"
        R"(.fieldtype, (.fieldflags|tostring), (.value | if . == null then "null:" elif type == "string" )"
        R"(then . else tojson end)] | @tsv)";
    // qpdf's stderr is discarded here, so its warnings never reach the parser; UnreachableWidgets
    // reads them separately.
    const auto tool = RunCommand("qpdf --json --json-key=acroform " + ShellQuote(path) +
                                 " 2>/dev/null | jq -r " + ShellQuote(filter));
    std::vector<QpdfWidget> out;
    std::istringstream lines(tool.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cols;
        std::size_t start = 0;
        // Running i up to line.size() pushes the last column. Empty columns are kept, so "a\t\tb"
        // yields three columns.
        for (std::size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == '\t') {
                cols.push_back(UnescapeTsv(line.substr(start, i - start)));
                start = i + 1;
            }
        }
        // Tabs inside values arrive escaped by @tsv, so only malformed lines can have a different
        // count; those lines are dropped silently.
        if (cols.size() != 8) {
            continue;
        }
        QpdfWidget w;
        // atoi yields 0 for non-numeric text, which is the same as the "0" the filter writes when
        // there is no annotation or parent.
        w.object = std::atoi(cols[0].c_str());
        w.widget = std::atoi(cols[1].c_str());
        w.parent = std::atoi(cols[2].c_str());
        w.partialName = cols[3];
        w.fullName = cols[4];
        w.fieldType = cols[5];
        w.flags = std::atoll(cols[6].c_str());
        w.value = cols[7];
        out.push_back(w);
    }
    return out;
}

// Objects qpdf found only through the pages' annotations, not through /AcroForm.
std::set<int> UnreachableWidgets(const std::string& path) {
    // "2>&1 >/dev/null" is applied left to right: stderr goes to the captured pipe and stdout is
    // thrown away. Only qpdf's warnings are scanned.
    const auto tool =
        RunCommand("{ qpdf --json --json-key=acroform " + ShellQuote(path) + " 2>&1 >/dev/null; }");
    std::set<int> out;
    // Captures the object number from each warning about an unreachable widget; the generation
    // must be 0.
    const std::regex unreachable(R"(object (\d+) 0[^:]*: this widget annotation is not reachable)");
    for (std::sregex_iterator it(tool.output.begin(), tool.output.end(), unreachable), end; it != end; ++it) {
        out.insert(std::stoi((*it)[1].str()));
    }
    return out;
}

// Pushbutton is tested before radio, so a /Btn field with both flags counts as a pushbutton. A
// /Btn field with neither flag is a checkbox.
int ExpectedKind(const QpdfWidget& w) {
    if (w.fieldType == "/Tx") {
        return TPDFField::kText;
    }
    if (w.fieldType == "/Ch") {
        return TPDFField::kChoice;
    }
    if (w.fieldType == "/Sig") {
        return TPDFField::kSignature;
    }
    if (w.fieldType == "/Btn") {
        return (w.flags & TPDFField::kFlagPushButton) != 0 ? TPDFField::kPushButton
               : (w.flags & TPDFField::kFlagRadio) != 0    ? TPDFField::kRadioGroup
                                                           : TPDFField::kCheckBox;
    }
    return TPDFField::kOther;
}

// qpdf leaves partial names without /T out of the full name.
std::string QpdfStyleName(const std::u16string& fullName) {
    std::string out;
    for (std::string::size_type start = 0;;) {
        const std::string name = WideToUTF8(fullName);
        const auto dot = name.find('.', start);
        const std::string part =
            name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!part.empty()) {
            out += (out.empty() ? "" : ".") + part;
        }
        if (dot == std::string::npos) {
            return out;
        }
        start = dot + 1;
    }
}

// Our value written the way qpdf writes it.
std::string QpdfStyleValue(const TPDFField& field) {
    // Checkbox and radio values are written as names with a leading slash, e.g. "Yes" becomes
    // "/Yes". Every other kind gets the "u:" prefix, e.g. "abc" becomes "u:abc".
    const std::string value = WideToUTF8(field.GetValue());
    switch (field.RawKind()) {
        case TPDFField::kCheckBox:
        case TPDFField::kRadioGroup:
            return "/" + value;
        default:
            return "u:" + value;
    }
}

// Anything that is not an indirect reference, including null, gives 0, so direct objects all share
// that number.
int ObjectNumber(const TPDFObject* object) {
    const auto* ref = dynamic_cast<const TPDFIndRef*>(object);
    return ref != nullptr ? ref->RefNumber() : 0;
}

// Object numbers of the annotations listed in the pages' /Annots.
std::set<int> WidgetsOnPages(TPDFDocument& doc) {
    std::set<int> out;
    // Direct annotations in /Annots land in the set as 0 through ObjectNumber.
    for (TPDFIndRef* pageRef : doc.PageReferences()) {
        const auto* page = dynamic_cast<TPDFDictionary*>(pageRef->Resolve());
        const auto* annots =
            page != nullptr ? dynamic_cast<TPDFArray*>(page->GetValue("Annots", true)) : nullptr;
        for (int i = 0; annots != nullptr && i < annots->Count(); ++i) {
            out.insert(ObjectNumber(annots->GetItem(i)));
        }
    }
    return out;
}

// regex_match must cover the whole name, so "form-1.pdf" qualifies and "myform-1.pdf" does not.
bool IsFormFile(const std::string& name) {
    static const std::regex pattern(
        R"(^(form-|sample-form|field-|fields-|need-appearances|appearances-|button-set).*\.pdf$)");
    return std::regex_match(name, pattern);
}

// The members are destroyed in reverse order of declaration, so form goes before doc.
struct LoadedForm {
    TPDFDocument doc;
    TPDFForm form;
    bool ok = false;
};

void Load(const std::string& path, LoadedForm& loaded) {
    // A failed ASSERT only returns from Load. The caller then runs on with an empty form, and the
    // failure is still recorded.
    ASSERT_EQ(loaded.doc.LoadFromBytes(ReadFileBytes(path), u""), TPDFDocument::kLoaded);
    TPDFObject* acroForm = loaded.doc.RootDictionary()->GetValue("AcroForm", true);
    // With no /AcroForm dictionary the form stays empty, so that file contributes no fields.
    if (acroForm != nullptr && acroForm->Tag() == TPDFObject::kTagDictionary) {
        loaded.form.LoadFromAcroForm(static_cast<TPDFDictionary*>(acroForm));
        loaded.ok = true;
    }
}

std::vector<std::string> FormFiles() {
    std::vector<std::string> files;
    // A missing corpus directory yields an empty list, which makes both tests skip.
    if (!std::filesystem::is_directory(testsupport::PdfCorpusPath())) {
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::PdfCorpusPath())) {
        if (IsFormFile(entry.path().filename().string())) {
            files.push_back(entry.path().string());
        }
    }
    // Sorting fixes the order in which files are checked and reported, since directory iteration
    // order is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FormPeer, FieldListMatchesQpdf) {
    if (!HavePeerTool("qpdf") || !HavePeerTool("jq")) {
        GTEST_SKIP() << "qpdf and jq are needed to compare field lists";
    }
    const auto files = FormFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no form files in " << testsupport::PdfCorpusPath();
    }
    // Counts one for each (qpdf entry, our field) pair compared, so an entry that also matches a
    // separately listed kid counts twice.
    int compared = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        LoadedForm loaded;
        Load(path, loaded);
        const auto widgets = QueryQpdf(path);
        const auto unreachable = UnreachableWidgets(path);
        // Fields without an indirect reference all key to 0, so later ones overwrite earlier ones.
        std::map<int, TPDFField*> byObject;
        for (int i = 0; i < loaded.form.FieldCount(); ++i) {
            TPDFField* field = loaded.form.Field(i);
            byObject[ObjectNumber(field->Reference())] = field;
        }
        std::set<const TPDFField*> matched;
        for (const QpdfWidget& w : widgets) {
            // Widgets qpdf warned about are skipped, because it did not reach them through
            // /AcroForm.
            if (unreachable.count(w.object) != 0) {
                continue;
            }
            SCOPED_TRACE("qpdf object " + std::to_string(w.object) + " " + w.fullName);
            // The terminal field is listed itself, or (a widget with its own /T below a radio
            // group) stands for the group above it. A text field's widget kids without /T are
            // listed by us too, and must agree with it.
            std::vector<const TPDFField*> fields;
            bool direct = true;
            // The terminal object is tried first; if it is absent, the qpdf entry is matched to
            // its parent, the radio group.
            auto it = byObject.find(w.object);
            if (it == byObject.end()) {
                direct = false;
                it = byObject.find(w.parent);
            }
            ASSERT_NE(it, byObject.end()) << "qpdf lists a field that we do not";
            fields.push_back(it->second);
            // When the widget is a separate object that we list as a field too, it is checked
            // against the same entry.
            if (w.widget != w.object && byObject.count(w.widget) != 0) {
                fields.push_back(byObject[w.widget]);
            }
            for (const TPDFField* field : fields) {
                matched.insert(field);
                // A field reached through the parent has a different full name from qpdf's
                // widget-level name, so names are compared only for direct matches or untitled
                // widgets.
                if (direct || w.partialName.empty()) {
                    EXPECT_EQ(QpdfStyleName(field->FullName()), w.fullName);
                }
                EXPECT_EQ(field->RawKind(), ExpectedKind(w));
                // With no /V, buttons read back "Off" and other kinds read back an empty string.
                if (w.value == "null:") {
                    EXPECT_EQ(field->GetValue(), field->RawKind() == TPDFField::kCheckBox ||
                                                         field->RawKind() == TPDFField::kRadioGroup
                                                     ? u"Off"
                                                     : u"");
                } else {
                    EXPECT_EQ(QpdfStyleValue(*field), w.value);
                }
                ++compared;
            }
        }
        // qpdf reports the fields through the widgets on the pages: each of our fields with a
        // widget there (itself or one of its kids) is among them.
        const std::set<int> onPages = WidgetsOnPages(loaded.doc);
        // Reverse check: every field of ours that is shown on a page must have been matched above.
        for (int i = 0; i < loaded.form.FieldCount(); ++i) {
            TPDFField* field = loaded.form.Field(i);
            bool shown = onPages.count(ObjectNumber(field->Reference())) != 0;
            // Kids are numbered from 1. Their widgets count only for fields whose Kind is not
            // kNonTerminal.
            for (int k = 1; k <= field->KidCount() && !shown; ++k) {
                const auto kid = field->Kid(k);
                shown = kid != nullptr && field->Kind() != TPDFField::kNonTerminal &&
                        onPages.count(ObjectNumber(kid->Reference())) != 0;
            }
            if (shown && unreachable.count(ObjectNumber(field->Reference())) == 0) {
                EXPECT_EQ(matched.count(field), 1U) << "qpdf does not list " << WideToUTF8(field->FullName());
            }
        }
    }
    // Requiring more than 100 comparisons keeps a mostly skipped corpus from passing unnoticed.
    EXPECT_GT(compared, 100);
}

// The value each kind is set to: a text with characters outside PDFDocEncoding, the first
// state a widget can show, the last option.
std::u16string ValueToSet(TPDFField& field, std::u16string& expected) {
    switch (field.Kind()) {
        case TPDFField::kText:
            expected = u"Sezione 12 \u00b7 Citt\u00e0 \u03a9";
            return expected;
        case TPDFField::kChoice: {
            const auto& options = field.Options();
            // With no options, "nessuna" is set but an empty read-back is expected.
            expected = options.empty() ? u"" : options.back();
            return options.empty() ? u"nessuna" : options.back();
        }
        case TPDFField::kCheckBox:
        case TPDFField::kRadioGroup: {
            expected = u"Off";
            // k == 0 inspects the field's own dictionary, and 1..KidCount inspect its kids. The
            // first /AP /N key other than "Off" is chosen.
            for (int k = 0; k <= field.KidCount(); ++k) {
                TPDFDictionary* widget = field.Dictionary();
                std::unique_ptr<TPDFField> kid;
                if (k > 0) {
                    kid = field.Kid(k);
                    widget = kid != nullptr ? kid->Dictionary() : nullptr;
                }
                auto* ap =
                    widget != nullptr ? dynamic_cast<TPDFDictionary*>(widget->GetValue("AP", true)) : nullptr;
                auto* n = ap != nullptr ? dynamic_cast<TPDFDictionary*>(ap->GetValue("N", true)) : nullptr;
                for (int e = 0; n != nullptr && e < n->Count(); ++e) {
                    const std::string state = n->GetEntry(e).key->GetValue();
                    if (state != "Off") {
                        expected = UTF8ToWide(state);
                        return expected;
                    }
                }
            }
            // No on-state was found, so "Off" is set and expected.
            return u"Off";
        }
        default:
            return {};
    }
}

// Unlike the qpdf comparison, this test needs no external tools.
TEST(FormPeer, ValuesSetByNameReadBack) {
    const auto files = FormFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no form files in " << testsupport::PdfCorpusPath();
    }
    int set = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        LoadedForm loaded;
        Load(path, loaded);
        for (int i = 0; i < loaded.form.FieldCount(); ++i) {
            TPDFField& field = *loaded.form.Field(i);
            std::u16string expected;
            const std::u16string value = ValueToSet(field, expected);
            if (value.empty()) {
                continue;
            }
            SCOPED_TRACE(WideToUTF8(field.FullName()));
            const std::string before = loaded.form.GetNeedAppearances();
            EXPECT_TRUE(loaded.form.SetValueByName(field.FullName(), value));
            EXPECT_EQ(field.GetValue(), expected);
            if (field.Kind() == TPDFField::kText) {
                // Stored on the field itself, as a PDF text string.
                const auto* v = dynamic_cast<const TPDFString*>(field.Dictionary()->GetValue("V", false));
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(v->GetText(), expected);
            }
            // An empty NeedAppearances before the set must become "true"; any other value must
            // stay unchanged.
            EXPECT_EQ(loaded.form.GetNeedAppearances(), before.empty() ? "true" : before);
            ++set;
        }
    }
    // More than 50 fields must have been set, so the corpus really exercises SetValueByName.
    EXPECT_GT(set, 50);
}

}  // namespace
}  // namespace pdf
