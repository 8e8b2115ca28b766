/*
 * Tests the label print started from the lists dialog's menu entries. The print runs against a
 * scripted label engine and a scripted shell opener, installed through a scoped seam override,
 * over an election set up in a test folder's database. The LabelPrint fixture and its subclasses
 * add lists, candidates and regional lists, either by SQL or through the dialog's own actions, and
 * write scripted templates under modelli/. They then trigger the print and compare each written
 * page, the merged file_completo.pdf, the engine's call log, the prompter's messages and the
 * shell's open requests. The cases cover refusals that come before any engine is made, failed
 * writes or merges, notes on undrawable letters and unflattened fields, data committed by a second
 * process, and one run of the program's own engine on a shipped template.
 */
#include "app/print_labels.h"

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/data_controls.h"
#include "app/ddati.h"
#include "app/fennic_label_engine.h"
#include "app/lists_fixture.h"
#include "app/scripted_label_engine.h"
#include "platform/ui/shell_opener.h"
#include "testsupport/test_data.h"

namespace app {
namespace {

using platform::ui::MessageIcon;
using testing::ElectionFixture;
using testing::GridRows;
using testing::LabelTemplateFields;
using testing::ScriptedLabelEngine;
using testing::WriteScriptedTemplate;

// The question asked once a print has produced the merged document; the tests that answer it
// expect it as the last or the only message.
const QString kQuestion = QStringLiteral("Si vuole aprire il documento delle etichette create ?");
const QString kNotCreated = QString::fromUtf8("Si è verificato un errore. Il file non è stato creato.");

// Binary mode keeps the bytes as written, so pages compare exactly with no line-end translation.
// On a missing file the stream fails and the two iterators meet at once, giving an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page as the scripted engine writes it: its template, then its lines.
std::string Page(const std::string& templateName, const std::vector<std::string>& lines) {
    // For example, Page("T.pdf", {"A=1"}) gives "page T.pdf\n  A=1\n", the same text a scripted
    // engine writes for one page; expected merged documents are these strings joined in order.
    std::string page = "page " + templateName + "\n";
    for (const std::string& line : lines) {
        page += "  " + line + "\n";
    }
    return page;
}

// An election of 2016 of that type and context, the label print run with a scripted engine and
// shell, and scripted templates in modelli/. The municipal contexts are 0 (one list per page) and
// 1 (two); the regional election has the one context REG_2016, one list per page.
class LabelPrint : public ElectionFixture {
  protected:
    // The REG context row goes in before SetUpElection runs, so it is already there when the
    // election is set up on it; the municipal contexts need no insert here.
    explicit LabelPrint(int context = 0, const std::string& type = "COM") {
        if (type == "REG") {
            folder_.Sql(
                "insert into CONTESTO (CONTESTO_ID, ANNO, TIPO, SIGLA, NOME, MAXVOCI, NUMCOL) "
                "values (3, 2016, 'REG', 'REG_2016', 'Elezioni Regionali 2016', 10, 1);");
        }
        SetUpElection(type, context);
        // The id is kept as the text Scalar returns, because it is only spliced into later insert
        // statements; the query reads the single election row the fixture made.
        election_ = folder_.Scalar("select ELEZIONE_ID from ELEZIONE");
    }

    void AddList(int numero, const std::string& nome, const std::vector<std::string>& candidates,
                 const std::string& sindaco = "Sindaco") {
        // One counter, starting above 1000, gives the keys of lists, candidates and regional
        // lists, so no two rows of a test share a key. Candidates are numbered 1..n in vector
        // order. For example, the first AddList with {"Anna", "Bea"} makes list 1001, Anna 1002
        // with NUMERO 1 and Bea 1003 with NUMERO 2.
        const int id = ++lastId_;
        folder_.Sql("insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO, SINDACO) values (" +
                    std::to_string(id) + ", " + election_ + ", '" + nome + "', " + std::to_string(numero) +
                    ", '" + sindaco + "');");
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            folder_.Sql("insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (" +
                        std::to_string(++lastId_) + ", " + std::to_string(id) + ", " + std::to_string(k + 1) +
                        ", '" + candidates[k] + "');");
        }
    }
    // The number is stored exactly as given, so tests can insert regional lists out of order and
    // check that the print orders them by number.
    void AddRegionalList(int numero, const std::string& nome) {
        folder_.Sql("insert into LISTAREG (LISTAREG_ID, ELEZIONE_ID, NUMERO, NOME) values (" +
                    std::to_string(++lastId_) + ", " + election_ + ", " + std::to_string(numero) + ", '" +
                    nome + "');");
    }
    // The datasets read the rows the other connection committed.
    void Reload() {
        // The rows were inserted through folder_'s own connection, so each of the three datasets
        // is closed and opened again to see them before a dialog is built on data_.
        for (auto* ds : {&data_.ttListe, &data_.ttCandidati, &data_.ttListaReg}) {
            ds->Close();
            ds->Open();
        }
    }
    void Template(const std::string& stem, const std::vector<std::string>& fields) {
        // Writes a template with just these field names at modelli/<stem>.pdf. Calling it again
        // with the same stem replaces the file, which the failure cases use to restore or shrink a
        // template.
        WriteScriptedTemplate((folder_.Dir() / "modelli" / (stem + ".pdf")).string(), fields);
    }
    // Builds the summary template's fields: first the L fields, then the S fields, one each per
    // list. For example, Summary(2) gives {"L1.1", "L1.2", "S1.1", "S1.2"}. The tests fill L with
    // list names and S with the list name at one per page, or with the mayor at two per page.
    static std::vector<std::string> Summary(int lists) {
        std::vector<std::string> fields;
        for (const char* stem : {"L1.", "S1."}) {
            for (int n = 1; n <= lists; ++n) {
                fields.push_back(stem + std::to_string(n));
            }
        }
        return fields;
    }
    // Runs a print from the menu entry of a new dialog over the rows as stored, answering the
    // question when one is given.
    void Print(bool test, std::optional<bool> answer = true) {
        // Reload has to come first: the dialog built next reads the datasets as they stand.
        Reload();
        TdlgDati dialog(data_);
        PrintFrom(dialog, test, answer);
    }
    // The same from a dialog already open, over its rows as they are.
    void PrintFrom(TdlgDati& dialog, bool test, std::optional<bool> answer = true) {
        // Tests that expect a refusal pass nullopt, so no answer waits for a question that must
        // never be asked.
        if (answer) {
            prompter_.Answer(*answer);
        }
        // Each engine made is counted, so an enginesMade_ of 0 shows a refusal came before any
        // engine. Each engine is a copy of script_, carrying its scripted failures, and writes its
        // calls into log_. The override lives only until this function returns.
        LabelPrintSeams seams{&shell_, [this]() -> std::unique_ptr<LabelEngine> {
                                  ++enginesMade_;
                                  auto engine = std::make_unique<ScriptedLabelEngine>(script_);
                                  engine->logSink = &log_;
                                  return engine;
                              }};
        ScopedLabelPrintOverride seamsOverride(std::move(seams));
        // Cleared just before the trigger, so log_ holds the calls of this run only, across every
        // engine it makes.
        log_.clear();
        (test ? dialog.Stampadiprova1() : dialog.Etichette1())->trigger();
    }
    // All three helpers read from the test folder's top level, where the print writes its tmp
    // pages and file_completo.pdf.
    std::string Output(const std::string& name) const { return ReadFile(folder_.Dir() / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_.Dir() / name); }
    std::string Completo() const { return Output("file_completo.pdf"); }

