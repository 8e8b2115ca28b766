// The label print end to end: an election typed in through the lists dialog, printed with the
// program's PDF engine and the shipped templates, and the merged document read back with
// pdfinfo, pdftotext, qpdf and pdftoppm.

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ddati.h"
#include "app/lists_fixture.h"
#include "app/print_labels.h"
#include "platform/ui/shell_opener.h"
#include "testsupport/peer_tool.h"
#include "testsupport/test_data.h"

namespace app {
namespace {

using testing::ElectionFixture;
using testsupport::HavePeerTool;
using testsupport::RunCommand;
using testsupport::ShellQuote;

class LabelPrintPeer : public ElectionFixture {
  protected:
    explicit LabelPrintPeer(int context = 1) {
        SetUpElection("COM", context);  // context 0: one list per page, 1: two
        std::filesystem::create_directories(folder_.Dir() / "modelli");
        for (const auto& entry :
             std::filesystem::directory_iterator(testsupport::RepositoryPath("app/modelli"))) {
            if (entry.path().extension() == ".pdf") {
                std::filesystem::copy_file(entry.path(), folder_.Dir() / "modelli" / entry.path().filename());
            }
        }
    }
    // Built on first call and kept, so every AddList and Print in a test acts on the same dialog.
    TdlgDati& dialog() {
        if (!dialog_) {
            dialog_ = std::make_unique<TdlgDati>(data_);
        }
        return *dialog_;
    }
    // Each Fill is queued on the runner before the click that opens the element dialog, so the
    // runner has an answer ready when that dialog appears. The number filled in is the one the
    // dialog proposes in eNumero, so lists and candidates keep the numbering the dialog assigns:
    // 1, 2, 3, ... in the order added.
    void AddList(const QString& name, const QString& sindaco, const std::vector<QString>& candidates) {
        runner_.Then(
            [=](QDialog& d) { Fill(dynamic_cast<TdlgElementi&>(d).eNumero()->value(), name, sindaco)(d); });
        dialog().bNuovaListaClick();
        for (const QString& candidate : candidates) {
            runner_.Then(
                [=](QDialog& d) { Fill(dynamic_cast<TdlgElementi&>(d).eNumero()->value(), candidate)(d); });
            dialog().bNuovoCandClick();
        }
    }
    // Answers yes to the run's one question. The override keeps the current engines, so the
    // program's PDF engine runs, while shell_ records the open request instead of a real shell.
    // The override lasts only for the trigger.
    void Print(QAction* action) {
        prompter_.Answer(true);
        ScopedLabelPrintOverride seams(LabelPrintSeams{&shell_, CurrentLabelPrintSeams().engines});
        action->trigger();
    }
    // The merged document of a run, kMergedLabelsFile in the fixture folder.
    std::string Completo() const { return (folder_.Dir() / "file_completo.pdf").string(); }
    // Passing the same page to -f and -l extracts one page; "-" sends the text to standard output.
    // -layout keeps the page's reading order, so the Position comparisons reflect where the text
    // sits.
    std::string PageText(int page) const {
        return RunCommand("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                          " " + ShellQuote(Completo()) + " -")
            .output;
    }
    // Field name -> (page, value) as qpdf reads the merged document.
    std::map<std::string, std::pair<int, std::string>> Fields() const {
        // qpdf writes each field's full name, its 1-based page and its value; string values come
        // with a "u:" prefix, which the expectations include. A repeated full name keeps the last
        // entry read.
        const auto result = RunCommand("qpdf --json --json-key=acroform " + ShellQuote(Completo()));
        std::map<std::string, std::pair<int, std::string>> fields;
        for (const auto& f : QJsonDocument::fromJson(QByteArray::fromStdString(result.output))
                                 .object()["acroform"]
                                 .toObject()["fields"]
                                 .toArray()) {
            const QJsonObject o = f.toObject();
            fields[o["fullname"].toString().toStdString()] = {o["pageposfrom1"].toInt(),
                                                              o["value"].toString().toStdString()};
        }
        return fields;
    }

    // Lists (and their candidates) straight into the database, as an import leaves them.
    void InsertLists(int lists, int candidates) {
        std::string sql;
        for (int n = 1; n <= lists; ++n) {
            // List n gets LISTE_ID 1000*n and NUMERO n; its candidate k gets CANDIDATI_ID 1000*n+k
            // and NUMERO k. For example, list 3, candidate 48 is 3048. So both numbering checks
            // pass, and ids stay distinct while candidates stays below 1000.
            folder_.Sql("insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO, SINDACO) select " +
                        std::to_string(1000 * n) + ", ELEZIONE_ID, 'Lista " + std::to_string(n) + "', " +
                        std::to_string(n) + ", 'Sindaco " + std::to_string(n) + "' from ELEZIONE;");
            for (int k = 1; k <= candidates; ++k) {
                folder_.Sql("insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (" +
                            std::to_string(1000 * n + k) + ", " + std::to_string(1000 * n) + ", " +
                            std::to_string(k) + ", 'Candidato " + std::to_string(n) + "." +
                            std::to_string(k) + "');");
            }
        }
        // Reopened so the datasets see the rows written straight to the database.
        for (auto* ds : {&data_.ttListe, &data_.ttCandidati, &data_.ttListaReg}) {
            ds->Close();
            ds->Open();
        }
    }
    // pdftoppm and mutool are optional here; the tests that use them check for them separately.
    bool HaveTools() const {
        for (const char* tool : {"pdfinfo", "pdftotext", "qpdf"}) {
            if (!HavePeerTool(tool)) {
                return false;
            }
        }
        return true;
    }
    // pdfinfo prints "Pages:" followed by spaces and the count; stoi skips the spaces after the
    // six letters. The result is -1 when the line is missing.
    int Pages() const {
        const std::string info = RunCommand("pdfinfo " + ShellQuote(Completo())).output;
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }

    std::unique_ptr<TdlgDati> dialog_;
    platform::ui::ScriptedShellOpener shell_;
};

// Context 0: one list per label page.
class LabelPrintPeerOnePerPage : public LabelPrintPeer {
  protected:
    LabelPrintPeerOnePerPage() : LabelPrintPeer(0) {}
};

// Offset of what in text; the test fails when it is absent. It is also called alone just to assert
// that a text is there.
std::size_t Position(const std::string& text, const std::string& what) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << "\"" << what << "\" not in:\n" << text;
    return at;
}

TEST_F(LabelPrintPeer, FinalAndTestPrintOfTwoListsPerPage) {
    if (!HaveTools()) {
        GTEST_SKIP() << "pdfinfo, pdftotext or qpdf is not installed";
    }
    // Accented letters and the euro sign go through the Windows-1252 text the labels use and must
    // come back unchanged.
    AddList(QString::fromUtf8("Lista Città €uro"), QString::fromUtf8("Niccolò Rossi"),
            {QString::fromUtf8("Àlvaro Bellè"), QString::fromUtf8("Zoë D'Annunzio"),
             QStringLiteral("Carlo Neri")});
    AddList(QString::fromUtf8("Insieme per Forlì"), QStringLiteral("Anna Verdi"),
            {QStringLiteral("Bruno Bianchi")});
    // A list whose name is blanks only, as an import may leave it.
    folder_.Sql(
        "insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO, SINDACO) "
        "select 900, ELEZIONE_ID, '   ', 3, 'Ugo Blu' from ELEZIONE;");
    folder_.Sql(
        "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (901, 900, 1, 'Dario Gialli');");
    // Both datasets are reopened so the rows inserted through SQL are seen by the run.
    data_.ttListe.Close();
    data_.ttListe.Open();
    data_.ttCandidati.Close();
    data_.ttCandidati.Open();

    Print(dialog().Etichette1());
    // The only prompt is the question whether to open the document; answered yes, the shell gets
    // exactly one request, for the merged file.
    ASSERT_EQ(prompter_.Texts(),
              std::vector<QString>{QStringLiteral("Si vuole aprire il documento delle etichette create ?")});
    ASSERT_EQ(shell_.Requests().size(), 1U);
    EXPECT_EQ(shell_.Requests()[0].path, QString::fromStdString(Completo()));

    // Three pages: the summary, then three lists at two per page, which makes two label pages.
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Completo()) + " >/dev/null").exitCode, 0);
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(Completo())).output.find("Pages:           3\n"),
              std::string::npos);

    // Page 1: the summary, still a form: list names, and the mayors where the name is not blank.
    const auto fields = Fields();
    // These fields are read from the merged document, so the summary keeps its form fields through
    // the merge.
    EXPECT_EQ(fields.at("L1.1"), std::make_pair(1, std::string("u:Lista Città €uro")));
    EXPECT_EQ(fields.at("L1.2"), std::make_pair(1, std::string("u:Insieme per Forlì")));
    EXPECT_EQ(fields.at("L1.3"), std::make_pair(1, std::string("u:   ")));
    EXPECT_EQ(fields.at("S1.1"), std::make_pair(1, std::string("u:Niccolò Rossi")));
    EXPECT_EQ(fields.at("S1.2"), std::make_pair(1, std::string("u:Anna Verdi")));
    EXPECT_EQ(fields.at("S1.3").second.find("Ugo"), std::string::npos);
    for (const auto& [name, where] : fields) {
        EXPECT_EQ(where.first, 1) << name << ": the label pages hold no form fields";
    }
    // Page 2: the first label page (its own template) with lists 1 and 2; page 3: list 3.
    const std::string second = PageText(2);
    // The heading before the first list name shows that page 2 comes from the first page's own
    // template.
    EXPECT_LT(Position(second, "Elezioni comunali - etichette per i verbali delle sezioni"),
              Position(second, "Lista Città €uro"));
    // Candidates appear in the order they were added, which is their NUMERO order.
    EXPECT_LT(Position(second, "Àlvaro Bellè"), Position(second, "Zoë D'Annunzio"));
    EXPECT_LT(Position(second, "Zoë D'Annunzio"), Position(second, "Carlo Neri"));
    Position(second, "Insieme per Forlì");
    Position(second, "Bruno Bianchi");
    const std::string third = PageText(3);
    // Page 3 has no heading, so it uses the following-page template, and list 2's candidate does
    // not spill onto it.
    EXPECT_EQ(third.find("Elezioni comunali"), std::string::npos);
    Position(third, "Dario Gialli");
    EXPECT_EQ(third.find("Bruno"), std::string::npos);

    // The render is optional. pdftoppm appends the page number to the prefix, hence "label-2.png";
    // a non-empty image shows that page 2 renders.
    if (HavePeerTool("pdftoppm")) {
        const std::string render = (folder_.Dir() / "label").string();
        EXPECT_EQ(
            RunCommand("pdftoppm -r 30 -f 2 -l 2 -png " + ShellQuote(Completo()) + " " + ShellQuote(render))
                .exitCode,
            0);
        EXPECT_GT(std::filesystem::file_size(render + "-2.png"), 0U);
    }

    // A test print: the summary and the first label page.
    prompter_.Clear();
    Print(dialog().Stampadiprova1());
    EXPECT_EQ(prompter_.Texts().size(), 1U);
    // A test print makes two pages; with two lists per page, page 2 still holds list 2.
    EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(Completo())).output.find("Pages:           2\n"),
              std::string::npos);
    Position(PageText(2), "Insieme per Forlì");
}

