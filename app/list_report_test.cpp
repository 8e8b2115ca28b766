// The list report run from the lists dialog's print menu over a real database: the shipped
// template filled with accented names, read back through LibreOffice's text export, the open
// request, and the failures (a missing or malformed template) that keep an earlier result.

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_controls.h"
#include "app/ddati.h"
#include "app/lists_fixture.h"
#include "platform/ui/shell_opener.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace app {
namespace {

using testing::ElectionFixture;

// Each test starts from a program folder with a fresh database and the 2016 municipal election set
// up, with shell_ recording every request to open the report instead of reaching the desktop.
class ListReport : public ElectionFixture {
  protected:
    ListReport() {
        // The name is held in single-byte accented letters, as the report side converts with
        // Cp1252; the first test expects them back as "è città" in the UTF-8 text export.
        Ente.DENOMINAZIONE = "Comune di Sant'Agata de' Goti \xE8 citt\xE0";
        data_.SetShellOpener(&shell_);
        SetUpElection();
    }
    // Adds a list (and its mayor candidate) through the lists dialog.
    void AddList(int number, const QString& name, const QString& sindaco) {
        // The script is queued before the click because the click shows the modal edit dialog, and
        // the scripted runner plays the next queued script when a dialog shows; the fixture's
        // destructor fails the test if a queued script never ran.
        runner_.Then(Fill(number, name, sindaco));
        dialog().bNuovaListaClick();
    }
    void AddCandidate(int number, const QString& name) {
        runner_.Then(Fill(number, name));
        dialog().bNuovoCandClick();
    }
    // The dialog is made on first use, after the constructor has set up the election.
    TdlgDati& dialog() {
        if (!dialog_) {
            dialog_ = std::make_unique<TdlgDati>(data_);
        }
        return *dialog_;
    }
    // The print menu's "Liste " entry.
    void PrintLists() {
        // The match is on the exact text, trailing blank included.
        for (QAction* a : dialog().mnuStampa()->actions()) {
            if (a->text() == QStringLiteral("Liste ")) {
                a->trigger();
                return;
            }
        }
        // FAIL() returns only from this helper, so the calling test goes on and fails on its later
        // checks.
        FAIL() << "no \"Liste \" entry in the print menu";
    }
    // RunListReport reads report.rtf from the program folder, the one the data module was given;
    // without this copy the run fails as in the "missing template" case.
    void ShipTemplate() const {
        std::filesystem::copy_file(testsupport::RepositoryPath("app/program/report.rtf"),
                                   folder_.Dir() / "report.rtf");
    }
    std::filesystem::path Result() const { return folder_.Dir() / "liste_candidati.rtf"; }
    // The names of the program folder's files, to see that no partial result stays behind.
    std::vector<std::string> FolderFiles() const {
        // A left-behind ".prev" copy or partial file shows up here; the archivio subfolder is
        // skipped because it is not a regular file, while a symbolic link to a regular file
        // counts.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Dir())) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().filename().string());
            }
        }
        // Sorted, so tests can compare against a fixed list whatever order the directory gives.
        std::sort(names.begin(), names.end());
        return names;
    }

    platform::ui::ScriptedShellOpener shell_;
    std::unique_ptr<TdlgDati> dialog_;
};