    std::string election_;
    // Shared by AddList and AddRegionalList; it only grows during a test.
    int lastId_ = 1000;
    ScriptedLabelEngine script_;  // copied into each run's engine: its failures
    std::vector<std::string> log_;
    // Never reset within a test, so a zero checked after several prints covers every print before
    // it.
    int enginesMade_ = 0;
    // Records each request to open a document; the tests read its path and working directory.
    platform::ui::ScriptedShellOpener shell_;
};

class LabelPrintTwoPerPage : public LabelPrint {
  protected:
    // Context index 1 is the one whose templates the tests below name COM_2016_2.
    LabelPrintTwoPerPage() : LabelPrint(1) {}
};

TEST_F(LabelPrint, RefusesWhenThereIsNothingToPrintOrTheNumberingIsIrregular) {
    // With no lists at all, the print refuses with a note asking for data; no question follows, so
    // none is answered.
    Print(false, std::nullopt);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QStringLiteral(
                                     "Non vi sono dati da stampare. Si prega di complilare o importare "
                                     "le liste ed i candidati")});
    // The lists are numbered 1, 2, 4. Walking them in number order, the third position expects 3,
    // so the refusal names "Quarta" with 4 against 3.
    AddList(1, "Prima", {});
    AddList(2, "Seconda", {});
    AddList(4, "Quarta", {});
    // Cleared so the second refusal is compared alone.
    prompter_.Clear();
    Print(false, std::nullopt);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QString::fromUtf8(
                                     "Numerazione liste non regolare: la lista \"Quarta\" ha il numero 4 "
                                     "dove è atteso il numero 3. Nessuna etichetta è stata stampata.")});
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
    // Neither refusal made an engine or a merged document.
    EXPECT_EQ(enginesMade_, 0);
    EXPECT_FALSE(Exists("file_completo.pdf"));
}

TEST_F(LabelPrint, SaysWhenTheContextHoldsAnUnknownNumberOfListsPerPage) {
    AddList(1, "Prima", {"Anna"});
    // NUMCOL on the context row the election uses is what sets the lists per page; 3 is outside
    // the accepted 1 or 2, so the print refuses before making an engine.
    folder_.Sql("update CONTESTO set NUMCOL = 3 where CONTESTO_ID = 1;");
    Print(false, std::nullopt);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QString::fromUtf8(
                                     "Il contesto COM_2016_1 indica 3 liste per pagina: sono "
                                     "ammesse solo 1 o 2. Nessuna etichetta è stata stampata.")});
    EXPECT_EQ(enginesMade_, 0);
}

TEST_F(LabelPrint, OneListPerPageMergesTheSummaryAndOneLabelPagePerListInOrder) {
    Template("COM_2016_1", LabelTemplateFields(1, 3));
    // The summary template has room for four lists while only three are added, which the fit check
    // accepts.
    Template("COM_2016_1_LIS", Summary(4));
    Template("COM_2016_1_LR", {"R1.1", "R1.2"});  // no regional lists: left out
    // The names go in as single-byte text, and the expected page lines carry them as the UTF-8
    // letters written in the literals below.
    AddList(1, "Lista Citt\xE0 \x80uro", {"Niccol\xF2 Ros\xEC", "Anna Verdi"}, "Mario");
    // A name made only of spaces still gets its own label page, with the spaces kept.
    AddList(2, "   ", {"Bruno"});
    // A list with no candidates gets a page with only its NUM and NOME fields.
    AddList(3, "Terza", {});
    Print(false);

    // On the one-per-page summary, each list's L and S field both take the list name. S1.2 is
    // absent for the all-blank name while L1.2 keeps the spaces. Summary fields stay "form" lines,
    // unlike the flattened fields of label pages.
    const std::string summary =
        Page("COM_2016_1_LIS.pdf", {"form L1.1=Lista Città €uro", "form L1.2=   ", "form L1.3=Terza",
                                    "form S1.1=Lista Città €uro", "form S1.3=Terza", "form fields 8"});
    const std::string first = Page("COM_2016_1.pdf", {"NUM1=1", "NOME1=Lista Città €uro", "C1.1=Niccolò Rosì",
                                                      "C1.2=Anna Verdi", "form fields 1"});
    const std::string second = Page("COM_2016_1.pdf", {"NUM1=2", "NOME1=   ", "C1.1=Bruno", "form fields 1"});
    const std::string third = Page("COM_2016_1.pdf", {"NUM1=3", "NOME1=Terza", "form fields 1"});
    EXPECT_EQ(Output("tmpListe.pdf"), summary);
    EXPECT_EQ(Output("tmp1.pdf"), first);
    EXPECT_EQ(Output("tmp2.pdf"), second);
    EXPECT_EQ(Output("tmp3.pdf"), third);
    EXPECT_EQ(Completo(), summary + first + second + third);
    EXPECT_FALSE(Exists("tmpListaReg.pdf"));
    // The fit checks open the summary and label templates before anything is written. Each page is
    // then opened, written and appended to FilesToMerge, which was emptied first, and the merge
    // closes the run. No regional template is opened, because there are no regional lists.
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "remove list FilesToMerge", "open COM_2016_1_LIS.pdf",  // the fit checks
                        "open COM_2016_1.pdf", "open COM_2016_1_LIS.pdf", "write tmpListe.pdf",
                        "append tmpListe.pdf", "open COM_2016_1.pdf", "write tmp1.pdf", "append tmp1.pdf",
                        "open COM_2016_1.pdf", "write tmp2.pdf", "append tmp2.pdf", "open COM_2016_1.pdf",
                        "write tmp3.pdf", "append tmp3.pdf", "merge file_completo.pdf"}));
    ASSERT_EQ(prompter_.Messages().size(), 1U);
    EXPECT_EQ(prompter_.Messages()[0].text, kQuestion);
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
    // After the Yes answer, one request opens the merged document by its full path, with no
    // working directory.
    ASSERT_EQ(shell_.Requests().size(), 1U);
    EXPECT_EQ(shell_.Requests()[0].path,
              QString::fromStdString((folder_.Dir() / "file_completo.pdf").string()));
    EXPECT_EQ(shell_.Requests()[0].workingDirectory, QString());
}

