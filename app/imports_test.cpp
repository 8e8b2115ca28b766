// The imports of the lists dialog on a real database: workbooks written by LibreOffice, XML
// documents from files and from a scripted content server, and the area choice.

#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/data_controls.h"
#include "app/ddati.h"
#include "app/dsceltaarea.h"
#include "app/lists_fixture.h"
#include "platform/net/http_fetcher.h"
#include "platform/ui/file_picker.h"
#include "platform/ui/shell_opener.h"
#include "testsupport/compound_file.h"
#include "testsupport/local_http_server.h"
#include "testsupport/peer_tool.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/test_data.h"

namespace app {
namespace {

using testing::ElectionFixture;

// The expected prompter texts. kReplace is the replacement question, kNotServed repeats the
// import's not-yet-served notice, and kXmlDone ends a successful XML import.
const QString kDone = QStringLiteral("Importazione terminata");
const QString kReplace = QString::fromUtf8(
    "Attenzione. Questa procedura eliminerà tutti i dati inseriti sostituendoli con quelli presenti nel file "
    "o "
    "sul server. Si vuole continuare ?");
const QString kNotServed = QString::fromUtf8(
    "Servizio non ancora disponibile. Si prega di verificarne la disponibilità nei prossimi giorni.");
const QString kXmlDone = QStringLiteral("Operazione di importazione completata con successo.");

// One cell of a worksheet source: text, a number, a formula (OpenFormula, "[.A3]+1"), empty, or
// a text cell holding no text (as pasting the values of formulas giving "" leaves).
struct C {
    // A cell defaults to Empty; value holds the text, the number as written, or the formula
    // without its "of:=" prefix.
    enum Kind { Empty, Text, Number, Formula, EmptyText } kind = Empty;
    std::string value;
    static C T(std::string s) { return {Text, std::move(s)}; }
    // No value: Fods writes a string-typed cell with an empty paragraph, unlike Empty, which
    // writes a bare cell.
    static C E() { return {EmptyText, {}}; }
    static C N(std::string s) { return {Number, std::move(s)}; }
    static C F(std::string s) { return {Formula, std::move(s)}; }
};
using Row = std::vector<C>;
struct Sheet {
    std::string name;
    std::vector<Row> rows;
};
using Book = std::pair<std::string, std::vector<Sheet>>;

// Changes to type `to` every record of type `from` in a workbook stream that `where` accepts by its
// worksheet (1-based, in the stream's order) and its cell (0-based row and column); how many changed.
int RetypeRecords(std::string& stream, unsigned from, unsigned to,
                  const std::function<bool(int sheet, unsigned row, unsigned column)>& where) {
    // Reads a little-endian 16-bit value at `at`. The loop condition and the length check below
    // keep every read inside the stream.
    const auto u16 = [&stream](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(stream[at]) |
                                     (static_cast<unsigned char>(stream[at + 1]) << 8));
    };
    // A BOF record (0x0809) starts each substream. Counting from -1 makes the globals sheet 0, so
    // the first worksheet is 1, the second 2, and so on.
    int sheet = -1;  // the globals' BOF opens sheet 0
    int changed = 0;
    // Each record is a 16-bit type, a 16-bit body length and then the body, so the next record
    // starts 4 plus that length further on. The walk stops once fewer than 4 bytes remain.
    for (std::size_t at = 0; at + 4 <= stream.size(); at += 4 + u16(at + 2)) {
        if (u16(at) == 0x0809) {
            ++sheet;
        } else if (u16(at) == from && u16(at + 2) >= 4 && where(sheet, u16(at + 4), u16(at + 6))) {
            // Only the type is rewritten, low byte first. The length and the body stay as they
            // were, so the walk over the later records is unchanged.
            stream[at] = static_cast<char>(to & 0xFF);
            stream[at + 1] = static_cast<char>(to >> 8);
            ++changed;
        }
    }
    // Callers compare the count with what they expect, so an edit that found fewer records than
    // planned fails its test instead of proving nothing.
    return changed;
}

// Escapes &, < and ", which is enough for element text and for the double-quoted attributes Fods
// writes: sheet names, texts and formulas, whose strings carry quotes.
std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        out += ch == '&'   ? std::string("&amp;")
               : ch == '<' ? std::string("&lt;")
               : ch == '"' ? "&quot;"
                           : std::string(1, ch);
    }
    return out;
}

// A flat OpenDocument spreadsheet (UTF-8) for LibreOffice to convert.
std::string Fods(const std::vector<Sheet>& sheets) {
    // A single flat document with the office, table, text and formula namespaces the cells use;
    // Fods appends the sheets to it and closes it.
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
        "office:mimetype=\"application/"
        "vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet>";
    for (const Sheet& s : sheets) {
        x += "<table:table table:name=\"" + Escape(s.name) + "\">";
        for (const auto& row : s.rows) {
            x += "<table:table-row>";
            for (const C& c : row) {
                if (c.kind == C::Empty) {
                    x += "<table:table-cell/>";
                } else if (c.kind == C::EmptyText) {
                    x +=
                        "<table:table-cell office:value-type=\"string\"><text:p></text:p></table:table-cell>";
                } else if (c.kind == C::Formula) {
                    // A formula cell carries only its formula, with the "of:=" prefix and no
                    // stored result.
                    x += "<table:table-cell table:formula=\"of:=" + Escape(c.value) + "\"/>";
                } else if (c.kind == C::Number) {
                    // A number is written both as office:value and as the shown paragraph. It is
                    // not escaped, since callers pass only digits and a point.
                    x += "<table:table-cell office:value-type=\"float\" office:value=\"" + c.value +
                         "\"><text:p>" + c.value + "</text:p></table:table-cell>";
                } else {
                    x += "<table:table-cell office:value-type=\"string\"><text:p>" + Escape(c.value) +
                         "</text:p></table:table-cell>";
                }
            }
            x += "</table:table-row>";
        }
        // A sheet with no rows still gets one row holding one empty cell, so it stays a worksheet
        // with nothing in it.
        if (s.rows.empty()) {
            x += "<table:table-row><table:table-cell/></table:table-row>";
        }
        x += "</table:table>";
    }
    return x + "</office:spreadsheet></office:body></office:document>\n";
}