TEST_F(LabelPrintPeerOnePerPage, RegionalListsSummaryAndOneLabelPagePerList) {
    if (!HaveTools()) {
        GTEST_SKIP() << "pdfinfo, pdftotext or qpdf is not installed";
    }
    folder_.Sql(
        "insert into LISTAREG (LISTAREG_ID, ELEZIONE_ID, NUMERO, NOME) "
        "select 1, ELEZIONE_ID, 1, 'Regionale Uno' from ELEZIONE;");
    // 48 candidates each: as many as the one-list template holds (one more is refused in
    // RefusesAListLongerThanTheTemplate).
    InsertLists(3, 48);
    Print(dialog().Etichette1());
    // When the count differs, the first message (a refusal, for instance) is shown in the failure.
    ASSERT_EQ(prompter_.Texts().size(), 1U) << prompter_.Texts()[0].toStdString();
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Completo()) + " >/dev/null").exitCode, 0);
    ASSERT_EQ(Pages(), 5);  // regional lists, summary, three label pages
    const auto fields = Fields();
    // With a regional list present, its page comes first, so the summary fields move to page 2.
    EXPECT_EQ(fields.at("R1.1"), std::make_pair(1, std::string("u:Regionale Uno")));
    EXPECT_EQ(fields.at("L1.3"), std::make_pair(2, std::string("u:Lista 3")));
    EXPECT_EQ(fields.at("S1.2"),
              std::make_pair(2, std::string("u:Lista 2")));  // the name, with one list per page
    for (int page = 3; page <= 5; ++page) {
        SCOPED_TRACE(page);
        const std::string text = PageText(page);
        // Page p shows list p-2; for example, page 3 shows list 1.
        const std::string list = std::to_string(page - 2);
        EXPECT_EQ(text.find("Elezioni comunali") != std::string::npos,
                  page == 3);  // the first page's own template
        Position(text, "Lista " + list);
        // Every candidate, the 48th too.
        EXPECT_LT(Position(text, "Candidato " + list + ".1 "), Position(text, "Candidato " + list + ".48"));
    }
}