TEST_F(LabelPrint, FirstPageTemplateRegionalListsAndATestPrint) {
    Template("COM_2016_1", LabelTemplateFields(1, 2));
    // The _1 template serves only the first label page: tmp1 is built on COM_2016_1_1.pdf and tmp2
    // on the plain one.
    Template("COM_2016_1_1", LabelTemplateFields(1, 2));
    Template("COM_2016_1_LR", {"R1.1", "R1.2", "R1.3"});
    AddList(1, "Prima", {"Anna"});
    AddList(2, "Seconda", {"Bruno"});
    // Inserted as 2 then 1. The page is only checked to hold a "Regionale" value, while its place
    // in the merged document is checked in full.
    AddRegionalList(2, "Regionale B");
    AddRegionalList(1, "Regionale A");
    // Answering No to the question keeps the document but sends no open request.
    Print(false, false);
    EXPECT_EQ(Output("tmp1.pdf"),
              Page("COM_2016_1_1.pdf", {"NUM1=1", "NOME1=Prima", "C1.1=Anna", "form fields 1"}));
    EXPECT_EQ(Output("tmp2.pdf"),
              Page("COM_2016_1.pdf", {"NUM1=2", "NOME1=Seconda", "C1.1=Bruno", "form fields 1"}));
    const std::string regional = Output("tmpListaReg.pdf");
    EXPECT_NE(regional.find("form R1.1=Regionale"), std::string::npos) << regional;
    // The regional page comes first in the merged document, then the label pages in number order;
    // no summary template exists here.
    EXPECT_EQ(Completo(), regional + Output("tmp1.pdf") + Output("tmp2.pdf"));
    EXPECT_TRUE(shell_.Requests().empty());  // the user said No

    // A test print stops after the first label page; the only page is copied, not merged.
    std::filesystem::remove(folder_.Dir() / "modelli" / "COM_2016_1_LR.pdf");
    Print(true, true);
    // The fit check opens only the first page's template, since the test print goes no further
    // than page 1; no "merge" call follows.
    EXPECT_EQ(log_, (std::vector<std::string>{"remove list FilesToMerge", "open COM_2016_1_1.pdf",
                                              "open COM_2016_1_1.pdf", "write tmp1.pdf", "append tmp1.pdf"}));
    EXPECT_EQ(Completo(), Output("tmp1.pdf"));
    // This run was answered Yes, so it adds the one request that the first run, answered No, did
    // not make.
    EXPECT_EQ(shell_.Requests().size(), 1U);
}

// Clicks the grid's row that shows the name.
void SelectRowNamed(DatasetGrid& grid, const char* name) {
    // Rows are matched by the text in column 1. A missing name is reported as a non-fatal failure
    // and leaves the selection as it was.
    for (int r = 0; r < grid.Model()->rowCount(); ++r) {
        if (grid.Model()->index(r, 1).data().toString() == QString::fromLatin1(name)) {
            grid.selectRow(r);
            return;
        }
    }
    ADD_FAILURE() << "no row " << name;
}

// Rows typed out of order and lists renumbered as after the draw of the list numbers, all through
// the dialog, then printed from it as they stand: every reader sees them in number order.
TEST_F(LabelPrint, ReadsWhatTheDialogTypedAndRenumberedInNumberOrder) {
    Template("COM_2016_1", LabelTemplateFields(1, 2));
    Template("COM_2016_1_LR", {"R1.1", "R1.2"});
    TdlgDati dialog(data_);
    // An edit first selects the row under its current name. The values for the number-and-name
    // dialog are queued before the button opens that dialog.
    const auto edit = [&](bool isNew, int number, const char* name) {
        if (!isNew) {
            SelectRowNamed(*dialog.grid2(), name);
        }
        runner_.Then(Fill(number, QString::fromLatin1(name)));
        (isNew ? dialog.bNuovaLista() : dialog.bModLista())->trigger();
    };
    edit(true, 1, "A");
    edit(true, 2, "B");
    // A moves to the free number 3 so B can take 1, and then A takes 2: a swap of numbers as after
    // the draw.
    edit(false, 3, "A");
    edit(false, 1, "B");
    edit(false, 2, "A");
    EXPECT_EQ(GridRows(*dialog.grid2()), (std::vector<std::string>{"1 B", "2 A"}));
    SelectRowNamed(*dialog.grid2(), "B");
    // Candidates typed into list B as 2 then 1; the grid must show them ordered by number.
    for (const auto& [number, name] : {std::pair{2, "Secondo"}, std::pair{1, "Primo"}}) {
        runner_.Then(Fill(number, QString::fromLatin1(name)));
        dialog.bNuovoCand()->trigger();
    }
    EXPECT_EQ(GridRows(*dialog.grid3()), (std::vector<std::string>{"1 Primo", "2 Secondo"}));
    // The regional-lists dialog is opened by the button below, so its script is queued first.
    // Inside it, one Fill is queued for each new regional list before its button is pressed.
    runner_.Then([&](QDialog& d) {
        auto& regional = dynamic_cast<TdlgListaReg&>(d);
        for (const auto& [number, name] : {std::pair{2, "Regionale B"}, std::pair{1, "Regionale A"}}) {
            runner_.Then(Fill(number, QString::fromLatin1(name)));
            regional.bNuova()->trigger();
        }
        EXPECT_EQ(GridRows(*regional.grid()), (std::vector<std::string>{"1 Regionale A", "2 Regionale B"}));
    });
    dialog.bListeReg()->trigger();

    // No Reload here: the print reads what the open dialog itself stored, and must still order
    // every part by number.
    PrintFrom(dialog, false);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kQuestion});
    EXPECT_EQ(Output("tmp1.pdf"),
              Page("COM_2016_1.pdf", {"NUM1=1", "NOME1=B", "C1.1=Primo", "C1.2=Secondo", "form fields 1"}));
    EXPECT_EQ(Output("tmp2.pdf"), Page("COM_2016_1.pdf", {"NUM1=2", "NOME1=A", "form fields 1"}));
    EXPECT_EQ(Output("tmpListaReg.pdf"),
              Page("COM_2016_1_LR.pdf", {"form R1.1=Regionale A", "form R1.2=Regionale B", "form fields 2"}));
}