class Imports : public ElectionFixture {
  protected:
    Imports() {
        // Two contexts for the server tests. The server import names its file after SIGLA, so the
        // EUR election asks for EUR_2016.xml.
        folder_.Sql(
            "insert into CONTESTO (CONTESTO_ID, ANNO, TIPO, SIGLA, NOME, MAXVOCI, NUMCOL) "
            "values (3, 2016, 'EUR', 'EUR_2016', 'Elezioni Europee 2016', 10, 1);");
        folder_.Sql(
            "insert into CONTESTO (CONTESTO_ID, ANNO, TIPO, SIGLA, NOME, MAXVOCI, NUMCOL) "
            "values (4, 2016, 'REG', 'REG_2016', 'Elezioni Regionali 2016', 10, 1);");
    }
    TdlgDati& dialog() {
        // Built on first use, after the test has set up its election, with the scripted picker,
        // shell opener and HTTP fetcher as seams; tests may swap the seams later.
        if (!dialog_) {
            dialog_ = std::make_unique<TdlgDati>(data_);
            dialog_->SetImportSeams(&picker_, &shell_, &http_);
        }
        return *dialog_;
    }
    // Writes the workbooks' sources and has LibreOffice convert them all to .xls (or `format`) in
    // one run.
    void MakeWorkbooks(const std::vector<Book>& books, const std::string& format = "xls") {
        // Each book is written as name.fods and its quoted name collected, so a single soffice run
        // converts every book into the temporary folder.
        std::string names;
        for (const auto& [name, sheets] : books) {
            std::ofstream(temp_.path() / (name + ".fods"), std::ios::binary) << Fods(sheets);
            names += " " + testsupport::ShellQuote(name + ".fods");
        }
        const auto r = testsupport::RunCommand(
            "cd " + testsupport::ShellQuote(temp_.path().string()) + " && timeout 180 soffice " +
            testsupport::SofficeProfileOption(temp_.path()) + " --headless --convert-to " + format + names);
        // A failed or timed-out conversion fails the test and shows soffice's error output.
        ASSERT_EQ(r.exitCode, 0) << r.errors;
    }
    // A copy `to` of the workbook `from`, its compound file edited in place by `edit`.
    void EditWorkbook(const std::string& from, const std::string& to,
                      const std::function<bool(testsupport::CompoundFile&)>& edit) {
        // The source workbook stays untouched; the edited copy is written under the new name, and
        // each step must succeed or the test stops.
        testsupport::CompoundFile file(testsupport::ReadFileBytes(temp_.path() / from));
        ASSERT_TRUE(file.ok()) << from;
        ASSERT_TRUE(edit(file)) << to;
        ASSERT_TRUE(testsupport::WriteFileBytes(temp_.path() / to, file.bytes()));
    }
    // A copy `to` of the workbook `from` whose workbook stream `change` edits in place.
    void EditWorkbookStream(const std::string& from, const std::string& to,
                            const std::function<bool(std::string&)>& change) {
        EditWorkbook(from, to, [&change](testsupport::CompoundFile& file) {
            // Takes the stream named "Workbook", lets `change` edit it and writes it back; a
            // missing stream or a refused change makes the edit fail.
            std::optional<std::string> stream = file.Stream("Workbook");
            return stream && change(*stream) && file.OverwriteStream("Workbook", *stream);
        });
    }
    std::string Path(const std::string& name) const { return (temp_.path() / name).string(); }
    // The refusal of the file at `path`: "il file "path" " followed by `why`.
    static QString Refused(const std::string& path, const char* why) {
        return QString::fromUtf8(
                   "Importazione annullata: il file \"%1\" %2\nLe liste non sono state modificate.")
            .arg(QString::fromStdString(path), QString::fromUtf8(why));
    }
    std::string WriteXml(const std::string& name, const std::string& text) const {
        // Written in binary mode so the XML bytes reach the file as given; returns the full path
        // for ImportXml.
        std::ofstream(temp_.path() / name, std::ios::binary) << text;
        return Path(name);
    }
    std::vector<std::string> Candidates() const {
        // One string per candidate, "list number|candidate number|name", ordered by list and then
        // by candidate.
        return Rows(
            "select L.NUMERO, C.NUMERO, C.NOME from CANDIDATI C join LISTE L on L.LISTE_ID = C.LISTE_ID "
            "order by L.NUMERO, C.NUMERO");
    }
    std::vector<std::string> ListsWithMayor() const {
        // coalesce turns a null mayor into "<null>", so a missing mayor can be told from an empty
        // one.
        return Rows("select NUMERO, NOME, coalesce(SINDACO, '<null>') from LISTE order by NUMERO");
    }
    std::vector<std::string> Regional() const {
        return Rows("select NUMERO, NOME from LISTAREG order by NUMERO");
    }
    // One list "VECCHIA" with one candidate, committed, to be replaced (or kept).
    void StoreOldList() {
        // The rows carry fixed ids 900, so tests that call this more than once delete CANDIDATI
        // and LISTE between calls.
        const std::string id = data_.ttElezione.FieldByName("ELEZIONE_ID").AsString();
        folder_.Sql("insert into LISTE (LISTE_ID, ELEZIONE_ID, NUMERO, NOME) values (900, " + id +
                    ", 1, 'VECCHIA');");
        folder_.Sql(
            "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (900, 900, 1, 'ROSSI');");
        // The datasets are reopened so that the dialog and the replacement question see the list
        // just inserted.
        data_.ttListe.Close();
        data_.ttListe.Open();
        data_.ttCandidati.Close();
        data_.ttCandidati.Open();
    }
    static Script ChooseArea(int row) {
        // Selects the given grid row, or keeps the dialog's preselected row when `row` is
        // negative, and then presses OK.
        return [row](QDialog& d) {
            auto& a = dynamic_cast<TdlgSceltaArea&>(d);
            if (row >= 0) {
                a.grid()->selectRow(row);
            }
            a.btnOk()->click();
        };
    }

    testsupport::ScopedTempDir temp_{"selvanto-imports"};
    platform::ui::ScriptedFilePicker picker_;
    platform::ui::ScriptedShellOpener shell_;
    platform::net::ScriptedHttpFetcher http_;
    std::unique_ptr<TdlgDati> dialog_;
};

// An unused worksheet at the end, as Excel's new workbooks have, is a list with no name and no
// candidates: only a workbook without any list is refused.
TEST_F(Imports, AWorkbookByLibreOfficeGivesOneListPerWorksheet) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    // Worksheets come in workbook order, not by name ("zz" before "aa"), and each one becomes the
    // list of that number. Row 1 holds the list name, row 2 the mayor and row 3 on the candidates.
    // The first name tests escaping and non-ASCII text.
    MakeWorkbooks(
        {Book{"liste",
              {Sheet{"Zo\xC3\xAB's \xE2\x82\xAC & (bis)",
                     {Row{C::T("PRIMA")}, Row{C::T("Niccol\xC3\xB2 Forl\xC3\xAC")},
                      Row{C::N("1"), C::T("ROSSI MARIO")}, Row{C::N("2"), C::T("BIANCHI \xC3\x80NGELA")}}},
               Sheet{"zz", {Row{C::T("SECONDA")}, Row{}, Row{C{}}}},
               Sheet{"aa",
                     {Row{C::T("TERZA")}, Row{C::T("SINDACO")}, Row{C::N("7"), C{}},
                      Row{C::T("8"), C::T("VERDI")}}},
               Sheet{"Foglio4", {}}}}});
    StoreOldList();
    prompter_.Answer(true);
    picker_.Choose(QString::fromStdString(Path("liste.xls")));
    // DaExcel1Click shows the format notice, then the replacement question. The numbered candidate
    // with an empty name is reported as a null candidate in list 3, yet still stored with an empty
    // name; "8" given as text still counts as a number.
    dialog().DaExcel1Click();
    EXPECT_EQ(prompter_.Texts(),
              (std::vector<QString>{
                  QString::fromUtf8("Prima di procedere con questa operazione, assicurarsi che il "
                                    "file excel di cui si dispone sia conforme alla specifica."),
                  kReplace, QStringLiteral("Errore: Candidato nullo nella lista 3"), kDone}));
    // Names are stored in Windows-1252, so the expected strings carry single bytes where the
    // sources had UTF-8 pairs. An empty row 2 leaves the mayor null, and the unused worksheet
    // becomes list 4 with no name.
    EXPECT_EQ(ListsWithMayor(), (std::vector<std::string>{"1|PRIMA|Niccol\xF2 Forl\xEC", "2|SECONDA|<null>",
                                                          "3|TERZA|SINDACO", "4||<null>"}));
    EXPECT_EQ(Candidates(),
              (std::vector<std::string>{"1|1|ROSSI MARIO", "1|2|BIANCHI \xC0NGELA", "3|7|", "3|8|VERDI"}));
    // The dialog's second grid shows all four lists after the import.
    EXPECT_EQ(dialog().grid2()->model()->rowCount(), 4);
}