// The lines of the text that are not blank, trimmed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // LibreOffice's UTF-8 text export opens with a byte order mark.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // The loop runs while start equals the size, so a last line with no newline is kept. For
    // "a\nb": "a" (0 to 1), then "b" (2 to 3), then start 4 ends it. After a final newline the
    // empty remainder is trimmed away.
    std::size_t start = text.starts_with(kBom) ? kBom.size() : 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        const auto first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos) {
            line = line.substr(first);
            line.erase(line.find_last_not_of(" \t\r") + 1);
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

TEST_F(ListReport, FillsTheShippedTemplateWithEveryListAndCandidateInOrder) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    ShipTemplate();
    // Entered out of order: the report follows the numbers.
    AddList(2, QString::fromUtf8("Libertà e Comunità"), QString::fromUtf8("Niccolò Forlì"));
    AddCandidate(2, QString::fromUtf8("Zoè Lançon"));
    AddCandidate(1, QString::fromUtf8("Mattia D'Angelò"));
    AddList(1, QString::fromUtf8("Città Nuova"), QString::fromUtf8("Irene Perù"));
    AddCandidate(1, QString::fromUtf8("Agnès Müller"));
    // A row is selected in the second grid before printing; the expected text still holds every
    // list and candidate in number order.
    dialog().grid2()->selectRow(0);

    PrintLists();

    // The streamed message is evaluated only when the check fails, so Texts()[0] is read only when
    // there is a text.
    EXPECT_TRUE(prompter_.Texts().empty()) << prompter_.Texts()[0].toStdString();
    ASSERT_TRUE(std::filesystem::exists(Result()));
    ASSERT_EQ(shell_.Requests().size(), 1U);
    EXPECT_EQ(shell_.Requests()[0].path.toStdString(), Result().string());
    // Only the template and the result: the copy EarlierResult kept of an earlier result has been
    // removed.
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"liste_candidati.rtf", "report.rtf"}));

    testsupport::ScopedTempDir temp("list-report");
    const auto converted = testsupport::RunTool(
        "soffice", {testsupport::SofficeProfileOption(temp.path()), "--headless", "--convert-to",
                    "txt:Text (encoded):UTF8", "--outdir", temp.path().string(), Result().string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.errors;
    const std::string text = testsupport::ReadFileBytes(temp / "liste_candidati.txt");
    // The context line is derived from the election's CONTESTO_ID in the same way RunListReport
    // does. Each candidate's number comes out as its own line ahead of the name.
    const std::vector<std::string> expected = {
        "Comune di Sant'Agata de' Goti è città",
        "Liste e candidati – " +
            data_.GetContextName(data_.ttElezione.FieldByName("CONTESTO_ID").AsInteger()),
        "Lista n. 1 – Città Nuova",
        "Candidato sindaco: Irene Perù",
        "1",
        "Agnès Müller",
        "Lista n. 2 – Libertà e Comunità",
        "Candidato sindaco: Niccolò Forlì",
        "1",
        "Mattia D'Angelò",
        "2",
        "Zoè Lançon",
    };
    EXPECT_EQ(Lines(text), expected) << text;
}

// A template that goes over the lists twice (a summary with each list's candidates, then each
// list with its candidates again) finds the candidates in the second pass too, also when the
// election has one list and the lists come back onto the row they stood on.
TEST_F(ListReport, ASecondPassOverTheListsFindsTheirCandidatesAgain) {
    // Each pass writes a list name, ":", each of its candidate names followed by ",", then ";" per
    // list and "|" at the pass's end. With one list of Anna and Bruno that gives
    // "Uno:Anna,Bruno,;|", repeated once per pass.
    const std::string pass =
        "\\\\SCAN(A)\\\\\\\\A.NOME\\\\:\\\\SCAN(B), noeof\\\\\\\\B.NOME\\\\,\\\\ENDSCAN\\\\;\\\\ENDSCAN\\\\|";
    folder_.WriteFile("report.rtf", "{\\rtf1 " + pass + pass + "}");
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"one list", "{\\rtf1 Uno:Anna,Bruno,;|Uno:Anna,Bruno,;|}"},
        {"two lists", "{\\rtf1 Uno:Anna,Bruno,;Due:Carla,;|Uno:Anna,Bruno,;Due:Carla,;|}"},
    };
    AddList(1, QStringLiteral("Uno"), QStringLiteral("Irene"));
    AddCandidate(1, QStringLiteral("Anna"));
    AddCandidate(2, QStringLiteral("Bruno"));
    // The cases run in order on the same database. The second one adds list 2 with Carla, who is
    // added after list 2 and is expected under "Due", and it also prints over the first case's
    // result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string_view("two lists")) {
            AddList(2, QStringLiteral("Due"), QStringLiteral("Marco"));
            AddCandidate(1, QStringLiteral("Carla"));
        }
        PrintLists();
        EXPECT_TRUE(prompter_.Texts().empty()) << prompter_.Texts()[0].toStdString();
        std::string text = testsupport::ReadFileBytes(Result());
        // The "\lang0 " controls the component writes are stripped, so only the filled text is
        // compared; at is not advanced because the erase pulls the following text back to it.
        for (auto at = text.find("\\lang0 "); at != std::string::npos; at = text.find("\\lang0 ", at)) {
            text.erase(at, 7);
        }
        EXPECT_EQ(text, c.expected);
    }
}