// The dialog's own actions on candidates: a new one typed with its number, or the number of one
// already there changed.
class CandidatesTyped : public LabelPrint {
  protected:
    explicit CandidatesTyped(int context = 0, const std::string& type = "COM") : LabelPrint(context, type) {}
    void SelectList(const char* name) { SelectRowNamed(*dialog_.grid2(), name); }
    // Adds the candidate to whichever list is selected in grid2.
    void NewCandidate(int number, const char* name) {
        runner_.Then(Fill(number, QString::fromLatin1(name)));
        dialog_.bNuovoCand()->trigger();
    }
    // Selects the candidate by name in grid3 and keeps the same name, so only its number changes.
    void Renumber(const char* name, int number) {
        SelectRowNamed(*dialog_.grid3(), name);
        runner_.Then(Fill(number, QString::fromLatin1(name)));
        dialog_.bModCand()->trigger();
    }
    void NewList(int number, const char* name) {
        runner_.Then(Fill(number, QString::fromLatin1(name)));
        dialog_.bNuovaLista()->trigger();
    }
    // "Modifica" on the list of that name: the number and name typed.
    void EditList(const char* name, int number, const char* newName) {
        SelectList(name);
        runner_.Then(Fill(number, QString::fromLatin1(newName)));
        dialog_.bModLista()->trigger();
    }

    // Built when the fixture is made, over the fixture's data_, and kept open for the whole test.
    TdlgDati dialog_{data_};
};

// Equal candidate numbers stand in the order of their keys: in the grid right after an edit,
// and as the database returns them when the dialog opens again.
TEST_F(CandidatesTyped, EqualNumbersStandInOneOrderAfterAnEditAndAfterAReading) {
    NewList(1, "Prima");
    NewCandidate(2, "Bruno");
    NewCandidate(1, "Anna");
    NewCandidate(3, "Carla");
    // After these two edits all three candidates have number 2, so only their keys can order them:
    // Bruno, Anna, Carla, in the order they were added.
    Renumber("Carla", 2);
    Renumber("Anna", 2);
    const std::vector<std::string> keyOrder{"2 Bruno", "2 Anna", "2 Carla"};
    EXPECT_EQ(GridRows(*dialog_.grid3()), keyOrder);
    // A second dialog reads the rows from the database and must agree with the grid of the first.
    TdlgDati again(data_);
    EXPECT_EQ(GridRows(*again.grid3()), keyOrder);
}

// Candidate numbers typed out of order, repeated, beyond the list's size or changed afterwards:
// the print is refused naming the list and the candidate where the order breaks, and the earlier
// document stays as it was; once corrected in the dialog, the labels follow the numbers.
TEST_F(CandidatesTyped, CandidatesOutOfSequenceAreRefusedNamingListAndNumber) {
    Template("COM_2016_1", LabelTemplateFields(1, 4));
    // Each case names a list, enters its candidates, gives the expected refusal and repairs the
    // numbering so the next case starts clean.
    struct Case {
        const char* list;
        std::function<void()> type;
        const char* refusal;  // UTF-8
        std::function<void()> correct;
    };
    const std::vector<Case> cases{
        {"Prima",
         [&] {
             NewCandidate(2, "Bruno");
             NewCandidate(1, "Anna");
             NewCandidate(3, "Carla");
             NewCandidate(3, "Dario");
         },
         "Numerazione candidati non regolare nella lista n. 1 \"Prima\": il candidato \"Dario\" ha il "
         "numero 3 dove è atteso il numero 4. Nessuna etichetta è stata stampata.",
         [&] { Renumber("Dario", 4); }},
        {"Seconda",
         [&] {
             NewCandidate(1, "Elsa");
             NewCandidate(2, "Franco");
             NewCandidate(30, "Gino");
         },
         "Numerazione candidati non regolare nella lista n. 2 \"Seconda\": il candidato \"Gino\" ha il "
         "numero 30 dove è atteso il numero 3. Nessuna etichetta è stata stampata.",
         [&] { Renumber("Gino", 3); }},
        {"Terza",
         [&] {
             NewCandidate(1, "Ivo");
             NewCandidate(2, "Luca");
             NewCandidate(3, "Mara");
             Renumber("Luca", 3);
         },
         "Numerazione candidati non regolare nella lista n. 3 \"Terza\": il candidato \"Luca\" ha il "
         "numero 3 dove è atteso il numero 2. Nessuna etichetta è stata stampata.",
         [&] { Renumber("Mara", 2); }},
        {"Quarta", [&] { NewCandidate(2, "Nina"); },
         "Numerazione candidati non regolare nella lista n. 4 \"Quarta\": il candidato \"Nina\" ha il "
         "numero 2 dove è atteso il numero 1. Nessuna etichetta è stata stampata.",
         [&] { Renumber("Nina", 1); }},
    };
    // Lists are added as 1..4, one per case, so list numbering stays regular and only candidate
    // numbering can break.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        NewList(++number, c.list);
        SelectList(c.list);
        c.type();
        // A known earlier document is written first, so the check after the refused print can show
        // it was kept.
        folder_.WriteFile("file_completo.pdf", "an earlier run's labels");
        prompter_.Clear();
        PrintFrom(dialog_, false, std::nullopt);
        EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
        EXPECT_EQ(enginesMade_, 0);
        EXPECT_EQ(Completo(), "an earlier run's labels");
        // Selected again so the correction's Renumber finds the candidate in that list's grid.
        SelectList(c.list);
        c.correct();
    }
    prompter_.Clear();
    PrintFrom(dialog_, false);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kQuestion});
    EXPECT_EQ(Output("tmp1.pdf"), Page("COM_2016_1.pdf", {"NUM1=1", "NOME1=Prima", "C1.1=Anna", "C1.2=Bruno",
                                                          "C1.3=Carla", "C1.4=Dario", "form fields 1"}));
    // The corrected Terza has Ivo 1, Mara 2 and Luca 3, so the labels follow the numbers, not the
    // order of entry.
    EXPECT_EQ(Output("tmp3.pdf"), Page("COM_2016_1.pdf", {"NUM1=3", "NOME1=Terza", "C1.1=Ivo", "C1.2=Mara",
                                                          "C1.3=Luca", "form fields 1"}));
    // Only label pages are merged, in list order, since no summary or regional template exists in
    // this test.
    EXPECT_EQ(Completo(), Output("tmp1.pdf") + Output("tmp2.pdf") + Output("tmp3.pdf") + Output("tmp4.pdf"));
}