// Numbers and names computed by formulas are read by their values: a column of "[.A3]+1", text
// and boolean results, and a formula giving an empty text that ends the worksheet as an empty
// cell does. So are they when the formula records carry the numbers of Excel 3.0 and 4.0, as some
// programs write them.
TEST_F(Imports, FormulaCellsOfAWorkbookAreReadByTheirValues) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    std::vector<Row> first = {Row{C::F("\"LISTA \" & \"CIVICA\"")}, Row{C::F("\"MARIO\" & \" ROSSI\"")},
                              Row{C::N("1"), C::T("CANDIDATO 1")}};
    // Worked values: A3 holds 1, so A4 = A3+1 = 2 and B4 = "CANDIDATO 2", up to A14 = 12. The
    // expected candidates are therefore 1 to 12.
    for (int row = 4; row <= 14; ++row) {
        first.push_back(Row{C::F("[.A" + std::to_string(row - 1) + "]+1"),
                            C::F("\"CANDIDATO \" & [.A" + std::to_string(row) + "]")});
    }
    // B15 is empty, so this formula gives "" in A15, which ends the worksheet: the row below with
    // 99 is never read.
    first.push_back(Row{C::F("IF([.B15]=\"\";\"\";[.A14]+1)"), C{}});
    first.push_back(Row{C::N("99"), C::T("DOPO LA FINE")});
    // On the second worksheet, "1" & "2" gives the text 12, which is read as candidate 12, and the
    // true result of 1=1 is read as candidate 1.
    MakeWorkbooks({Book{"formule",
                        {Sheet{"Uno", first}, Sheet{"Seconda \xC3\xA8 \xE2\x82\xAC",
                                                    {Row{C::T("SECONDA")}, Row{},
                                                     Row{C::F("\"1\" & \"2\""), C::F("\"Niccol\xC3\xB2\"")},
                                                     Row{C::F("1=1"), C::F("LOWER(\"VERDI\")")}}}}}});
    // Every formula record is retyped: 25 on the first worksheet and 4 on the second, hence "more
    // than 20".
    EditWorkbookStream("formule.xls", "formule4.xls", [](std::string& stream) {
        return RetypeRecords(stream, 0x0006, 0x0406, [](int, unsigned, unsigned) { return true; }) > 20;
    });
    // Mixed: the first worksheet's formulas get one old type, the second worksheet's four formulas
    // the other.
    EditWorkbookStream("formule.xls", "formule34.xls", [](std::string& stream) {
        return RetypeRecords(stream, 0x0006, 0x0206,
                             [](int sheet, unsigned, unsigned) { return sheet == 1; }) > 20 &&
               RetypeRecords(stream, 0x0006, 0x0406,
                             [](int sheet, unsigned, unsigned) { return sheet == 2; }) == 4;
    });
    std::vector<std::string> expected;
    for (int n = 1; n <= 12; ++n) {
        expected.push_back("1|" + std::to_string(n) + "|CANDIDATO " + std::to_string(n));
    }
    // Ordered by candidate number, 1 comes before 12.
    expected.push_back("2|1|verdi");
    expected.push_back("2|12|Niccol\xF2");
    // All three files must give the same lists. ImportExcel shows no format notice, only the
    // question and the end.
    for (const char* file : {"formule.xls", "formule4.xls", "formule34.xls"}) {
        SCOPED_TRACE(file);
        StoreOldList();
        prompter_.Clear();
        prompter_.Answer(true);
        EXPECT_TRUE(dialog().ImportExcel("COM", Path(file)));
        EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kReplace, kDone}));
        EXPECT_EQ(ListsWithMayor(),
                  (std::vector<std::string>{"1|LISTA CIVICA|MARIO ROSSI", "2|SECONDA|<null>"}));
        EXPECT_EQ(Candidates(), expected);
        // Clearing both tables lets StoreOldList insert its fixed ids again in the next pass.
        folder_.Sql("delete from CANDIDATI; delete from LISTE;");
    }
}

// Names and numbers computed by array formulas, in a workbook written by Gnumeric: each FORMULA
// record is followed by an ARRAY record and then, for a text, by the STRING record holding it.
TEST_F(Imports, ArrayFormulasOfAWorkbookAreReadByTheirValues) {
    const std::filesystem::path book = testsupport::TestDataPath("workbooks/matrice_gnumeric.xls");
    // Skips the test when the stored workbook is not present.
    SKIP_WITHOUT_TEST_DATA(book);
    SetUpElection();
    StoreOldList();
    prompter_.Answer(true);
    EXPECT_TRUE(dialog().ImportExcel("COM", book.string()));
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kReplace, kDone}));
    EXPECT_EQ(ListsWithMayor(), (std::vector<std::string>{"1|LISTA MATRICE|<null>"}));
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"1|1|ROSSI MARIO", "1|2|BIANCHI ANNA"}));
}

// The example workbook shipped beside the program (doc/specxls/esempio_liste.fods).
std::vector<Sheet> ExampleSheets() {
    return {Sheet{"Lista 1",
                  {Row{C::T("LISTA CIVICA PER IL PAESE")}, Row{C::T("MARIO ROSSI")},
                   Row{C::N("1"), C::T("BIANCHI LUCIA")}, Row{C::N("2"), C::T("VERDI NICCOL\xC3\x92")},
                   Row{C::N("3"), C::T("ESPOSITO ANNA")}}},
            Sheet{"Lista 2",
                  {Row{C::T("INSIEME PER FORL\xC3\x8C")}, Row{C::T("GIULIA CONTI")},
                   Row{C::N("1"), C::T("RICCI PAOLO")}, Row{C::N("2"), C::T("MARINO SARA")}}}};
}

// A cell that shows nothing (`blank`) in each column the import reads: the list name, the mayor,
// a candidate's name, and the candidate number that ends the worksheet; and in a column it never
// reads.
std::vector<Sheet> BlankInReadColumns(const C& blank) {
    // Worksheet Uno: a blank mayor in A2 and in the unread D2, a blank name for candidate 2 (a
    // null candidate, still stored), and a blank number in A5 that ends the worksheet before the
    // row holding 9. Worksheet Due: a blank list name with a mayor.
    return {Sheet{"Uno",
                  {Row{C::T("PRIMA")}, Row{blank, C{}, C{}, blank}, Row{C::N("1"), C::T("ROSSI")},
                   Row{C::N("2"), blank}, Row{blank, C::T("DOPO LA FINE")}, Row{C::N("9"), C::T("OLTRE")}}},
            Sheet{"Due", {Row{blank}, Row{C::T("SINDACO")}, Row{C::N("1"), C::T("VERDI")}}}};
}

// Cells of empty text, typed or pasted as the values of formulas giving "", and formulas giving
// "": each reads as an empty cell, wherever it stands.
TEST_F(Imports, CellsThatShowNothingReadAsEmptyCells) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    std::vector<Sheet> example = ExampleSheets();
    // Adds a text of nothing in column D of the mayor row, which the import never reads, so the
    // example's result must not change.
    example[0].rows[1].insert(example[0].rows[1].end(), {C{}, C{}, C::E()});
    MakeWorkbooks({Book{"esempio", example}, Book{"testo", BlankInReadColumns(C::E())},
                   Book{"formule", BlankInReadColumns(C::F("\"\""))}});
    const QString before = QString::fromUtf8(
        "Prima di procedere con questa operazione, assicurarsi che il file excel di cui si dispone sia "
        "conforme alla specifica.");
    const std::vector<std::string> exampleLists = {"1|LISTA CIVICA PER IL PAESE|MARIO ROSSI",
                                                   "2|INSIEME PER FORL\xCC|GIULIA CONTI"};
    const std::vector<std::string> exampleCandidates = {"1|1|BIANCHI LUCIA", "1|2|VERDI NICCOL\xD2",
                                                        "1|3|ESPOSITO ANNA", "2|1|RICCI PAOLO",
                                                        "2|2|MARINO SARA"};
    const std::vector<std::string> blankLists = {"1|PRIMA|<null>", "2||SINDACO"};
    const std::vector<std::string> blankCandidates = {"1|1|ROSSI", "1|2|", "2|1|VERDI"};
    const QString nullCandidate = QStringLiteral("Errore: Candidato nullo nella lista 1");
    struct Case {
        std::string file;
        std::vector<QString> texts;
        std::vector<std::string> lists;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"esempio.xls", {before, kReplace, kDone}, exampleLists, exampleCandidates},
        {"testo.xls", {before, kReplace, nullCandidate, kDone}, blankLists, blankCandidates},
        {"formule.xls", {before, kReplace, nullCandidate, kDone}, blankLists, blankCandidates},
    };
    // The same expectations hold for an empty text typed in and for a formula giving "", which is
    // what makes them read alike.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        StoreOldList();
        prompter_.Clear();
        prompter_.Answer(true);
        picker_.Choose(QString::fromStdString(Path(c.file)));
        dialog().DaExcel1Click();
        EXPECT_EQ(prompter_.Texts(), c.texts);
        EXPECT_EQ(ListsWithMayor(), c.lists);
        EXPECT_EQ(Candidates(), c.candidates);
        folder_.Sql("delete from CANDIDATI; delete from LISTE;");
    }
}