// A piece of text as mutool draws it: its letters and their size on the page in points.
struct DrawnText {
    std::string text;
    double size = 0;
};

// The letters of a mutool trace attribute, XML escapes undone.
std::string Unescaped(std::string text) {
    // "&amp;" is undone last, so an escaped "&amp;lt;" becomes the letters "&lt;" and not "<".
    static const std::pair<const char*, const char*> kEscapes[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [escape, letter] : kEscapes) {
        for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at + 1)) {
            text.replace(at, std::strlen(escape), letter);
        }
    }
    return text;
}

// Every run of text mutool draws on a page, form fields included, read from its device trace.
std::vector<DrawnText> MutoolDrawnText(const std::string& pdf, int page) {
    // The trace device writes, as XML lines on standard output, every text run mutool draws on the
    // one page.
    const std::string trace =
        RunCommand("mutool draw -q -F trace -o - " + ShellQuote(pdf) + " " + std::to_string(page)).output;
    // The fourth number of the fill transform is the vertical scale, the span's first trm number
    // is the font size before that scale, and their product is the size in points. For example,
    // trm 10 with a transform scale of -0.8 gives 8 points.
    const std::regex fill("<fill_text [^>]*transform=\"[-.0-9]+ [-.0-9]+ [-.0-9]+ ([-.0-9]+) ");
    const std::regex span("<span [^>]*trm=\"([-.0-9]+) ");
    const std::regex letter("<g unicode=\"([^\"]*)\"");
    std::vector<DrawnText> drawn;
    double scale = 1;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, fill)) {
            scale = std::abs(std::stod(m[1]));
        } else if (std::regex_search(line, m, span)) {
            drawn.push_back({"", std::stod(m[1]) * scale});
        } else if (std::regex_search(line, m, letter) && !drawn.empty()) {
            drawn.back().text += Unescaped(m[1]);
        }
    }
    return drawn;
}

