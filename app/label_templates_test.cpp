// The label templates shipped in app/modelli hold exactly the field names the print fills (read
// back with qpdf), with room for the largest municipal council on every label page, and a long
// list name printed on them by the program's engine stays readable (read back with pdftotext).

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/fennic_label_engine.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace app {
namespace {

using testsupport::HavePeerTool;
using testsupport::RunCommand;
using testsupport::ShellQuote;

// Candidates of the largest council; lists on the summary page; regional lists.
constexpr int kCandidates = 48;
constexpr int kSummaryLists = 48;
constexpr int kRegionalLists = 24;

std::set<std::string> Numbered(const std::string& stem, int count) {
    std::set<std::string> names;
    for (int n = 1; n <= count; ++n) {
        names.insert(stem + "." + std::to_string(n));
    }
    return names;
}

std::set<std::string> Join(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

std::set<std::string> FieldNames(const std::string& pdf) {
    const auto result = RunCommand("qpdf --json --json-key=acroform " + ShellQuote(pdf));
    EXPECT_EQ(result.exitCode, 0) << pdf;
    const QJsonArray fields = QJsonDocument::fromJson(QByteArray::fromStdString(result.output))
                                  .object()["acroform"]
                                  .toObject()["fields"]
                                  .toArray();
    std::set<std::string> names;
    for (const auto& field : fields) {
        const std::string name = field.toObject()["fullname"].toString().toStdString();
        EXPECT_TRUE(names.insert(name).second) << pdf << ": " << name << " twice";
    }
    return names;
}

// The text size in each field's /DA, by full name ("0" is automatic size).
std::map<std::string, std::string> TextSizes(const std::string& pdf) {
    const auto result = RunCommand("qpdf --json=1 --json-key=acroform --json-key=objects " + ShellQuote(pdf));
    EXPECT_EQ(result.exitCode, 0) << pdf;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
    const QJsonObject objects = root["objects"].toObject();
    std::map<std::string, std::string> sizes;
    for (const auto& field : root["acroform"].toObject()["fields"].toArray()) {
        const QJsonObject f = field.toObject();
        const QStringList da = objects[f["object"].toString()].toObject()["/DA"].toString().split(' ');
        const qsizetype tf = da.indexOf(QStringLiteral("Tf"));
        sizes[f["fullname"].toString().toStdString()] = tf > 0 ? da[tf - 1].toStdString() : "";
    }
    return sizes;
}

// A list or candidate name longer than its field shrinks to fit instead of being cut off on the label.
TEST(LabelTemplates, EveryNameFieldHasAutomaticTextSize) {
    if (!HavePeerTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    for (const char* name : {"COM_2016_1", "COM_2016_1_1", "COM_2016_1_LIS", "COM_2016_1_LR", "COM_2016_2",
                             "COM_2016_2_1", "COM_2016_2_LIS", "COM_2016_2_LR"}) {
        const std::string pdf =
            testsupport::RepositoryPath(std::string("app/modelli/") + name + ".pdf").string();
        for (const auto& [field, size] : TextSizes(pdf)) {
            SCOPED_TRACE(std::string(name) + " " + field);
            if (!field.starts_with("NUM")) {
                EXPECT_EQ(size, "0");
            }
        }
    }
}

// A field's rectangle on its page: left, bottom, right, top in points from the bottom left.
struct FieldRect {
    double left = 0, bottom = 0, right = 0, top = 0;
};

FieldRect RectOf(const std::string& pdf, const std::string& fullName) {
    const auto result = RunCommand("qpdf --json=1 --json-key=acroform --json-key=objects " + ShellQuote(pdf));
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).object();
    for (const auto& field : root["acroform"].toObject()["fields"].toArray()) {
        const QJsonObject f = field.toObject();
        if (f["fullname"].toString().toStdString() != fullName) {
            continue;
        }
        const QJsonArray r = root["objects"]
                                 .toObject()[f["annotation"].toObject()["object"].toString()]
                                 .toObject()["/Rect"]
                                 .toArray();
        return {r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()};
    }
    ADD_FAILURE() << "no field " << fullName << " in " << pdf;
    return {};
}

// A word as pdftotext places it: top-left origin, in points.
struct Word {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

std::vector<Word> Words(const std::string& pdf, double& pageHeight) {
    const auto tool = RunCommand("pdftotext -bbox " + ShellQuote(pdf) + " -");
    std::vector<Word> words;
    std::istringstream lines(tool.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (const std::size_t h = line.find("<page "); h != std::string::npos) {
            pageHeight = std::atof(line.c_str() + line.find("height=\"") + 8);
            continue;
        }
        const std::size_t w = line.find("<word ");
        if (w == std::string::npos) {
            continue;
        }
        const auto attr = [&](const char* name) {
            return std::atof(line.c_str() + line.find(std::string(name) + "=\"") + std::strlen(name) + 2);
        };
        const std::size_t open = line.find('>', w) + 1;
        words.push_back({attr("xMin"), attr("yMin"), attr("xMax"), attr("yMax"),
                         line.substr(open, line.find("</word>") - open)});
    }
    return words;
}

// The list number's fields have a fixed 16-point text: the measure of a letter's size on the page.
constexpr double kNumberSize = 16;
// The least text size a clerk reads on a label without effort.
constexpr double kReadableSize = 7;

// A list name of 60 letters printed on each label page's list-name fields by the program's
// engine: on the narrow fields of two lists per page it wraps onto more lines rather than
// shrinking on one, every line stays inside its field, and the letters keep 7 points or more.
TEST(LabelTemplates, ALongListNameWrapsAndStaysReadable) {
    if (!HavePeerTool("qpdf") || !HavePeerTool("pdftotext")) {
        GTEST_SKIP() << "qpdf or pdftotext is not installed";
    }
    const std::string name = "LISTA CIVICA PER IL RINNOVAMENTO DI SANTA MARIA CAPUA VETERE";
    ASSERT_EQ(name.size(), 60U);
    const struct {
        const char* stem;
        const char* field;
        const char* number;
        std::size_t leastLines;
    } cases[] = {
        {"COM_2016_1", "NOME1", "NUM1", 1},   {"COM_2016_1_1", "NOME1", "NUM1", 1},
        {"COM_2016_2", "NOME1", "NUM1", 2},   {"COM_2016_2", "NOME2", "NUM2", 2},
        {"COM_2016_2_1", "NOME2", "NUM2", 2},
    };
    testsupport::ScopedTempDir temp("label-names");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stem) + " " + c.field);
        const std::string pdf =
            testsupport::RepositoryPath(std::string("app/modelli/") + c.stem + ".pdf").string();
        const std::string printed = (temp / (std::string(c.stem) + "-" + c.field + ".pdf")).string();
        {
            const auto engine = MakeFennicLabelEngine();
            ASSERT_EQ(engine->OpenDocumentFile(std::u16string(pdf.begin(), pdf.end()), u""), 1);
            const std::string field = c.field;
            const std::string number = c.number;
            ASSERT_EQ(engine->SetFieldValueByName(std::u16string(number.begin(), number.end()), u"88"), 1);
            ASSERT_EQ(engine->SetFieldValueByName(std::u16string(field.begin(), field.end()),
                                                  std::u16string(name.begin(), name.end())),
                      1);
            for (int i = engine->CountFormFields(); i >= 1; --i) {
                engine->FlattenFieldToPage(i);
            }
            ASSERT_EQ(engine->WriteDocumentFile(std::u16string(printed.begin(), printed.end())), 1);
        }
        double pageHeight = 0;
        const std::vector<Word> words = Words(printed, pageHeight);
        const auto numberWord =
            std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "88"; });
        ASSERT_NE(numberWord, words.end());
        const double scale = kNumberSize / (numberWord->yMax - numberWord->yMin);
        const FieldRect rect = RectOf(pdf, c.field);
        // The name's words (the page's own captions are in lower case or numbers).
        std::set<std::string> nameWords;
        std::istringstream split(name);
        for (std::string word; split >> word;) {
            nameWords.insert(word);
        }
        std::set<long> lineTops;
        std::string text;
        for (const Word& w : words) {
            if (nameWords.count(w.text) == 0) {
                continue;
            }
            SCOPED_TRACE(w.text);
            text += (text.empty() ? "" : " ") + w.text;
            lineTops.insert(std::lround(w.yMin));
            EXPECT_GE((w.yMax - w.yMin) * scale, kReadableSize);
            // pdftotext rounds the boxes it reports; half a point is below a letter's width.
            constexpr double kTolerance = 0.5;
            EXPECT_GE(w.xMin, rect.left - kTolerance);
            EXPECT_LE(w.xMax, rect.right + kTolerance);
            EXPECT_GE(w.yMin, pageHeight - rect.top - kTolerance);
            EXPECT_LE(w.yMax, pageHeight - rect.bottom + kTolerance);
        }
        EXPECT_EQ(text, name);
        EXPECT_GE(lineTops.size(), c.leastLines);
        EXPECT_LE(lineTops.size(), 3U);
    }
    const QByteArray where = qgetenv("SELVANTO_SCREENSHOT");
    if (!where.isEmpty()) {
        RunCommand("pdftoppm -png -r 100 -singlefile -f 1 -l 1 " +
                   ShellQuote((temp / "COM_2016_2-NOME1.pdf").string()) + " " +
                   ShellQuote(where.toStdString()));
    }
}

TEST(LabelTemplates, HoldTheFieldNamesThePrintFills) {
    if (!HavePeerTool("qpdf")) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    const std::set<std::string> one = Join({"NUM1", "NOME1"}, Numbered("C1", kCandidates));
    const std::set<std::string> two = Join(Join(one, {"NUM2", "NOME2"}), Numbered("C2", kCandidates));
    const std::set<std::string> summary = Join(Numbered("L1", kSummaryLists), Numbered("S1", kSummaryLists));
    const std::set<std::string> regional = Numbered("R1", kRegionalLists);
    const std::vector<std::pair<std::string, std::set<std::string>>> cases{
        {"COM_2016_1", one}, {"COM_2016_1_1", one}, {"COM_2016_1_LIS", summary}, {"COM_2016_1_LR", regional},
        {"COM_2016_2", two}, {"COM_2016_2_1", two}, {"COM_2016_2_LIS", summary}, {"COM_2016_2_LR", regional},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const std::string pdf = testsupport::RepositoryPath("app/modelli/" + name + ".pdf").string();
        EXPECT_EQ(FieldNames(pdf), expected);
        EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(pdf) + " >/dev/null").exitCode, 0);
    }
}

}  // namespace
}  // namespace app