// Texts longer than one record holds go on in further records, some of them one byte per letter
// and some (those with a euro sign) two: every name is read whole.
TEST_F(Imports, AWorkbookWhoseTextsFillManyRecordsIsReadWhole) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    std::vector<Row> rows = {Row{C::T("LUNGA")}, Row{}};
    std::vector<std::string> expected;
    for (int n = 1; n <= 150; ++n) {
        // Worked length: for n = 3 the tail is 93 letters 'D' and the name holds a euro sign. Each
        // name runs past 100 characters, so the 150 names together fill many records.
        const std::string tail(90 + n % 40, static_cast<char>('A' + n % 26));
        const std::string name =
            "CANDIDATO " + std::to_string(n) + (n % 3 == 0 ? " \xE2\x82\xAC " : " ") + tail;
        rows.push_back(Row{C::N(std::to_string(n)), C::T(name)});
        // The euro sign is expected as its single stored byte; the rest is compared whole.
        expected.push_back("1|" + std::to_string(n) + "|CANDIDATO " + std::to_string(n) +
                           (n % 3 == 0 ? " \x80 " : " ") + tail);
    }
    MakeWorkbooks({Book{"lunga", {Sheet{"Uno", rows}}}});
    // Makes sure the converted file is large enough for the texts to span several records;
    // otherwise the test would pass without exercising continuation records.
    ASSERT_GT(std::filesystem::file_size(temp_.path() / "lunga.xls"), 3u * 8224);
    prompter_.Answer(true);
    EXPECT_TRUE(dialog().ImportExcel("COM", Path("lunga.xls")));
    // No list was stored, so no replacement question is asked; only the end of the import is
    // shown.
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kDone}));
    EXPECT_EQ(Candidates(), expected);
}

// The compound file compares stream names without regard to case, and some programs give a BIFF8
// workbook stream the name of Excel 5.0/95, "Book": the example workbook with its stream renamed.
TEST_F(Imports, TheWorkbookStreamIsFoundByItsNameInAnyCaseAndUnderTheOlderName) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    MakeWorkbooks({Book{"esempio", ExampleSheets()}});
    // Both casings of the usual name, and the older name in two casings: each must be found.
    for (const char* name : {"WORKBOOK", "WorkBook", "Book", "BOOK"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".xls";
        EditWorkbook("esempio.xls", file,
                     [name](testsupport::CompoundFile& f) { return f.RenameRootChild("Workbook", name); });
        StoreOldList();
        prompter_.Clear();
        prompter_.Answer(true);
        picker_.Choose(QString::fromStdString(Path(file)));
        dialog().DaExcel1Click();
        // The format notice, the question and the end.
        ASSERT_EQ(prompter_.Texts().size(), 3u);
        EXPECT_EQ(prompter_.Texts().back(), kDone);
        EXPECT_EQ(ListsWithMayor(), (std::vector<std::string>{"1|LISTA CIVICA PER IL PAESE|MARIO ROSSI",
                                                              "2|INSIEME PER FORL\xCC|GIULIA CONTI"}));
        EXPECT_EQ(Candidates().size(), 5u);
        folder_.Sql("delete from CANDIDATI; delete from LISTE;");
    }
}