// The regional-lists and summary pages stay forms, and every viewer shows their names: mutool,
// which draws the fields' own appearances, as well as poppler, which rebuilds them.
TEST_F(LabelPrintPeerOnePerPage, SummaryAndRegionalPagesShowEveryNameInEveryViewer) {
    // mutool is needed on top of the usual tools, as it draws the fields' own appearances.
    if (!HaveTools() || !HavePeerTool("mutool")) {
        GTEST_SKIP() << "pdfinfo, pdftotext, qpdf or mutool is not installed";
    }
    // 60 letters: as long as the list names the label pages keep readable.
    const std::string longName = "LISTA CIVICA PER IL RINNOVAMENTO DI SANTA MARIA CAPUA VETERE";
    folder_.Sql(
        "insert into LISTAREG (LISTAREG_ID, ELEZIONE_ID, NUMERO, NOME) "
        "select 1, ELEZIONE_ID, 1, 'Regionale Uno' from ELEZIONE;");
    folder_.Sql("insert into LISTAREG (LISTAREG_ID, ELEZIONE_ID, NUMERO, NOME) select 2, ELEZIONE_ID, 2, '" +
                longName + "' from ELEZIONE;");
    data_.ttListaReg.Close();
    data_.ttListaReg.Open();
    // The lists get no mayor, so only the names fill the summary.
    AddList(QString::fromUtf8("Lista Città €uro"), {}, {QStringLiteral("Bruno Bianchi")});
    AddList(QString::fromStdString(longName), {}, {QStringLiteral("Carlo Neri")});
    AddList(QStringLiteral("Insieme per l'Isola"), {}, {QStringLiteral("Dario Gialli")});
    Print(dialog().Etichette1());
    ASSERT_EQ(prompter_.Texts().size(), 1U) << prompter_.Texts()[0].toStdString();
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(Completo()) + " >/dev/null").exitCode, 0);
    ASSERT_EQ(Pages(), 5);  // regional lists, summary, three label pages
    const auto fields = Fields();
    EXPECT_EQ(fields.at("R1.2"), std::make_pair(1, "u:" + longName));
    EXPECT_EQ(fields.at("S1.3"), std::make_pair(2, std::string("u:Insieme per l'Isola")));
    // The NeedAppearances flag asks PDF viewers to rebuild the field appearances, which is how
    // poppler shows them.
    EXPECT_NE(RunCommand("qpdf --json --json-key=acroform " + ShellQuote(Completo()))
                  .output.find("\"needappearances\": true"),
              std::string::npos);

    // The least text size a clerk reads without effort.
    constexpr double kReadableSize = 7;
    const struct {
        int page;
        std::string name;
        int times;  // the summary shows each list in both of its columns
    } cases[] = {
        {1, "Regionale Uno", 1},       {1, longName, 1}, {2, "Lista Città €uro", 2}, {2, longName, 2},
        {2, "Insieme per l'Isola", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + ": " + c.name);
        int times = 0;
        // Only a run whose whole text equals the name counts, so a name split or cut short is not
        // found.
        for (const DrawnText& drawn : MutoolDrawnText(Completo(), c.page)) {
            if (drawn.text == c.name) {
                ++times;
                EXPECT_GE(drawn.size, kReadableSize);
            }
        }
        // An exact count: a missing or an extra copy of the name both fail.
        EXPECT_EQ(times, c.times);
        // pdftotext comes from poppler, so this checks the second viewer as well.
        Position(PageText(c.page), c.name);
    }
}