// List numbers typed out of order, not starting from 1, changed by an edit or typed again where
// another list has them: the print is refused naming the list where the order breaks, with the
// number it has and the one expected, and the earlier document stays as it was; once corrected in
// the dialog, the labels follow the numbers.
TEST_F(CandidatesTyped, ListsOutOfSequenceAreRefusedNamingListAndNumber) {
    Template("COM_2016_1", LabelTemplateFields(1, 1));
    struct Case {
        const char* what;
        std::function<void()> type;
        const char* refusal;  // UTF-8
        std::function<void()> correct;
    };
    const std::vector<Case> cases{
        {"numbered 1, 2, 4",
         [&] {
             // After this case's correction "Quarta" is renamed Terza with number 3, and the later
             // cases refer to it by that name.
             NewList(4, "Quarta");
             NewList(1, "Prima");
             NewList(2, "Seconda");
         },
         "Numerazione liste non regolare: la lista \"Quarta\" ha il numero 4 dove è atteso il numero 3. "
         "Nessuna etichetta è stata stampata.",
         [&] { EditList("Quarta", 3, "Terza"); }},
        {"renumbered by an edit", [&] { EditList("Seconda", 5, "Seconda"); },
         "Numerazione liste non regolare: la lista \"Terza\" ha il numero 3 dove è atteso il numero 2. "
         "Nessuna etichetta è stata stampata.",
         [&] { EditList("Seconda", 2, "Seconda"); }},
        {"numbered from 2", [&] { EditList("Prima", 4, "Prima"); },
         "Numerazione liste non regolare: la lista \"Seconda\" ha il numero 2 dove è atteso il numero 1. "
         "Nessuna etichetta è stata stampata.",
         [&] { EditList("Prima", 1, "Prima"); }},
        // Two lists never share a number: the second is refused and typed again.
        {"number of another list",
         [&] {
             // Queued before NewList queues its own values: the dialog first receives number 2,
             // which Seconda already has, refuses it, and takes 6 on the second entry.
             runner_.Then(Fill(2, QStringLiteral("Quarta")));
             NewList(6, "Quarta");
         },
         "Numerazione liste non regolare: la lista \"Quarta\" ha il numero 6 dove è atteso il numero 4. "
         "Nessuna etichetta è stata stampata.",
         [&] { EditList("Quarta", 4, "Quarta"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.type();
        folder_.WriteFile("file_completo.pdf", "an earlier run's labels");
        prompter_.Clear();
        PrintFrom(dialog_, false, std::nullopt);
        EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
        EXPECT_EQ(enginesMade_, 0);
        EXPECT_EQ(Completo(), "an earlier run's labels");
        c.correct();
    }
    // After the four corrections the stored lists run 1..4 with the names shown.
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|Prima", "2|Seconda", "3|Terza", "4|Quarta"}));
    prompter_.Clear();
    PrintFrom(dialog_, false);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kQuestion});
    const char* names[] = {"Prima", "Seconda", "Terza", "Quarta"};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(Output("tmp" + std::to_string(n) + ".pdf"),
                  Page("COM_2016_1.pdf",
                       {"NUM1=" + std::to_string(n), std::string("NOME1=") + names[n - 1], "form fields 1"}));
    }
}

// When the lists cannot be read again at the print, because the connection to the database is
// gone, the clerk is told so and that no label was printed, and the print stops there: no engine
// is made, no page is written and the earlier document stays as it was.
TEST_F(CandidatesTyped, AFailedReadingAtThePrintStopsIt) {
    Template("COM_2016_1", LabelTemplateFields(1, 1));
    NewList(1, "Prima");
    NewCandidate(1, "Anna");
    folder_.WriteFile("file_completo.pdf", "an earlier run's labels");
    prompter_.Clear();
    // Another session ends this program's attachment.
    folder_.Sql("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection;");
    PrintFrom(dialog_, false, std::nullopt);
    // The database engine's own text follows as the detail.
    ASSERT_EQ(prompter_.Messages().size(), 1U) << ::testing::PrintToString(prompter_.Texts());
    const QString& notice = prompter_.Messages()[0].text;
    EXPECT_TRUE(
        notice.startsWith(QString::fromUtf8("Le liste non possono essere rilette dal database. Nessuna "
                                            "etichetta è stata stampata.\nDettaglio tecnico: ")))
        << notice.toStdString();
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(enginesMade_, 0);
    EXPECT_EQ(Completo(), "an earlier run's labels");
    std::vector<std::string> pages;
    // Only the test folder's top level is listed, where pages would be written; templates under
    // modelli/ are not reached.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Dir())) {
        if (entry.path().extension() == ".pdf" && entry.path().filename() != "file_completo.pdf") {
            pages.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(pages, std::vector<std::string>{});
}

// Two desks on one database: the other desk is a program instance in a process of its own.
class TwoDesks : public CandidatesTyped {
  protected:
    explicit TwoDesks(int context = 0, const std::string& type = "COM") : CandidatesTyped(context, type) {}
    // The other desk renames a list ("2") or a candidate of it ("2.1") in its lists dialog.
    void OtherDeskRenames(const std::string& place, const std::string& name) {
        // Runs the program as a separate process on the same folder. "RENAMED" is read once it has
        // stored the rename; it must exit with 0, and "CLOSED" is its last line.
        platform::db::testing::LockPeer desk(INSTANCE_PEER, folder_.Dir().string(), "rename",
                                             place + "=" + name);
        ASSERT_EQ(desk.ReadLine(), "RENAMED");
        EXPECT_EQ(desk.Wait(), 0);
        EXPECT_EQ(desk.ReadLine(), "CLOSED");
    }
    // The other desk renames the regional list of that number in its regional-lists dialog.
    void OtherDeskRenamesRegionalList(int number, const std::string& name) {
        platform::db::testing::LockPeer desk(INSTANCE_PEER, folder_.Dir().string(), "rename-regional",
                                             std::to_string(number) + "=" + name);
        ASSERT_EQ(desk.ReadLine(), "RENAMED");
        EXPECT_EQ(desk.Wait(), 0);
        EXPECT_EQ(desk.ReadLine(), "CLOSED");
    }
    // The print menu's "Liste " entry: the list report.
    void PrintLists() {
        // Finds the entry by its exact text, trailing space included; the test fails at once if
        // there is none.
        for (QAction* a : dialog_.mnuStampa()->actions()) {
            if (a->text() == QStringLiteral("Liste ")) {
                a->trigger();
                return;
            }
        }
        FAIL() << "no \"Liste \" entry in the print menu";
    }
};

// What the other desk committed is what this desk's lists dialog shows when it opens again, what
// its label print prints and what its list report lists, with no reading in between.
TEST_F(TwoDesks, WhatTheOtherDeskStoredReachesTheDialogThePrintAndTheReport) {
    Template("COM_2016_1", LabelTemplateFields(1, 2));
    // The list report needs its report.rtf template in the test folder.
    std::filesystem::copy_file(testsupport::RepositoryPath("app/program/report.rtf"),
                               folder_.Dir() / "report.rtf");
    // Openings through data_ go to the scripted shell.
    data_.SetShellOpener(&shell_);
    NewList(1, "Aurora");
    NewCandidate(1, "Anna");
    NewCandidate(2, "Bruno");
    NewList(2, "Boreale");
    NewCandidate(1, "Carla");
    SelectList("Aurora");

    // Both renames are stored by the other process while this desk's dialog stays open.
    OtherDeskRenames("1", "Aurora Nuova");
    OtherDeskRenames("1.2", "Bruna");
    {
        // Scoped so the second dialog is destroyed before the print from the first.
        TdlgDati again(data_);
        EXPECT_EQ(GridRows(*again.grid2()), (std::vector<std::string>{"1 Aurora Nuova", "2 Boreale"}));
        EXPECT_EQ(GridRows(*again.grid3()), (std::vector<std::string>{"1 Anna", "2 Bruna"}));
    }

    OtherDeskRenames("2", "Boreale Nuova");
    OtherDeskRenames("1.1", "Annalisa");
    // Printed from the dialog opened before these renames, with no Reload, yet the pages carry the
    // new names.
    PrintFrom(dialog_, false);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kQuestion});
    EXPECT_EQ(Output("tmp1.pdf"), Page("COM_2016_1.pdf", {"NUM1=1", "NOME1=Aurora Nuova", "C1.1=Annalisa",
                                                          "C1.2=Bruna", "form fields 1"}));
    EXPECT_EQ(Output("tmp2.pdf"),
              Page("COM_2016_1.pdf", {"NUM1=2", "NOME1=Boreale Nuova", "C1.1=Carla", "form fields 1"}));

    SelectList("Aurora Nuova");
    OtherDeskRenames("1", "Aurora Ultima");
    OtherDeskRenames("1.2", "Bice");
    // The report must show the latest names and none of those the other desk replaced.
    PrintLists();
    const std::string report = Output("liste_candidati.rtf");
    for (const char* name : {"Aurora Ultima", "Annalisa", "Bice", "Boreale Nuova", "Carla"}) {
        EXPECT_NE(report.find(name), std::string::npos) << name;
    }
    for (const char* name : {"Aurora Nuova", "Bruna"}) {
        EXPECT_EQ(report.find(name), std::string::npos) << name;
    }
}