TEST_F(Imports, AWorkbookThatCannotBeImportedLeavesTheListsAsTheyWere) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    // 27 empty cells put the next cell in the 28th column, AB.
    Row farRight(27);  // AB, the 28th column
    farRight.push_back(C::T("NOTA"));
    MakeWorkbooks(
        {Book{
             "numero",
             {Sheet{"Uno", {Row{C::T("A")}, Row{}, Row{C::N("1"), C::T("X")}}},
              Sheet{"Due", {Row{C::T("B")}, Row{}, Row{C::N("1"), C::T("X")}, Row{C::T("tre"), C::T("Y")}}}}},
         Book{"lettera",
              {Sheet{"Uno",
                     {Row{C::T("A")}, Row{},
                      Row{C::N("1"), C::T("\xC5\x81\xC3\xB3"
                                          "d\xC5\xBA")}}}}},
         Book{"lungo", {Sheet{"Uno", {Row{C::T("A")}, Row{C::T(std::string(151, 'S'))}}}}},
         Book{"mezzo", {Sheet{"Uno", {Row{C::T("A")}, Row{}, Row{C::N("1.5"), C::T("X")}}}}},
         Book{"diviso",
              {Sheet{"Uno",
                     {Row{C::T("A")}, Row{}, Row{C::N("1"), C::T("X")}, Row{C::F("[.A3]/0"), C::T("Y")}}}}},
         Book{"nome", {Sheet{"Uno", {Row{C::T("A")}, Row{}, Row{C::N("1"), C::F("NA()")}}}}},
         Book{"parola", {Sheet{"Uno", {Row{C::T("A")}, Row{}, Row{C::F("\"se\" & \"tte\""), C::T("X")}}}}},
         Book{"vuoto",
              {Sheet{"Vuoto", {}},
               Sheet{"Quasi", {Row{C::E()}, Row{C::F("\"\"")}, Row{C::E(), C::T("SENZA NUMERO")}}}}},
         Book{"esempio", ExampleSheets()},
         Book{"antico",
              {Sheet{"Uno", {Row{C::T("A")}, Row{}, Row{C::N("1"), C::T("X")}, Row{C::N("2"), C::T("Y")}}}}},
         Book{"lontano",
              {Sheet{"Uno", {Row{C::T("A")}, Row{}, Row{C::N("1"), C::T("X")}}},
               Sheet{"Nota \xC3\xA8", {Row{C::T("B")}, Row{}, Row{}, Row{}, Row{}, Row{}, farRight}}}}});
    MakeWorkbooks({Book{"nuovo", ExampleSheets()}}, "xlsx");
    // Plain text under an .xls name, to be refused as not a workbook.
    std::ofstream(temp_.path() / "testo.xls") << "not a workbook";
    // Rewritten in place: a compound file with no workbook stream; the stream renamed "Book" with
    // the version of Excel 5.0/95 in its first record; a candidate number (A4) and a text far
    // right (AB7) in the cell records of Excel 2.x, which are not read.
    EditWorkbook("esempio.xls", "contenuto.xls",
                 [](testsupport::CompoundFile& f) { return f.RenameRootChild("Workbook", "Contents"); });
    EditWorkbook("esempio.xls", "libro95.xls", [](testsupport::CompoundFile& f) {
        std::string stream = f.Stream("Workbook").value_or("");
        // Only a stream that starts with the expected first record is edited; one byte of that
        // record is changed to the older version before the stream is renamed "Book".
        if (stream.size() < 8 || stream.compare(0, 6, std::string("\x09\x08\x10\x00\x00\x06", 6)) != 0) {
            return false;
        }
        stream[5] = '\x05';
        return f.OverwriteStream("Workbook", stream) && f.RenameRootChild("Workbook", "Book");
    });
    EditWorkbookStream("antico.xls", "antico2.xls", [](std::string& stream) {
        // Only the record in A4 (row 3, column 0) is retyped, and exactly one must be.
        return RetypeRecords(stream, 0x027E, 0x0002,
                             [](int, unsigned row, unsigned column) { return row == 3 && column == 0; }) == 1;
    });
    // The text result of the formula in A3 left out: its STRING record turned into one no reader knows.
    EditWorkbookStream("parola.xls", "parola2.xls", [](std::string& stream) {
        // Exactly one STRING record is retyped, so the formula in A3 has a text result that the
        // file no longer holds.
        return RetypeRecords(stream, 0x0207, 0x0FFF, [](int, unsigned, unsigned) { return true; }) == 1;
    });
    EditWorkbookStream("lontano.xls", "lontano2.xls", [](std::string& stream) {
        // The far-right text on the second worksheet, row 6 and column 27, i.e. AB7.
        return RetypeRecords(stream, 0x00FD, 0x0004, [](int sheet, unsigned row, unsigned column) {
                   return sheet == 2 && row == 6 && column == 27;
               }) == 1;
    });
    // The example cut in half, and the example whose Workbook stream is overwritten after its
    // first record while the compound file around it stays whole.
    const std::string example = testsupport::ReadFileBytes(temp_.path() / "esempio.xls");
    // Half of the file: the compound file itself is cut short.
    ASSERT_TRUE(
        testsupport::WriteFileBytes(temp_.path() / "tronco.xls", example.substr(0, example.size() / 2)));
    std::string overwritten = example;
    // The first record's bytes mark where the workbook stream begins in the file; 1500 bytes after
    // its first 20 are overwritten, and the file's size stays the same.
    const std::size_t globals = overwritten.find(std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
    ASSERT_NE(globals, std::string::npos);
    overwritten.replace(globals + 20, 1500, 1500, 'A');
    ASSERT_TRUE(testsupport::WriteFileBytes(temp_.path() / "rovinato.xls", overwritten));
    // One stored list, which every refused case below must leave in place.
    StoreOldList();
    const std::string protetto = testsupport::TestDataPath("workbooks/password_segreta.xls").string();
    const std::string excel95 = testsupport::TestDataPath("workbooks/excel95_gnumeric.xls").string();
    const char* notWorkbook = "non è una cartella di lavoro Excel 97-2003 (.xls).";
    const char* damaged = "è danneggiato: la cartella di lavoro non si legge per intero.";
    const char* older =
        "è una cartella di lavoro di Excel 5.0/95. Va prima salvata di nuovo in formato Excel 97-2003 "
        "(.xls).";
    struct Case {
        std::string file;  // in the temporary folder, or a path
        QString message;
    };
    // Each case's message names the worksheet and the cell where it can, e.g. A4 on "Due", where
    // the candidate number is the text "tre".
    const Case cases[] = {
        {"numero.xls", QString::fromUtf8("Importazione annullata: Foglio \"Due\", cella A4: il numero del "
                                         "candidato \"tre\" non è un numero intero.\nLe liste non sono state "
                                         "modificate.")},
        {"lettera.xls",
         QString::fromUtf8("Importazione annullata: Foglio \"Uno\", cella B3: il testo contiene "
                           "il carattere \"\xC5\x81\" (U+0141), che l'archivio non può "
                           "memorizzare.\nLe liste non sono state modificate.")},
        {"lungo.xls",
         QString::fromUtf8("Importazione annullata: Foglio \"Uno\", cella A2: il testo è più lungo "
                           "di 150 caratteri.\nLe liste non sono state modificate.")},
        {"mezzo.xls", QString::fromUtf8("Importazione annullata: Foglio \"Uno\", cella A3: il numero del "
                                        "candidato \"1.5\" non è un numero intero.\nLe liste non sono state "
                                        "modificate.")},
        {"diviso.xls", QString::fromUtf8("Importazione annullata: Foglio \"Uno\", cella A4: la formula dà "
                                         "l'errore #DIV/0!.\nLe liste non sono state modificate.")},
        {"nome.xls", QString::fromUtf8("Importazione annullata: Foglio \"Uno\", cella B3: la formula dà "
                                       "l'errore #N/D.\nLe liste non sono state modificate.")},
        {"parola.xls", QString::fromUtf8("Importazione annullata: Foglio \"Uno\", cella A3: il numero del "
                                         "candidato \"sette\" non è un numero intero.\nLe liste non sono "
                                         "state modificate.")},
        {"parola2.xls",
         QString::fromUtf8(
             "Importazione annullata: Foglio \"Uno\", cella A3: la formula della cella dà un testo che il "
             "file non contiene. Il file va prima salvato di nuovo in formato Excel 97-2003 (.xls).\nLe "
             "liste "
             "non sono state modificate.")},
        {"antico2.xls",
         QString::fromUtf8(
             "Importazione annullata: Foglio \"Uno\", cella A4: la cella è registrata nella forma "
             "delle prime versioni di Excel (record 0x0002), che non viene letta. Il file va prima "
             "salvato di nuovo in formato Excel 97-2003 (.xls).\nLe liste non sono state modificate.")},
        {"lontano2.xls",
         QString::fromUtf8(
             "Importazione annullata: Foglio \"Nota \xC3\xA8\", cella AB7: la cella è registrata "
             "nella forma delle prime versioni di Excel (record 0x0004), che non viene letta. Il file "
             "va prima salvato di nuovo in formato Excel 97-2003 (.xls).\nLe liste non sono state "
             "modificate.")},
        {"testo.xls", Refused(Path("testo.xls"), notWorkbook)},
        {"contenuto.xls", Refused(Path("contenuto.xls"), notWorkbook)},
        {"nuovo.xlsx", Refused(Path("nuovo.xlsx"),
                               "è una cartella di lavoro Excel 2007 o successiva (.xlsx). Una "
                               "cartella .xlsx va prima salvata in formato .xls.")},
        {"tronco.xls", Refused(Path("tronco.xls"), damaged)},
        {"rovinato.xls", Refused(Path("rovinato.xls"), damaged)},
        {"libro95.xls", Refused(Path("libro95.xls"), older)},
        {excel95, Refused(excel95, older)},
        {protetto, Refused(protetto,
                           "è protetto da una password. Salvato di nuovo senza password, si potrà "
                           "importare.")},
        {"vuoto.xls",
         QString::fromUtf8("Importazione annullata: il file \"%1\" non contiene nessuna lista: le celle A1, "
                           "A2 e A3 di ogni foglio sono vuote.\nLe liste non sono state modificate.")
             .arg(QString::fromStdString(Path("vuoto.xls")))},
        {"manca.xls", QString::fromUtf8("Il file \"%1\" non è stato trovato.")
                          .arg(QString::fromStdString(Path("manca.xls")))},
    };
    // The old list must survive every case, whether the file was refused before reading, while
    // reading or while checking.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        prompter_.Clear();
        prompter_.Answer(true);
        // Test-data files come as absolute paths; all other names are files in the temporary
        // folder.
        EXPECT_FALSE(dialog().ImportExcel("COM", c.file.front() == '/' ? c.file : Path(c.file)));
        // The question comes first, then exactly one refusal: nothing else is shown.
        EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kReplace, c.message}));
        EXPECT_EQ(Lists(), (std::vector<std::string>{"1|VECCHIA"}));
        EXPECT_EQ(Candidates(), (std::vector<std::string>{"1|1|ROSSI"}));
    }
}

// Workbooks encrypted by LibreOffice (RC4) and by Apache POI (RC4 CryptoAPI): with Excel's
// default password, which a write- or structure-protected workbook carries, they import as any
// other; with a password of their own they are refused and the lists stay as they were.
TEST_F(Imports, AWorkbookEncryptedWithExcelsDefaultPasswordImportsAndOneWithItsOwnIsRefused) {
    SetUpElection();
    const QString before = QString::fromUtf8(
        "Prima di procedere con questa operazione, assicurarsi che il file excel di cui si dispone sia "
        "conforme alla specifica.");
    // The expected rows of the encrypted workbooks: 120 candidates in list 1, the 7th with a short
    // name, and 80 in list 2.
    std::vector<std::string> candidates;
    for (int n = 1; n <= 120; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "COGNOME%03d NOME DI UN CANDIDATO DELLA LISTA CIVICA", n);
        candidates.push_back("1|" + std::to_string(n) + "|" + (n == 7 ? std::string("CANDIDATO 7") : name));
    }
    for (int n = 1; n <= 80; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "CANDIDATA %03d DELLA SECONDA LISTA, DETTA LA LUNGA", n);
        candidates.push_back("2|" + std::to_string(n) + "|" + name);
    }
    // Each encryption form has a workbook with the default password and one with a password of its
    // own.
    for (const std::string form : {"rc4", "cryptoapi"}) {
        SCOPED_TRACE(form);
        const std::filesystem::path open =
            testsupport::TestDataPath("workbooks/" + form + "_velvetsweatshop.xls");
        const std::filesystem::path own = testsupport::TestDataPath("workbooks/" + form + "_segreta.xls");
        SKIP_WITHOUT_TEST_DATA(open);
        SKIP_WITHOUT_TEST_DATA(own);
        StoreOldList();

        prompter_.Clear();
        prompter_.Answer(true);
        picker_.Choose(QString::fromStdString(own.string()));
        dialog().DaExcel1Click();
        const auto& refused = prompter_.Messages();
        // The format notice, the question and the refusal, shown as a warning.
        ASSERT_EQ(refused.size(), 3u);
        EXPECT_EQ(refused[0].text, before);
        EXPECT_EQ(refused[1].text, kReplace);
        EXPECT_EQ(refused[2].text, Refused(own.string(),
                                           "è protetto da una password. Salvato di nuovo senza password, si "
                                           "potrà importare."));
        EXPECT_EQ(refused[2].icon, platform::ui::MessageIcon::Warning);
        // The refused import leaves the old list and its mayor as they were.
        EXPECT_EQ(ListsWithMayor(), (std::vector<std::string>{"1|VECCHIA|<null>"}));
        EXPECT_EQ(Candidates(), (std::vector<std::string>{"1|1|ROSSI"}));

        prompter_.Clear();
        prompter_.Answer(true);
        picker_.Choose(QString::fromStdString(open.string()));
        dialog().DaExcel1Click();
        // The same call with the default-password workbook imports like an unencrypted one.
        EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{before, kReplace, kDone}));
        EXPECT_EQ(ListsWithMayor(),
                  (std::vector<std::string>{"1|LISTA CIVICA PER IL PAESE|Niccol\xF2 Forl\xEC",
                                            "2|INSIEME PER FORL\xCC \x80|<null>"}));
        EXPECT_EQ(Candidates(), candidates);
        EXPECT_EQ(dialog().grid2()->model()->rowCount(), 2);
        // Cleared so the second form starts from the single old list again.
        folder_.Sql("delete from CANDIDATI; delete from LISTE;");
    }
}