// A list with more candidates than the template has fields is refused before anything is printed.
TEST_F(LabelPrintPeerOnePerPage, RefusesAListLongerThanTheTemplate) {
    // 49 candidates, one more than the 48-field template. No tools are needed, because nothing
    // gets printed.
    InsertLists(2, 49);
    prompter_.Answer(true);  // never asked
    ScopedLabelPrintOverride seams(LabelPrintSeams{&shell_, CurrentLabelPrintSeams().engines});
    dialog().Etichette1()->trigger();
    EXPECT_EQ(prompter_.Texts(),
              std::vector<QString>{
                  QString::fromUtf8(
                      "La lista n. 1 \"Lista 1\" ha 49 candidati, ma il modello %1modelli/"
                      "COM_2016_1_1.pdf ne contiene al massimo 48. Nessuna etichetta è stata stampata.")
                      .arg(QString::fromStdString(folder_.Dir().string() + "/"))});
    // The answer is still pending, so the open-document question was never asked.
    EXPECT_TRUE(prompter_.HasPendingAnswers());
    prompter_.Ask(QString(), platform::ui::MessageIcon::Question);
    // Neither the merged document nor an intermediate file was written.
    EXPECT_FALSE(std::filesystem::exists(Completo()));
    EXPECT_FALSE(std::filesystem::exists(folder_.Dir() / "tmp1.pdf"));
}

