// The label templates shipped in app/modelli hold exactly the field names the print fills (read
// back with qpdf), with room for the largest municipal council on every label page.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <map>
#include <set>
#include <string>

#include "testsupport/peer_tool.h"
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