class TwoDesksRegional : public TwoDesks {
  protected:
    // The regional type with its only context, whose templates the test names REG_2016.
    TwoDesksRegional() : TwoDesks(0, "REG") {}

    // "Liste Regionali" in the lists dialog, with a script for its regional-lists dialog.
    void InRegionalLists(TdlgDati& dialog, const std::function<void(TdlgListaReg&)>& script) {
        // The script is captured by copy, so the queued step keeps its own function to call when
        // the dialog opens.
        runner_.Then([script](QDialog& d) { script(dynamic_cast<TdlgListaReg&>(d)); });
        dialog.bListeReg()->trigger();
    }
};

// The regional lists the other desk renamed are what this desk's regional-lists dialog shows
// when the lists dialog opens again, and what the regional-lists page of its print shows.
TEST_F(TwoDesksRegional, WhatTheOtherDeskStoredReachesTheRegionalListsAndTheirPage) {
    Template("REG_2016", LabelTemplateFields(1, 1));
    Template("REG_2016_LR", {"R1.1", "R1.2"});
    NewList(1, "Aurora");
    InRegionalLists(dialog_, [&](TdlgListaReg& regional) {
        for (const auto& [number, name] : {std::pair{2, "Regionale B"}, std::pair{1, "Regionale A"}}) {
            runner_.Then(Fill(number, QString::fromLatin1(name)));
            regional.bNuova()->trigger();
        }
    });

    // The other desk renames regional list 2 while this desk's lists dialog stays open.
    OtherDeskRenamesRegionalList(2, "Regionale Bis");
    {
        TdlgDati again(data_);
        InRegionalLists(again, [](TdlgListaReg& regional) {
            EXPECT_EQ(GridRows(*regional.grid()),
                      (std::vector<std::string>{"1 Regionale A", "2 Regionale Bis"}));
        });
    }

    OtherDeskRenamesRegionalList(1, "Regionale Alfa");
    PrintFrom(dialog_, false);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kQuestion});
    EXPECT_EQ(
        Output("tmpListaReg.pdf"),
        Page("REG_2016_LR.pdf", {"form R1.1=Regionale Alfa", "form R1.2=Regionale Bis", "form fields 2"}));
    // The merged document holds the regional page, then the label page; no summary template exists
    // here.
    EXPECT_EQ(Completo(), Output("tmpListaReg.pdf") + Output("tmp1.pdf"));
}

TEST_F(LabelPrintTwoPerPage, TwoListsPerPageWithTheMayorsOnTheSummaryAndAHalfLastPage) {
    Template("COM_2016_2", LabelTemplateFields(2, 2));
    Template("COM_2016_2_LIS", Summary(3));
    // At two per page each list's mayor fills its S field of the summary.
    AddList(1, "Prima", {"Anna", "Bea"}, "Mario Rossi");
    AddList(2, "Seconda", {"Carlo"}, "Luisa Bianchi");
    AddList(3, "Terza", {"Dario"}, "Ugo Neri");
    Print(false);
    EXPECT_EQ(Output("tmpListe.pdf"),
              Page("COM_2016_2_LIS.pdf",
                   {"form L1.1=Prima", "form L1.2=Seconda", "form L1.3=Terza", "form S1.1=Mario Rossi",
                    "form S1.2=Luisa Bianchi", "form S1.3=Ugo Neri", "form fields 6"}));
    // Lists 1 and 2 share the first page as its NUM1/NOME1 and NUM2/NOME2 halves.
    EXPECT_EQ(Output("tmp1.pdf"),
              Page("COM_2016_2.pdf", {"NUM1=1", "NOME1=Prima", "C1.1=Anna", "C1.2=Bea", "NUM2=2",
                                      "NOME2=Seconda", "C2.1=Carlo", "form fields 2"}));
    // The third list fills only the first half of the last page, and no third page is made.
    EXPECT_EQ(Output("tmp2.pdf"),
              Page("COM_2016_2.pdf", {"NUM1=3", "NOME1=Terza", "C1.1=Dario", "form fields 2"}));
    EXPECT_FALSE(Exists("tmp3.pdf"));
    EXPECT_EQ(Completo(), Output("tmpListe.pdf") + Output("tmp1.pdf") + Output("tmp2.pdf"));

    // A test print of two per page prints the first page with both its lists.
    Print(true);
    // Here the test print has two pages, the summary and the first label page, so they are merged
    // instead of copied.
    EXPECT_EQ(log_.back(), "merge file_completo.pdf");
    EXPECT_EQ(Completo(), Output("tmpListe.pdf") + Output("tmp1.pdf"));
}