// Printed, each candidate's number (right-aligned in its cell) stands apart from the name in the
// next cell, whatever the number's width: the page's text has blanks between them.
TEST_F(ListReport, TheCandidatesNumberStandsApartFromTheNameOnThePage) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SKIP_WITHOUT_PEER_TOOL("pdftotext");
    ShipTemplate();
    AddList(1, QStringLiteral("CITTA NUOVA"), QStringLiteral("IRENE PERU"));
    // Numbers 1 to 9 take one digit and 10 takes two, so the gap is checked at both widths. Number
    // 10 gets a different name so its row can be told apart.
    for (int n = 1; n <= 10; ++n) {
        AddCandidate(n, QString::fromUtf8(n == 10 ? "NANNI ELIA" : "BIANCHI LUCÌA"));
    }
    PrintLists();
    ASSERT_TRUE(prompter_.Texts().empty()) << prompter_.Texts()[0].toStdString();

    testsupport::ScopedTempDir temp("list-report");
    const auto converted = testsupport::RunTool(
        "soffice", {testsupport::SofficeProfileOption(temp.path()), "--headless", "--convert-to", "pdf",
                    "--outdir", temp.path().string(), Result().string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.errors;
    const auto text =
        testsupport::RunTool("pdftotext", {"-layout", (temp / "liste_candidati.pdf").string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.errors;
    std::vector<std::string> rows;
    for (const std::string& line : Lines(text.output)) {
        if (line.find("BIANCHI") != std::string::npos || line.find("NANNI") != std::string::npos) {
            rows.push_back(line);
        }
    }
    ASSERT_EQ(rows.size(), 10U) << text.output;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const std::string number = std::to_string(i + 1);
        const std::string name = i == 9 ? "NANNI ELIA" : "BIANCHI LUCÌA";
        ASSERT_TRUE(rows[i].starts_with(number));
        ASSERT_TRUE(rows[i].ends_with(name));
        // Blanks only, at least one: text that touches comes out as "1BIANCHI".
        const std::string between =
            rows[i].substr(number.size(), rows[i].size() - number.size() - name.size());
        EXPECT_GE(between.size(), 1U);
        EXPECT_EQ(between.find_first_not_of(' '), std::string::npos);
    }
    // A first-page image is written only when SELVANTO_SCREENSHOT names a place for it.
    const QByteArray where = qgetenv("SELVANTO_SCREENSHOT");
    if (!where.isEmpty()) {
        testsupport::RunTool("pdftoppm",
                             {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile",
                              (temp / "liste_candidati.pdf").string(), std::string(where.constData())});
    }
}

// Every failure must show exactly one message that goes beyond the bare prefix, leave the earlier
// result's bytes and its link in place, open nothing, and leave no extra file beside it.
TEST_F(ListReport, AFailedRunIsShownAndKeepsTheEarlierResult) {
    struct Case {
        const char* name;
        const char* templateText;  // nullptr: no template at all
        const char* message;
    };
    const Case cases[] = {
        {"missing template", nullptr, "Impossibile creare il report: "},
        {"not RTF", "plain text", "Impossibile creare il report: Template is not RTF file."},
        {"unknown scan", "{\\rtf1 \\\\SCAN(Q)\\\\\\\\ENDSCAN\\\\}",
         "Impossibile creare il report: Scan Alias not found: Q"},
    };
    // The result itself, or a link to the file in another folder that holds it.
    for (const bool linked : {false, true}) {
        // Removing the result removes a link itself, not its target, so each pass of the outer
        // loop starts from a plain file or a fresh link.
        std::filesystem::remove(Result());
        if (linked) {
            std::filesystem::create_directory(folder_.Dir() / "archivio");
            folder_.WriteFile("archivio/liste.rtf", "{\\rtf1 earlier}");
            // The relative target resolves against the link's own folder, that is, the program
            // folder.
            std::filesystem::create_symlink("archivio/liste.rtf", Result());
        } else {
            folder_.WriteFile("liste_candidati.rtf", "{\\rtf1 earlier}");
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (linked ? ", linked result" : ""));
            prompter_.Clear();
            // The template is removed before every case, so the "missing template" case has no
            // report.rtf left over from an earlier case.
            std::filesystem::remove(folder_.Dir() / "report.rtf");
            if (c.templateText != nullptr) {
                folder_.WriteFile("report.rtf", c.templateText);
            }
            PrintLists();
            ASSERT_EQ(prompter_.Texts().size(), 1U);
            EXPECT_TRUE(prompter_.Texts()[0].startsWith(QString::fromUtf8(c.message)))
                << prompter_.Texts()[0].toStdString();
            EXPECT_GT(prompter_.Texts()[0].size(),
                      QString::fromUtf8("Impossibile creare il report: ").size());
            EXPECT_EQ(testsupport::ReadFileBytes(Result()), "{\\rtf1 earlier}");
            EXPECT_EQ(std::filesystem::is_symlink(Result()), linked);
            EXPECT_TRUE(shell_.Requests().empty());
            for (const std::string& name : FolderFiles()) {
                EXPECT_TRUE(name == "liste_candidati.rtf" || name == "report.rtf") << name;
            }
            if (linked) {
                // The kept copy is made beside the file the link points to, so archivio holding
                // one entry shows that copy was cleaned up.
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Dir() / "archivio"), {}),
                          1);
            }
        }
    }
}

// The opener refuses, so SetUpReport's callback marks the report as not opened. RunListReport's
// handler then shows an informational notice with the path instead of the creation error.
TEST_F(ListReport, ADocumentThatCannotBeOpenedSaysSoAndStaysWritten) {
    platform::ui::ScriptedShellOpener refusing(false);
    data_.SetShellOpener(&refusing);
    ShipTemplate();
    AddList(1, QString::fromUtf8("Città Nuova"), QString::fromUtf8("Irene Perù"));
    PrintLists();
    EXPECT_EQ(prompter_.Texts(),
              (std::vector<QString>{
                  QString::fromUtf8("Non è stato possibile aprire il report delle liste: sul "
                                    "computer manca un programma che apra i file RTF.\nIl file si "
                                    "trova in:\n%1\nIl percorso si può selezionare e copiare da "
                                    "questo messaggio.")
                      .arg(QString::fromStdString(Result().string()))}));
    EXPECT_EQ(prompter_.Messages()[0].kind, platform::ui::ScriptedPrompter::Kind::Notice);
    // One attempt only: the refusal is not retried.
    EXPECT_EQ(refusing.Requests().size(), 1U);
    EXPECT_TRUE(std::filesystem::exists(Result()));
}

}  // namespace
}  // namespace app