// One worksheet more than the reader takes (4096; one list each) is refused as too large.
TEST_F(Imports, AWorkbookOfTooManyWorksheetsIsRefusedAsTooLarge) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    std::vector<Sheet> sheets;
    // 4097 worksheets, one list each: a single worksheet over the limit the reader takes.
    for (int i = 1; i <= 4097; ++i) {
        sheets.push_back(Sheet{"F" + std::to_string(i), {Row{C::T("LISTA " + std::to_string(i))}}});
    }
    MakeWorkbooks({Book{"molti", sheets}});
    StoreOldList();
    prompter_.Answer(true);
    EXPECT_FALSE(dialog().ImportExcel("COM", Path("molti.xls")));
    EXPECT_EQ(
        prompter_.Texts(),
        (std::vector<QString>{
            kReplace, Refused(Path("molti.xls"), "è troppo grande per una cartella di liste e candidati.")}));
    // Refused as too large, with the old list kept.
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|VECCHIA"}));
}

TEST_F(Imports, AFailureWhileStoringRollsBackTheDeletionsAndTheNewRows) {
    SKIP_WITHOUT_PEER_TOOL("soffice");
    SetUpElection();
    MakeWorkbooks({Book{"liste",
                        {Sheet{"Uno", {Row{C::T("A")}, Row{}, Row{C::N("1"), C::T("X")}}},
                         Sheet{"Due", {Row{C::T("B")}, Row{}, Row{C::N("1"), C::T("BOOM")}}}}}});
    // The trigger raises the exception only for a candidate named BOOM, so list A is stored first
    // and list B's candidate fails while storing.
    folder_.Sql("create exception E_PROVA 'rifiutato';");
    folder_.Sql(
        "set term ^ ;\ncreate trigger T_PROVA for CANDIDATI before insert as begin if (new.NOME = 'BOOM') "
        "then "
        "exception E_PROVA; end^\nset term ; ^");
    StoreOldList();
    prompter_.Answer(true);
    EXPECT_FALSE(dialog().ImportExcel("COM", Path("liste.xls")));
    // The question and the failure, whose text carries the exception's message.
    ASSERT_EQ(prompter_.Texts().size(), 2u);
    EXPECT_TRUE(prompter_.Texts()[1].contains(QStringLiteral("rifiutato")))
        << prompter_.Texts()[1].toStdString();
    // Nothing of the half-done import is pending: a later commit keeps the old lists.
    data_.Transaction1.CommitRetaining();
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|VECCHIA"}));
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"1|1|ROSSI"}));
}

TEST_F(Imports, AnsweringNoOrPickingNoFileChangesNothing) {
    SetUpElection();
    StoreOldList();
    // A No ends ImportExcel before the file is looked at, so the missing file is never reported.
    prompter_.Answer(false);
    EXPECT_FALSE(dialog().ImportExcel("COM", Path("manca.xls")));
    // A cancelled pick ends the click without any further question.
    picker_.Choose(std::nullopt);
    dialog().DaExcel1Click();
    // The file dialog starts in the user's home folder, not where the program was started.
    EXPECT_EQ(picker_.Directories(), std::vector<QString>{QDir::homePath()});
    // Only two texts: nothing after the declined question and the cancelled pick adds one.
    EXPECT_EQ(prompter_.Texts().size(), 2u);
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|VECCHIA"}));
}

TEST_F(Imports, TheLayoutDescriptionOpensFromTheProgramFolder) {
    SetUpElection();
    dialog().SpecificafileExcel1Click();
    ASSERT_EQ(shell_.Requests().size(), 1u);
    // The specification opens from the program folder through the shell opener, with no message.
    EXPECT_EQ(shell_.Requests()[0].path, QString::fromStdString(data_.ProgramDir() + "specxls.pdf"));
    EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(Imports, ALayoutDescriptionTheDesktopCannotOpenIsSaidWithItsPath) {
    SetUpElection();
    // An opener that reports failure, so the dialog must show the message with the path.
    platform::ui::ScriptedShellOpener refusing(false);
    dialog().SetImportSeams(&picker_, &refusing, &http_);
    dialog().SpecificafileExcel1Click();
    EXPECT_EQ(refusing.Requests().size(), 1u);
    EXPECT_EQ(prompter_.Texts(),
              (std::vector<QString>{
                  QString::fromUtf8("Non è stato possibile aprire la specifica del file Excel: sul "
                                    "computer manca un programma che apra i file PDF.\nIl file si "
                                    "trova in:\n%1\nIl percorso si può selezionare e copiare da "
                                    "questo messaggio.")
                      .arg(QString::fromStdString(data_.ProgramDir() + "specxls.pdf"))}));
}

std::string EuropeanDocument(const std::string& tipo = "EUR") {
    // A regional list and three areas. Area II holds list 2 before list 1 and a candidate, and the
    // third area's code is too long for the area dialog. In names, #E stands for the euro sign, as
    // the "euro" case of the list-name test shows.
    return "<?xml version=\"1.0\" "
           "encoding=\"UTF-8\"?><Elezione><VersioneFile>2</VersioneFile><TipoElezione>" +
           tipo +
           "</TipoElezione><Descrizione>Europee</Descrizione>"
           "<ListaRegionale><Lista><NumeroLista>1</NumeroLista><NomeLista>REGIONALE #E</NomeLista></Lista>"
           "</ListaRegionale>"
           "<AreaGeografica><CodiceArea>I</CodiceArea><DescrizioneArea>NORD-OCCIDENTALE</DescrizioneArea>"
           "<Lista><NumeroLista>1</NumeroLista><NomeLista>NORD</NomeLista></Lista></AreaGeografica>"
           "<AreaGeografica><CodiceArea>II</CodiceArea><DescrizioneArea>NORD-ORIENTALE</DescrizioneArea>"
           "<Lista><NumeroLista>2</NumeroLista><NomeLista>#E PIU #E</NomeLista>"
           "<Candidato><Numero>1</Numero><Denominazione>Citt\xC3\xA0 #E</Denominazione></Candidato></Lista>"
           "<Lista><NumeroLista>1</NumeroLista><NomeLista>ALTRA</NomeLista></Lista></AreaGeografica>"
           "<AreaGeografica><CodiceArea>CODICETROPPOLUNGO</CodiceArea><DescrizioneArea>X</DescrizioneArea>"
           "</AreaGeografica></Elezione>";
}

TEST_F(Imports, AnXmlDocumentReplacesTheListsOfTheChosenArea) {
    SetUpElection("EUR", 0);
    StoreOldList();
    prompter_.Answer(true);
    // The dialog lists all three areas, with the long code cut to 10 characters; row 1, area II,
    // is chosen.
    runner_.Then([](QDialog& d) {
        auto& a = dynamic_cast<TdlgSceltaArea&>(d);
        EXPECT_EQ(a.windowTitle(), QStringLiteral("Selezione Circoscrizione/Provincia"));
        EXPECT_EQ(a.grid()->rowCount(), 3);
        EXPECT_EQ(a.mtAree()[2].CODICE, "CODICETROP");
        ChooseArea(1)(d);
    });
    EXPECT_TRUE(dialog().ImportXml("EUR", WriteXml("eur.xml", EuropeanDocument()), ""));
    // No question about regional lists: the single replacement question covers them, the lists and
    // the area.
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kReplace, kXmlDone}));
    // Area II's lists, ordered by number, with #E stored as the euro sign.
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|ALTRA", "2|\x80 PIU #E"}));
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"2|1|Citt\xE0 #E"}));
    EXPECT_EQ(Regional(), (std::vector<std::string>{"1|REGIONALE \x80"}));
    // The election row records the chosen area's code and description.
    EXPECT_EQ(Rows("select AREE_COD, AREE_DESCRIZIONE from ELEZIONE"),
              (std::vector<std::string>{"II|NORD-ORIENTALE"}));

    // The next import preselects the stored area; a cut code matches no area and ends quietly.
    prompter_.Clear();
    prompter_.Answer(true);
    runner_.Then([](QDialog& d) {
        // The stored area II is preselected on opening.
        EXPECT_EQ(dynamic_cast<TdlgSceltaArea&>(d).CurrentRow(), 1);
        ChooseArea(2)(d);
    });
    // Row 2 holds the cut code, which matches no area in the document, so the import returns false
    // with no message after the question.
    EXPECT_FALSE(dialog().ImportXml("EUR", Path("eur.xml"), ""));
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kReplace}));
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|ALTRA", "2|\x80 PIU #E"}));
}