// What a run that fails leaves: a message naming the step and the file, no question, and no
// merged document once a page was written (not even one an earlier run left). A print refused
// by a check before that leaves the earlier document as it was.
TEST_F(LabelPrintTwoPerPage, AFailedStepIsSaidAndARefusalKeepsTheEarlierDocument) {
    Template("COM_2016_2", LabelTemplateFields(2, 2));
    Template("COM_2016_2_LIS", Summary(3));
    AddList(1, "Prima", {"Anna"});
    AddList(2, "Seconda", {"Bruno", "Carla"});
    AddList(3, "Terza", {"Dario"});
    AddRegionalList(1, "Regionale A");
    AddRegionalList(2, "Regionale B");
    AddRegionalList(3, "Regionale C");
    // The folder path with a trailing slash, as it starts each file named in the messages.
    const std::string dir = folder_.Dir().string() + "/";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
        std::vector<std::string> writes;
        bool refused;  // by a check before anything is written: the earlier document stays
    };
    const std::vector<Case> cases{
        {"page write",
         [&] { script_.failWrite = {"tmp2.pdf"}; },
         QString::fromUtf8(
             "Il file %1tmp2.pdf non può essere scritto. Si è verificato un errore. Il file non è "
             "stato creato.")
             .arg(QString::fromStdString(dir)),
         {"write tmpListe.pdf", "write tmp1.pdf", "write tmp2.pdf"},
         false},
        {"summary write",
         [&] { script_.failWrite = {"tmpListe.pdf"}; },
         QString::fromUtf8(
             "Il file %1tmpListe.pdf non può essere scritto. Si è verificato un errore. Il file non "
             "è stato creato.")
             .arg(QString::fromStdString(dir)),
         {"write tmpListe.pdf"},
         false},
        {"merge",
         [&] { script_.failMerge = true; },
         QString::fromUtf8(
             "Le pagine non possono essere unite nel file %1file_completo.pdf (errore 410). Si è "
             "verificato un errore. Il file non è stato creato.")
             .arg(QString::fromStdString(dir)),
         {"write tmpListe.pdf", "write tmp1.pdf", "write tmp2.pdf"},
         false},
        {"template that does not open",
         [&] { script_.failOpen = {"COM_2016_2.pdf"}; },
         QString::fromUtf8(
             "Il modello delle etichette %1modelli/COM_2016_2.pdf non può essere aperto. Nessuna "
             "etichetta è stata stampata.")
             .arg(QString::fromStdString(dir)),
         {},
         true},
        {"too many candidates",
         [&] { Template("COM_2016_2", LabelTemplateFields(2, 1)); },
         QString::fromUtf8(
             "La lista n. 2 \"Seconda\" ha 2 candidati, ma il modello %1modelli/COM_2016_2.pdf ne "
             "contiene al massimo 1. Nessuna etichetta è stata stampata.")
             .arg(QString::fromStdString(dir)),
         {},
         true},
        {"more lists than the summary holds",
         [&] { Template("COM_2016_2_LIS", Summary(2)); },
         QString::fromUtf8(
             "La lista n. 3 \"Terza\" non trova posto nel riepilogo: il modello %1modelli/COM_2016_2_LIS.pdf "
             "contiene al massimo 2 liste. Nessuna etichetta è stata stampata.")
             .arg(QString::fromStdString(dir)),
         {},
         true},
        {"more regional lists than their page holds",
         [&] {
             // Only R1.1 and R1.2 count as places for regional lists; R1.02, R2.3 and R1.x add
             // none, so three regional lists do not fit in 2.
             Template("COM_2016_2_LR", {"R1.1", "R1.2", "R1.02", "R2.3", "R1.x"});
         },
         QString::fromUtf8(
             "La lista regionale n. 3 \"Regionale C\" non trova posto: il modello "
             "%1modelli/COM_2016_2_LR.pdf contiene al massimo 2 liste regionali. Nessuna etichetta è stata "
             "stampata.")
             .arg(QString::fromStdString(dir)),
         {},
         true},
        {"old document that cannot be replaced",
         [&] {
             // A directory with a child stands where the merged document goes, so the old document
             // cannot be replaced. The run stops with no page written, yet no regular file remains
             // there.
             std::filesystem::remove(folder_.Dir() / "file_completo.pdf");
             std::filesystem::create_directories(folder_.Dir() / "file_completo.pdf" / "held");
         },
         QString::fromUtf8(
             "Il file %1file_completo.pdf non può essere sostituito: chiuderlo se è aperto in un "
             "altro programma e riprovare. Nessuna etichetta è stata stampata.")
             .arg(QString::fromStdString(dir)),
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // script_ and both templates are reset each case, so one case's arrangement never reaches
        // the next.
        script_ = ScriptedLabelEngine{};
        Template("COM_2016_2", LabelTemplateFields(2, 2));
        Template("COM_2016_2_LIS", Summary(3));
        // The regional template exists only in the case that writes it; otherwise regional lists
        // are left out of the run.
        std::filesystem::remove(folder_.Dir() / "modelli" / "COM_2016_2_LR.pdf");
        folder_.WriteFile("file_completo.pdf", "an earlier run's labels");
        c.arrange();
        prompter_.Clear();
        Print(false, std::nullopt);
        EXPECT_EQ(prompter_.Texts(), std::vector<QString>{c.message});
        std::vector<std::string> writes;
        for (const std::string& line : log_) {
            // A prefix test: rfind from position 0 can only match at the start.
            if (line.rfind("write ", 0) == 0) {
                writes.push_back(line);
            }
        }
        EXPECT_EQ(writes, c.writes);
        // A refusal keeps the earlier document. A run that failed after writing removes it, and
        // for the held case the directory is still no regular file.
        if (c.refused) {
            EXPECT_EQ(Completo(), "an earlier run's labels");
        } else {
            EXPECT_FALSE(std::filesystem::is_regular_file(folder_.Dir() / "file_completo.pdf"));
        }
        EXPECT_TRUE(shell_.Requests().empty());
        // remove_all clears either the file or the held directory before the next case.
        std::filesystem::remove_all(folder_.Dir() / "file_completo.pdf");
    }
}