// The shipped summary and regional-lists pages hold 48 and 24 lists: as many print, one more is
// refused before anything is printed.
TEST_F(LabelPrintPeerOnePerPage, SummaryAndRegionalPagesHoldTheirListsAndRefuseOneMore) {
    if (!HaveTools()) {
        GTEST_SKIP() << "pdfinfo, pdftotext or qpdf is not installed";
    }
    const auto addRegional = [&](int n) {
        folder_.Sql("insert into LISTAREG (LISTAREG_ID, ELEZIONE_ID, NUMERO, NOME) select " +
                    std::to_string(n) + ", ELEZIONE_ID, " + std::to_string(n) + ", 'Regionale " +
                    std::to_string(n) + "' from ELEZIONE;");
    };
    // 24 regional lists, exactly as many as the shipped regional-lists page holds.
    for (int n = 1; n <= 24; ++n) {
        addRegional(n);
    }
    // 48 lists, the summary's limit, with one candidate each.
    InsertLists(48, 1);
    Print(dialog().Stampadiprova1());
    ASSERT_EQ(prompter_.Texts().size(), 1U) << prompter_.Texts()[0].toStdString();
    const auto fields = Fields();
    EXPECT_EQ(fields.at("R1.24"), std::make_pair(1, std::string("u:Regionale 24")));
    EXPECT_EQ(fields.at("L1.48"), std::make_pair(2, std::string("u:Lista 48")));

    // Kept to show that the refused runs below leave this document untouched.
    const std::string earlier = testsupport::ReadFileBytes(Completo());
    const QString dir = QString::fromStdString(folder_.Dir().string() + "/");
    // One regional list and one list over the limits; list 49 has no candidates.
    addRegional(25);
    folder_.Sql(
        "insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO) select 49000, ELEZIONE_ID, 'Lista 49', 49 "
        "from ELEZIONE;");
    for (auto* ds : {&data_.ttListe, &data_.ttListaReg}) {
        ds->Close();
        ds->Open();
    }
    prompter_.Clear();
    // With both over their limits, the regional lists are the ones refused.
    Print(dialog().Etichette1());
    EXPECT_EQ(prompter_.Texts(),
              std::vector<QString>{
                  QString::fromUtf8("La lista regionale n. 25 \"Regionale 25\" non trova posto: il "
                                    "modello %1modelli/COM_2016_1_LR.pdf contiene al massimo 24 "
                                    "liste regionali. Nessuna etichetta è stata stampata.")
                      .arg(dir)});
    // Regional list 25 is removed so the summary's 49th list is the only overflow left.
    folder_.Sql("delete from LISTAREG where NUMERO = 25;");
    data_.ttListaReg.Close();
    data_.ttListaReg.Open();
    prompter_.Clear();
    Print(dialog().Etichette1());
    EXPECT_EQ(prompter_.Texts(),
              std::vector<QString>{
                  QString::fromUtf8("La lista n. 49 \"Lista 49\" non trova posto nel riepilogo: il "
                                    "modello %1modelli/COM_2016_1_LIS.pdf contiene al massimo 48 "
                                    "liste. Nessuna etichetta è stata stampata.")
                      .arg(dir)});
    // Refused before anything was written: the earlier document stays as it was.
    EXPECT_TRUE(testsupport::ReadFileBytes(Completo()) == earlier) << "the earlier document changed";
}

}  // namespace
}  // namespace app