TEST_F(Imports, AnXmlDocumentThatCannotBeImportedChangesNothing) {
    SetUpElection("REG", 0);
    folder_.Sql(
        "insert into LISTAREG (LISTAREG_ID, ELEZIONE_ID, NUMERO, NOME) select 900, ELEZIONE_ID, 5, "
        "'REG VECCHIA' from ELEZIONE;");
    StoreOldList();
    struct Case {
        std::string name;
        std::string text;
        bool result;
        // When it is empty, the replacement question must be the only text.
        QString message;        // after the replacement question; empty: none
        Script area = nullptr;  // what the area dialog is answered with, when it opens
    };
    const std::string bad =
        "<r><TipoElezione>REG</TipoElezione><ListaRegionale><Lista><NumeroLista>1</NumeroLista>"
        "<NomeLista>A</NomeLista></Lista></ListaRegionale><AreaGeografica><CodiceArea>1"
        "</CodiceArea><DescrizioneArea>D</DescrizioneArea><Lista><NumeroLista>uno</NumeroLista>"
        "<NomeLista>B</NomeLista></Lista></AreaGeografica></r>";
    const Case cases[] = {
        {"eur", EuropeanDocument("EUR"), false, QStringLiteral("Il tipo di elezione non corrisponde")},
        {"notipo", "<r><AreaGeografica/></r>", true, kNotServed},
        {"rotto", "<r><TipoElezione>REG</r>", false, kNotServed},
        {"numero", bad, false,
         QString::fromUtf8(
             "Importazione annullata: L'elemento NumeroLista di Lista n. 1 di AreaGeografica n. 1 non "
             "è un numero intero: \"uno\".\nLe liste non sono state modificate.")},
        {"annullata", EuropeanDocument("REG"), false, QString(),
         [](QDialog& d) { dynamic_cast<TdlgSceltaArea&>(d).btnAnnulla()->click(); }},
        {"senzaliste",
         "<r><TipoElezione>REG</TipoElezione><ListaRegionale><Lista><NumeroLista>1</NumeroLista><NomeLista>A"
         "</NomeLista></Lista></ListaRegionale><AreaGeografica><CodiceArea>1</CodiceArea><DescrizioneArea>D"
         "</DescrizioneArea></AreaGeografica></r>",
         false,
         QString::fromUtf8(
             "Importazione annullata: l'area \"D\" del documento non contiene nessuna lista.\nLe "
             "liste non sono state modificate."),
         ChooseArea(0)},
        {"entita",
         "<!DOCTYPE r [<!ENTITY x \"ESPANSO\">]><r><TipoElezione>REG</TipoElezione><AreaGeografica>"
         "<CodiceArea>1</CodiceArea><DescrizioneArea>D</DescrizioneArea><Lista><NumeroLista>1</NumeroLista>"
         "<NomeLista>UNO &x; DUE</NomeLista></Lista></AreaGeografica></r>",
         false,
         QString::fromUtf8(
             "Importazione annullata: L'elemento NomeLista di Lista n. 1 di AreaGeografica n. 1 "
             "contiene l'entità &x; dichiarata dal documento, che non viene letta.\nLe liste non "
             "sono state modificate.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter_.Clear();
        prompter_.Answer(true);
        // The area dialog is scripted only for cases that get as far as opening it.
        if (c.area) {
            runner_.Then(c.area);
        }
        EXPECT_EQ(dialog().ImportXml("REG", WriteXml(c.name + ".xml", c.text), ""), c.result);
        const std::vector<QString> texts = prompter_.Texts();
        // Exactly the question, or the question and the one message.
        ASSERT_EQ(texts.size(), c.message.isEmpty() ? 1u : 2u);
        EXPECT_EQ(texts.front(), kReplace);
        EXPECT_EQ(texts.back(), c.message.isEmpty() ? kReplace : c.message);
        // Whatever was written and rolled back must not come back with this commit: the regional
        // list and the list stay the old ones.
        data_.Transaction1.CommitRetaining();  // whatever comes next commits: nothing may be pending
        EXPECT_EQ(Regional(), (std::vector<std::string>{"5|REG VECCHIA"}));
        EXPECT_EQ(Lists(), (std::vector<std::string>{"1|VECCHIA"}));
    }
}

// A document with one area and one list of this name.
std::string OneListDocument(const std::string& nomeLista) {
    // An EUR document with area I, code I, holding list 1 under the given name.
    return "<r><TipoElezione>EUR</TipoElezione><AreaGeografica><CodiceArea>I</CodiceArea><DescrizioneArea>N"
           "</DescrizioneArea><Lista><NumeroLista>1</NumeroLista><NomeLista>" +
           nomeLista + "</NomeLista></Lista></AreaGeografica></r>";
}

TEST_F(Imports, AListNameOfTheLongestAllowedLengthIsStoredAndOneLetterMoreIsRefused) {
    SetUpElection("EUR", 0);
    StoreOldList();
    struct Case {
        std::string name;
        std::string nomeLista;
        std::vector<std::string> lists;  // after the import
        QString message;                 // after the replacement question
    };
    // 250 characters, the longest list name that is stored.
    const std::string longest(250, 'N');
    const Case cases[] = {
        {"250", longest, {"1|" + longest}, kXmlDone},
        {"251",
         longest + "N",
         {"1|" + longest},
         QString::fromUtf8(
             "Importazione annullata: L'elemento NomeLista di Lista n. 1 di AreaGeografica n. 1 è "
             "più lungo di 250 caratteri.\nLe liste non sono state modificate.")},
        {"euro", "#E" + std::string(249, 'N'), {"1|\x80" + std::string(249, 'N')}, kXmlDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter_.Clear();
        prompter_.Answer(true);
        // Only the cases that are accepted reach the area dialog.
        if (c.message == kXmlDone) {
            runner_.Then(ChooseArea(0));
        }
        EXPECT_EQ(dialog().ImportXml("EUR", WriteXml(c.name + ".xml", OneListDocument(c.nomeLista)), ""),
                  c.message == kXmlDone);
        EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kReplace, c.message}));
        EXPECT_EQ(Lists(), c.lists);
    }
}