TEST_F(LabelPrint, LettersTheFontsCannotDrawAreNamedAfterThePrintWhichIsKept) {
    Template("COM_2016_1", LabelTemplateFields(1, 2));
    Template("COM_2016_1_LIS", Summary(2));
    AddList(1, "Prima", {"Anna"});
    // The literal is split after \x8A because a hex escape also takes the hex digits after it, and
    // "a" is one.
    AddList(2, "No\xEBl",
            {"Zo\xEB \x8A"
             "ala",
             "Bruno"});
    // The scripted engine reports these letters as ones the template fonts cannot draw.
    script_.undrawable = u"\u00EB\u0160";
    Print(false);
    // The letters stay in the printed value; they are only reported.
    EXPECT_NE(Completo().find("C1.1=Zo\u00EB \u0160ala"), std::string::npos);
    ASSERT_EQ(prompter_.Messages().size(), 2U);
    // Each field holding an undrawable letter is named once per place it is drawn: the summary,
    // list 2's name on its label page, and the candidate with both letters.
    EXPECT_EQ(prompter_.Messages()[0].text,
              QString::fromUtf8("Alcune lettere non sono stampabili con i caratteri del modello e sono state "
                                "sostituite: \u00EB (No\u00EBl, riepilogo liste); \u00EB (No\u00EBl, lista 2)"
                                "; \u00EB\u0160 (Zo\u00EB \u0160ala, lista 2)."));
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(prompter_.Messages()[1].text, kQuestion);
    EXPECT_EQ(shell_.Requests().size(), 1U);
}

// A field the engine could not flatten stays a live field on its label page: the print is kept
// and the field is named with its list; the nodes that only group fields are not named.
TEST_F(LabelPrintTwoPerPage, FieldsThatStayFormFieldsAreNamedAfterThePrint) {
    Template("COM_2016_2", LabelTemplateFields(2, 2));
    AddList(1, "Prima", {"Anna", "Bea"});
    AddList(2, "Seconda", {"Carlo"});
    AddList(3, "Terza", {"Dario"});
    // The scripted engine leaves these two fields unflattened on each label page where they occur.
    script_.failFlatten = {"C1.2", "NOME2"};
    Print(false);
    // Unflattened fields stay "form" lines holding their values, after the flattened ones.
    EXPECT_EQ(Output("tmp1.pdf"),
              Page("COM_2016_2.pdf", {"NUM1=1", "NOME1=Prima", "C1.1=Anna", "NUM2=2", "C2.1=Carlo",
                                      "form C1.2=Bea", "form NOME2=Seconda", "form fields 4"}));
    // tmp1 names each field with its value and list. tmp2 holds only list 3, so the same field
    // names there are empty and are given with the list alone.
    EXPECT_EQ(
        prompter_.Texts(),
        (std::vector<QString>{
            QString::fromUtf8("Alcuni campi non hanno potuto essere fissati nella pagina e restano campi "
                              "modificabili: C1.2 (Bea, lista 1); NOME2 (Seconda, lista 2); C1.2 (lista 3); "
                              "NOME2 (lista 3)."),
            kQuestion}));
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(shell_.Requests().size(), 1U);
}

// All three are scripted to happen, but only the merge failure is reported: the letters and fields
// found before it are not.
TEST_F(LabelPrint, LettersAndFieldsAreNotNamedWhenThePrintFailed) {
    Template("COM_2016_1", LabelTemplateFields(1, 1));
    AddList(1, "No\xEBl", {"Anna"});
    AddList(2, "Seconda", {"Bruno"});
    script_.undrawable = u"\u00EB";
    script_.failFlatten = {"NOME1"};
    script_.failMerge = true;
    Print(false, std::nullopt);
    ASSERT_EQ(prompter_.Messages().size(), 1U);
    EXPECT_TRUE(
        prompter_.Messages()[0].text.startsWith(QStringLiteral("Le pagine non possono essere unite")));
}

// The program's engine on a shipped template: the letters the template's standard fonts cannot
// draw are reported per field while the value itself is kept.
TEST(FennicLabelEngine, ReportsTheLettersTheTemplateFontsCannotDraw) {
    // The program's own engine, not the scripted one, on a template shipped in the repository.
    const auto engine = MakeFennicLabelEngine();
    const std::u16string path = testsupport::RepositoryPath("app/modelli/COM_2016_1.pdf").u16string();
    // OpenDocumentFile returns 1 on success, and opening reports no undrawable letters yet.
    ASSERT_EQ(engine->OpenDocumentFile(path, u""), 1);
    EXPECT_TRUE(engine->UnencodableLetters().empty());
    ASSERT_EQ(engine->SetFieldValueByName(u"C1.1", u"\u0141ukasz \u017B\u00F3\u0142\u0107"), 1);
    ASSERT_EQ(engine->SetFieldValueByName(u"C1.2", u"Niccol\u00F2 Ros\u00EC"), 1);
    // Counting down from the last field keeps each index below the ones already flattened, in case
    // flattening removes a field from the count.
    for (int i = engine->CountFormFields(); i >= 1; --i) {
        engine->FlattenFieldToPage(i);
    }
    // Only C1.1 is reported, with just its undrawable letters in order; C1.2's letters are
    // drawable by the template fonts.
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"C1.1", u"\u0141\u017B\u0142\u0107"}};
    EXPECT_EQ(engine->UnencodableLetters(), expected);
}

TEST_F(LabelPrint, ShellThatCannotOpenTheDocumentIsSaid) {
    Template("COM_2016_1", LabelTemplateFields(1, 1));
    AddList(1, "Prima", {"Anna"});
    // A shell opener built with false cannot open the document, so a note follows the question.
    platform::ui::ScriptedShellOpener failing(false);
    prompter_.Answer(true);
    Reload();
    // The seams are installed by hand here, with a plain scripted engine, instead of through
    // PrintFrom.
    ScopedLabelPrintOverride seams(
        LabelPrintSeams{&failing, [] { return std::unique_ptr<LabelEngine>(new ScriptedLabelEngine()); }});
    TdlgDati dialog(data_);
    dialog.Etichette1()->trigger();
    // After the Yes answer, the note gives the merged document's full path so it can be copied and
    // opened by hand.
    EXPECT_EQ(prompter_.Texts(),
              (std::vector<QString>{
                  kQuestion,
                  QString::fromUtf8("Non è stato possibile aprire il documento delle etichette: sul computer "
                                    "manca un programma che apra i file PDF.\nIl file si trova in:\n%1\nIl "
                                    "percorso si può selezionare e copiare da questo messaggio.")
                      .arg(QString::fromStdString((folder_.Dir() / "file_completo.pdf").string()))}));
}

}  // namespace
}  // namespace app