// The commit at the end fails: a unique constraint on the list names, added in the same
// transaction while the area is chosen, is built by that commit and meets two lists of the same
// name. The whole transaction is rolled back, so a later commit stores nothing of the import.
TEST_F(Imports, AFailedCommitLeavesNothingOfTheImportPending) {
    SetUpElection("EUR", 0);
    StoreOldList();
    // The election's area before the import, to compare with afterwards.
    const std::vector<std::string> area = Rows("select AREE_COD from ELEZIONE");
    prompter_.Answer(true);
    // Runs while the area dialog is open, inside the dialog's transaction; the constraint is added
    // here so that the commit at the end meets it.
    runner_.Then([this](QDialog& d) {
        auto q = data_.NewQuery();
        q->SetSQL("alter table LISTE add constraint UQ_PROVA unique (NOME)");
        q->ExecSQL();
        ChooseArea(0)(d);
    });
    // Two lists of the same name, which the new unique constraint refuses when the commit is made.
    const std::string twice =
        "<r><TipoElezione>EUR</TipoElezione><AreaGeografica><CodiceArea>I</CodiceArea><DescrizioneArea>N"
        "</DescrizioneArea><Lista><NumeroLista>1</NumeroLista><NomeLista>DOPPIA</NomeLista></Lista><Lista>"
        "<NumeroLista>2</NumeroLista><NomeLista>DOPPIA</NomeLista></Lista></AreaGeografica></r>";
    EXPECT_FALSE(dialog().ImportXml("EUR", WriteXml("doppia.xml", twice), ""));
    ASSERT_EQ(prompter_.Texts().size(), 2u);
    // The failure text names the constraint and ends with the sentence that the lists were not
    // changed.
    EXPECT_TRUE(prompter_.Texts()[1].contains(QStringLiteral("UQ_PROVA")))
        << prompter_.Texts()[1].toStdString();
    EXPECT_TRUE(prompter_.Texts()[1].endsWith(QStringLiteral("Le liste non sono state modificate.")));
    // Nothing is left pending: the next commit succeeds and stores neither the lists nor the new
    // area.
    EXPECT_NO_THROW(data_.Transaction1.CommitRetaining());
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|VECCHIA"}));
    EXPECT_EQ(Rows("select AREE_COD from ELEZIONE"), area);
}

TEST_F(Imports, TheAreaDialogWithoutAreasClosesOnlyWithAnnulla) {
    // A dialog with no areas.
    TdlgSceltaArea d;
    // This handler does not accept the dialog and leaves it hidden.
    d.AdvGlowButton1Click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    d.show();
    // With no row to choose, OK leaves the dialog open; only Annulla closes it, rejected.
    d.btnOk()->click();
    EXPECT_TRUE(d.isVisible());
    d.btnAnnulla()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // AppendArea cuts a 12-character code to 10 and a 120-character description to 100.
    d.AppendArea(std::string(12, 'C'), std::string(120, 'D'));
    EXPECT_EQ(d.mtAree()[0].CODICE, std::string(10, 'C'));
    EXPECT_EQ(d.mtAree()[0].DESCRIZIONE, std::string(100, 'D'));
}

TEST_F(Imports, TheServerImportTriesTheAlternativeServer) {
    SetUpElection("EUR", 0);
    Ente.URL1 = "http://primo.invalid/";
    Ente.URL2 = "http://secondo.invalid/";
    platform::net::HttpResult ok;
    ok.status = 200;
    ok.bytes = EuropeanDocument();
    // Only the second server is answered, so the first attempt fails and the second one imports.
    http_.Answer("http://secondo.invalid/EUR_2016.xml", ok);
    runner_.Then(ChooseArea(0));
    dialog().mnuImpServerClick();
    // Both requests use the context's SIGLA as the file name, the first server first.
    EXPECT_EQ(http_.Requests(), (std::vector<std::string>{"http://primo.invalid/EUR_2016.xml",
                                                          "http://secondo.invalid/EUR_2016.xml"}));
    // The first attempt's notice, then the end of the second. No list was stored, so no
    // replacement question appears.
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kNotServed, kXmlDone}));
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|NORD"}));
}

// The real HTTP client against servers on the loopback: nothing listens on the first, the
// second answers with the document.
TEST_F(Imports, TheServerImportFetchesFromTheAlternativeServerOverHttp) {
    SetUpElection("EUR", 0);
    testsupport::LocalHttpServer server(testsupport::HttpAnswer("200 OK", EuropeanDocument()));
    // A loopback port with nothing listening, so the first request fails to connect.
    Ente.URL1 = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLocalPort()) + "/";
    Ente.URL2 = server.Url("/liste/");
    platform::net::CurlHttpFetcher curl;
    // The real HTTP client replaces the scripted one for this test.
    dialog().SetImportSeams(&picker_, &shell_, &curl);
    // Row 1 is area II of the served document.
    runner_.Then(ChooseArea(1));
    dialog().mnuImpServerClick();
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kNotServed, kXmlDone}));
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|ALTRA", "2|\x80 PIU #E"}));
}

// A "No" to the replacement question ends the server import there: no question for the other
// server, no failure message, nothing changed.
TEST_F(Imports, AnsweringNoEndsTheServerImport) {
    SetUpElection("EUR", 0);
    StoreOldList();
    Ente.URL1 = "http://primo.invalid/";
    Ente.URL2 = "http://secondo.invalid/";
    platform::net::HttpResult ok;
    ok.status = 200;
    ok.bytes = EuropeanDocument();
    struct Case {
        const char* name;
        std::vector<bool> answers;
        std::vector<QString> texts;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"no at once", {false}, {kReplace}, {}},
        {"no for the other server",
         {true, false},
         {kReplace, kNotServed, kReplace},
         {"http://primo.invalid/EUR_2016.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter_.Clear();
        // A fresh fetcher in each case, so its requests are counted per case.
        platform::net::ScriptedHttpFetcher http;
        http.Answer("http://secondo.invalid/EUR_2016.xml", ok);
        dialog().SetImportSeams(&picker_, &shell_, &http);
        for (const bool answer : c.answers) {
            prompter_.Answer(answer);
        }
        dialog().mnuImpServerClick();
        EXPECT_EQ(prompter_.Texts(), c.texts);
        EXPECT_EQ(http.Requests(), c.requests);
        EXPECT_EQ(Lists(), (std::vector<std::string>{"1|VECCHIA"}));
    }
}

TEST_F(Imports, TheServerImportStopsAtADocumentWithoutTypeAndRefusesMunicipalElections) {
    SetUpElection("EUR", 0);
    Ente.URL1 = "http://primo.invalid/";
    Ente.URL2 = "http://secondo.invalid/";
    platform::net::HttpResult empty;
    empty.status = 200;
    // A well-formed document that names no type.
    empty.bytes = "<r/>";
    http_.Answer("http://primo.invalid/EUR_2016.xml", empty);
    dialog().mnuImpServerClick();
    // That document counts as imported, so the second server is not asked.
    EXPECT_EQ(http_.Requests().size(), 1u);
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kNotServed}));

    prompter_.Clear();
    // An empty answer from the first server, while the second server is unanswered: both attempts
    // fail, and the failure message follows the two notices.
    http_.Answer("http://primo.invalid/EUR_2016.xml", {});
    dialog().mnuImpServerClick();
    EXPECT_EQ(
        prompter_.Texts(),
        (std::vector<QString>{kNotServed, kNotServed,
                              QStringLiteral("Operazione non riuscita. Controllare le impostazioni per il "
                                             "collegamento con il server o la connessione ad internet.")}));

    prompter_.Clear();
    // Switching the dialog to a municipal election hides both import menu items; the handler,
    // called directly, refuses with its notice.
    dialog().SetupForType("COM");
    dialog().mnuImpServerClick();
    EXPECT_EQ(
        prompter_.Texts(),
        (std::vector<QString>{QString::fromUtf8("Funzionalità non disponibile per le elezioni comunali.")}));
    EXPECT_FALSE(dialog().mnuImpServer()->isVisible());
    EXPECT_FALSE(dialog().mnuImpFile()->isVisible());
}

}  // namespace
}  // namespace app
