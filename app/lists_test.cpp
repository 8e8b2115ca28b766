#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "app/data_controls.h"
#include "app/ddati.h"
#include "app/dsceltaarea.h"
#include "app/lists_fixture.h"
#include "platform/db/error.h"
#include "platform/ui/file_picker.h"
#include "testsupport/test_data.h"

namespace app {
namespace {

using platform::db::testing::LockPeer;
using platform::ui::MessageIcon;
using testing::ElectionFixture;
using testing::GridRows;

const QString kHeld = QString::fromUtf8("Il record selezionato è utilizzato da un altro utente!");
const QString kInUse = QString::fromUtf8("L'elemento è utilizzato da un'altro utente");
const QString kGone =
    QString::fromUtf8("L'elemento selezionato non esiste più: è stato eliminato da un altro utente.");
// A write that met another desk's uncommitted change, before the engine's text.
const QString kOtherDesk = QString::fromUtf8(
    "Un'altra postazione sta modificando le stesse liste: non è stato modificato nulla. Riprovare "
    "quando l'altra postazione avrà finito.\nDettaglio tecnico: ");

class ListsDialog : public ElectionFixture {
  protected:
    ListsDialog() {
        Ente.CITTA = "Forl\xEC";
        SetUpElection();
    }
    // Adds a list through the dialog with the number it proposes.
    void AddList(const QString& name, const QString& sindaco = QStringLiteral("Sindaco")) {
        runner_.Then([=](QDialog& d) {
            auto& e = dynamic_cast<TdlgElementi&>(d);
            Fill(e.eNumero()->value(), name, sindaco)(d);
        });
        dialog().bNuovaListaClick();
    }
    void AddCandidate(const QString& name) {
        runner_.Then([=](QDialog& d) { Fill(dynamic_cast<TdlgElementi&>(d).eNumero()->value(), name)(d); });
        dialog().bNuovoCandClick();
    }
    void SelectList(int row) { dialog().grid2()->selectRow(row); }
    TdlgDati& dialog() {
        if (!dialog_) {
            dialog_ = std::make_unique<TdlgDati>(data_);
        }
        return *dialog_;
    }
    std::vector<std::string> Candidates() const {
        return Rows(
            "select L.NUMERO, C.NUMERO, C.NOME from CANDIDATI C join LISTE L on L.LISTE_ID = C.LISTE_ID "
            "order by L.NUMERO, C.NUMERO, C.CANDIDATI_ID");
    }

    std::unique_ptr<TdlgDati> dialog_;
};

TEST_F(ListsDialog, ShowsTheElectionByTypeAndItsPlaceholders) {
    TdlgDati& d = dialog();
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Elezioni Comunali Forlì"));
    EXPECT_EQ(d.ElectionType, "COM");
    EXPECT_FALSE(d.bListeReg()->isVisible());
    EXPECT_FALSE(d.mnuImpServer()->isVisible());
    EXPECT_FALSE(d.mnuImpFile()->isVisible());
    EXPECT_TRUE(d.DaExcel1()->isVisible());
    d.SetupForType("REG");
    EXPECT_TRUE(d.bListeReg()->isVisible());
    EXPECT_EQ(d.windowTitle(),
              QString::fromUtf8("Elezioni del Consiglio Comunale 2016 (comuni fino a 15.000 abitanti)"));
    d.SetupForType("POL");
    EXPECT_FALSE(d.bListeReg()->isVisible());

    // Every print entry has tests of its own (the list report, the label prints).
    EXPECT_EQ(d.mnuStampa()->actions().size(), 2);
    d.bUscita()->trigger();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// What the refusal of a character the database cannot hold says.
QString Refusal(const char* field, const char* character) {
    return QString::fromUtf8(
               "Il campo \"%1\" contiene il carattere \"%2\", che l'archivio non può memorizzare.\n"
               "Sostituirlo (per esempio con la stessa lettera senza segni diacritici) e "
               "confermare di nuovo.")
        .arg(QString::fromUtf8(field), QString::fromUtf8(character));
}

TEST_F(ListsDialog, TextOutsideTheCodePageIsRefusedAndKeptAsTyped) {
    struct Case {
        const char* what;
        const char* name;     // UTF-8
        const char* sindaco;  // UTF-8
        QString refusal;
    };
    const Case cases[] = {
        {"list name", "Lista \u0141ukasz \u017B\u00F3\u0142\u0107", "Mario", Refusal("Nome", "\u0141")},
        {"mayor", "Lista Civica", "Ion \u0218tefan", Refusal("Candidato Sindaco", "\u0218")},
        {"symbol", "Lista \U0001F600", "Mario", Refusal("Nome", "\U0001F600")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter_.Clear();
        runner_.Then([&](QDialog& dlg) {
            auto& e = dynamic_cast<TdlgElementi&>(dlg);
            Fill(1, QString::fromUtf8(c.name), QString::fromUtf8(c.sindaco))(dlg);
            EXPECT_TRUE(e.isVisible());
            EXPECT_EQ(e.result(), QDialog::Rejected);
            EXPECT_EQ(e.eNome()->text(), QString::fromUtf8(c.name));
            EXPECT_EQ(e.eSindaco()->text(), QString::fromUtf8(c.sindaco));
            // Nothing reached the row.
            EXPECT_EQ(data_.ttListe.FieldByName("NOME").AsString(), "");
        });
        dialog().bNuovaListaClick();
        EXPECT_EQ(prompter_.Texts(), std::vector<QString>{c.refusal});
        EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
        EXPECT_TRUE(Lists().empty());
    }

    // The letters of the code page pass, a candidate's name is checked the same way.
    AddList(QString::fromUtf8("Lista Forlì \u20AC \u0160"));
    EXPECT_EQ(Lists(), std::vector<std::string>{"1|Lista Forl\xEC \x80 \x8A"});
    prompter_.Clear();
    runner_.Then(Fill(1, QString::fromUtf8("Ana \u021Ai\u021Bei")));
    dialog().bNuovoCandClick();
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{Refusal("Nome", "\u021A")});
    EXPECT_TRUE(Candidates().empty());
}

TEST_F(ListsDialog, AddsChangesRenumbersAndDeletesLists) {
    TdlgDati& d = dialog();
    EXPECT_TRUE(d.bNuovaLista()->isEnabled());
    EXPECT_FALSE(d.bModLista()->isEnabled());
    EXPECT_FALSE(d.bElimLista()->isEnabled());

    runner_.Then([&](QDialog& dlg) {
        auto& e = dynamic_cast<TdlgElementi&>(dlg);
        EXPECT_EQ(e.windowTitle(), QStringLiteral("xxxxx"));
        EXPECT_EQ(e.eNumero()->value(), 1);  // the first list of the election
        EXPECT_TRUE(e.eSindaco()->isVisible());
        EXPECT_TRUE(e.lblSindaco()->isVisible());
        // While the row is being edited the lists' buttons are off.
        EXPECT_FALSE(d.bNuovaLista()->isEnabled());
        EXPECT_FALSE(d.bModLista()->isEnabled());
        Fill(1, QString::fromUtf8("Lista Città"), QStringLiteral("Mario Rossi"))(dlg);
    });
    d.bNuovaListaClick();
    EXPECT_TRUE(d.bModLista()->isEnabled());
    // The next one gets the highest number + 1, even with a gap; the number can be changed.
    runner_.Then(Fill(5, QStringLiteral("Quinta")));
    d.bNuovaListaClick();
    AddList(QStringLiteral("Sesta"));
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|Lista Citt\xE0", "5|Quinta", "6|Sesta"}));
    EXPECT_EQ(Rows("select SINDACO from LISTE where NUMERO = 1"), std::vector<std::string>{"Mario Rossi"});
    EXPECT_EQ(d.grid2()->Model()->rowCount(), 3);
    EXPECT_EQ(d.grid2()->Model()->index(0, 1).data().toString(), QString::fromUtf8("Lista Città"));

    // Change: renumber the list of row 1 (5) to 2.
    SelectList(1);
    EXPECT_EQ(data_.ttListe.FieldByName("NUMERO").AsInteger(), 5);
    runner_.Then([](QDialog& dlg) {
        EXPECT_EQ(dynamic_cast<TdlgElementi&>(dlg).eNome()->text(), QStringLiteral("Quinta"));
        Fill(2, QStringLiteral("Seconda"))(dlg);
    });
    d.bModListaClick();
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|Lista Citt\xE0", "2|Seconda", "6|Sesta"}));

    // Input the dialog refuses, and stays open for.
    runner_.Then([](QDialog& dlg) {
        auto& e = dynamic_cast<TdlgElementi&>(dlg);
        Fill(0, QStringLiteral("Zero"))(dlg);
        EXPECT_TRUE(e.isVisible());
        Fill(7, QStringLiteral("   "))(dlg);
        EXPECT_TRUE(e.isVisible());
        e.btnAnnulla()->click();
    });
    d.bNuovaListaClick();
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{QStringLiteral("Selezionare il numero d'ordine"),
                                                       QStringLiteral("Inserire un nome")}));
    EXPECT_EQ(Lists().size(), 3U);

    // A repeated number: the notice, back to the dialog; cancelled there, the list is not stored
    // and the grid shows the stored rows.
    prompter_.Clear();
    runner_.Then(Fill(6, QStringLiteral("Doppione")));
    runner_.Then(Press("btnAnnulla"));
    d.bNuovaListaClick();
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QString::fromUtf8("Il numero inserito non è unico")});
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Information);
    EXPECT_EQ(Lists().size(), 3U);
    EXPECT_EQ(data_.ttListe.RecordCount(), 3);

    // Deletion asks first; declining keeps the list.
    prompter_.Clear();
    SelectList(2);
    prompter_.Answer(false);
    d.bElimLista()->trigger();
    EXPECT_EQ(Lists().size(), 3U);
    prompter_.Answer(true);
    d.bElimLista()->trigger();
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{QStringLiteral("Si vuole eliminare la lista ?"),
                                                       QStringLiteral("Si vuole eliminare la lista ?")}));
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|Lista Citt\xE0", "2|Seconda"}));
    EXPECT_EQ(d.grid2()->Model()->rowCount(), 2);
}

// Reading the election's rows again (a dialog that opens, a print or a report that starts) leaves
// a row being edited as it is, with what was typed.
TEST_F(ListsDialog, ReadingAgainKeepsARowBeingEdited) {
    AddList(QStringLiteral("Prima"));
    AddCandidate(QStringLiteral("Anna"));
    for (auto* ds : {&data_.ttCandidati, &data_.ttListe}) {
        SCOPED_TRACE(ds->Name());
        ds->Edit();
        ds->FieldByName("NOME").SetAsString("Nuovo nome");
        data_.RereadElectionData();
        EXPECT_EQ(ds->State(), platform::db::DatasetState::Edit);
        EXPECT_EQ(ds->FieldByName("NOME").AsString(), "Nuovo nome");
        ds->Cancel();
    }
}

TEST_F(ListsDialog, KeepsTheCandidatesOfEachList) {
    TdlgDati& d = dialog();
    d.bNuovoCandClick();  // no list yet
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QStringLiteral("Nessuna lista selezionata. ")});
    prompter_.Clear();

    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    SelectList(0);
    runner_.Then([](QDialog& dlg) {
        auto& e = dynamic_cast<TdlgElementi&>(dlg);
        EXPECT_FALSE(e.eSindaco()->isVisible());  // no mayor for a candidate
        Fill(1, QStringLiteral("Anna"))(dlg);
    });
    d.bNuovoCandClick();
    AddCandidate(QStringLiteral("Bruno"));
    SelectList(1);
    EXPECT_TRUE(data_.ttCandidati.IsEmpty());  // the candidates follow the list
    EXPECT_FALSE(d.bModCand()->isEnabled());
    AddCandidate(QStringLiteral("Carla"));  // numbered within its own list
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"1|1|Anna", "1|2|Bruno", "2|1|Carla"}));

    // Change and delete in the first list.
    SelectList(0);
    EXPECT_EQ(d.grid3()->Model()->rowCount(), 2);
    d.grid3()->selectRow(1);
    runner_.Then(Fill(7, QStringLiteral("Bruno Bianchi")));
    d.bModCandClick();
    runner_.Then(Press("btnAnnulla"));
    d.grid3DblClick();  // a double click changes too; cancelling stores nothing
    d.grid3()->selectRow(0);
    prompter_.Answer(true);
    d.bElimCandClick();
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{QStringLiteral("Si vuole eliminare il candidato ?")});
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"1|7|Bruno Bianchi", "2|1|Carla"}));

    // A list goes with its candidates.
    SelectList(1);
    prompter_.Answer(true);
    d.bElimListaClick();
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"1|7|Bruno Bianchi"}));
}

// Moving about the lists with the keyboard reads a list's candidates only when another list
// becomes current: keys that leave the current list where it is, and keys in the candidates'
// grid, read nothing.
TEST_F(ListsDialog, KeysReadTheCandidatesOnlyWhenTheListChanges) {
    AddList(QStringLiteral("Prima"));
    AddCandidate(QStringLiteral("Anna"));
    AddCandidate(QStringLiteral("Bruno"));
    AddList(QStringLiteral("Seconda"));
    AddCandidate(QStringLiteral("Carla"));
    SelectList(0);
    int reads = 0;
    const int id = data_.ttCandidati.AddListener(
        [&](platform::db::DatasetEvent e) { reads += e == platform::db::DatasetEvent::Opened ? 1 : 0; });
    struct Key {
        const char* name;
        QWidget* grid;
        int key;
        int reads;              // re-reads of the candidates it costs
        const char* candidate;  // the current candidate after it
    };
    QWidget* lists = dialog().grid2();
    QWidget* candidates = dialog().grid3();
    const Key keys[] = {
        {"up on the first list", lists, Qt::Key_Up, 0, "Anna"},
        {"home on the first list", lists, Qt::Key_Home, 0, "Anna"},
        {"the current list's number", lists, Qt::Key_1, 0, "Anna"},
        {"down in the candidates", candidates, Qt::Key_Down, 0, "Bruno"},
        {"down to the second list", lists, Qt::Key_Down, 1, "Carla"},
        {"down on the last list", lists, Qt::Key_Down, 0, "Carla"},
        {"end on the last list", lists, Qt::Key_End, 0, "Carla"},
        {"up to the first list", lists, Qt::Key_Up, 1, "Anna"},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        reads = 0;
        QTest::keyClick(k.grid, static_cast<Qt::Key>(k.key));
        EXPECT_EQ(reads, k.reads);
        EXPECT_EQ(data_.ttCandidati.FieldByName("NOME").AsString(), k.candidate);
    }
    data_.ttCandidati.RemoveListener(id);
}

// A number another list holds: the notice, then the edit dialog again with everything as typed;
// a corrected number is stored, "Annulla" drops the edit.
TEST_F(ListsDialog, ARepeatedNumberGoesBackToTheDialogWithTheTextAsTyped) {
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    TdlgListaReg regional(data_);
    for (const char* name : {"Alfa", "Beta"}) {
        runner_.Then([=](QDialog& e) {
            Fill(dynamic_cast<TdlgElementi&>(e).eNumero()->value(), QString::fromLatin1(name))(e);
        });
        regional.bNuovaClick();
    }
    const auto listRows = [&] { return Rows("select NUMERO, NOME, SINDACO from LISTE order by NUMERO"); };
    const auto regionalRows = [&] { return Rows("select NUMERO, NOME from LISTAREG order by NUMERO"); };
    struct Case {
        const char* what;
        std::function<void()> edit;
        QString sindaco;  // null: no mayor field
        int corrected;    // 0: "Annulla"
        std::function<std::vector<std::string>()> rows;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"new list, corrected",
         [&] { d.bNuovaListaClick(); },
         QStringLiteral("Ugo Neri"),
         3,
         listRows,
         {"1|Prima|Sindaco", "2|Seconda|Sindaco", "3|Scritta|Ugo Neri"}},
        {"changed list, cancelled",
         [&] {
             SelectList(1);
             d.bModListaClick();
         },
         QStringLiteral("Eva Rossi"),
         0,
         listRows,
         {"1|Prima|Sindaco", "2|Seconda|Sindaco", "3|Scritta|Ugo Neri"}},
        {"changed list, corrected",
         [&] {
             SelectList(1);
             d.bModListaClick();
         },
         QStringLiteral("Eva Rossi"),
         4,
         listRows,
         {"1|Prima|Sindaco", "3|Scritta|Ugo Neri", "4|Scritta|Eva Rossi"}},
        {"new regional list, cancelled",
         [&] { regional.bNuovaClick(); },
         QString(),
         0,
         regionalRows,
         {"1|Alfa", "2|Beta"}},
        {"changed regional list, corrected",
         [&] {
             regional.grid()->selectRow(1);
             regional.bEditClick();
         },
         QString(),
         5,
         regionalRows,
         {"1|Alfa", "5|Scritta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter_.Clear();
        runner_.Then(Fill(1, QStringLiteral("Scritta"), c.sindaco));
        runner_.Then([&](QDialog& dlg) {
            auto& e = dynamic_cast<TdlgElementi&>(dlg);
            EXPECT_EQ(e.eNumero()->value(), 1);
            EXPECT_EQ(e.eNome()->text(), QStringLiteral("Scritta"));
            EXPECT_EQ(e.eSindaco()->isVisible(), !c.sindaco.isNull());
            if (!c.sindaco.isNull()) {
                EXPECT_EQ(e.eSindaco()->text(), c.sindaco);
            }
            if (c.corrected > 0) {
                e.eNumero()->setValue(c.corrected);
                e.btnOk()->click();
            } else {
                e.btnAnnulla()->click();
            }
        });
        c.edit();
        EXPECT_EQ(prompter_.Texts(),
                  std::vector<QString>{QString::fromUtf8("Il numero inserito non è unico")});
        EXPECT_EQ(c.rows(), c.expected);
    }
    EXPECT_EQ(d.grid2()->Model()->rowCount(), 3);
    EXPECT_EQ(regional.grid()->Model()->rowCount(), 2);
}

TEST_F(ListsDialog, AConfirmedDeletionOutlivesALaterCancelledOrFailedEdit) {
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    AddList(QStringLiteral("Terza"));
    SelectList(0);
    prompter_.Answer(true);
    d.bElimListaClick();
    // Another user sees the deletion at once.
    EXPECT_EQ(Lists(), (std::vector<std::string>{"2|Seconda", "3|Terza"}));

    // A cancelled change of another list rolls back only itself.
    SelectList(0);
    runner_.Then([](QDialog& dlg) {
        dynamic_cast<TdlgElementi&>(dlg).eNome()->setText(QStringLiteral("Cambiata"));
        Press("btnAnnulla")(dlg);
    });
    d.bModListaClick();
    // So does a refused one (a repeated number).
    prompter_.Answer(true);
    d.bElimListaClick();
    runner_.Then(Fill(3, QStringLiteral("Doppione")));
    runner_.Then(Press("btnAnnulla"));
    d.bNuovaListaClick();
    EXPECT_EQ(Lists(), std::vector<std::string>{"3|Terza"});
    EXPECT_EQ(data_.ttListe.RecordCount(), 1);
    EXPECT_EQ(data_.ttListe.FieldByName("NOME").AsString(), "Terza");
}

TEST_F(ListsDialog, ARowHeldByAnotherConnectionOrProcessIsNotEdited) {
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddCandidate(QStringLiteral("Anna"));
    const std::string file = folder_.Database().string();
    struct Case {
        const char* name;
        const char* holdSql;
        std::function<void()> change;
        std::function<void()> remove;
    };
    const auto removeList = [&] { d.bElimListaClick(); };
    const Case cases[] = {
        {"list", "update LISTE set NOME = NOME", [&] { d.bModListaClick(); }, removeList},
        {"list by double click", "update LISTE set NOME = NOME", [&] { d.grid2DblClick(); }, removeList},
        {"candidate", "update CANDIDATI set NOME = NOME", [&] { d.bModCandClick(); },
         [&] { d.bElimCandClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another process holds the row: two notices and no edit dialog.
        {
            prompter_.Clear();
            LockPeer holder(DB_LOCK_PEER, file, "hold", c.holdSql);
            ASSERT_EQ(holder.ReadLine(), "HELD");
            c.change();
            EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kHeld, kInUse}));
            EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
            EXPECT_EQ(holder.Wait(), 0);
        }
        // Another connection of this process holds it: the same.
        {
            prompter_.Clear();
            platform::db::testing::Connection other(folder_.Database());
            platform::db::Query q(other.database, other.transaction);
            q.SetSQL(c.holdSql);
            q.ExecSQL();
            c.change();
            EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kHeld, kInUse}));
        }
        // Nor is it deleted: the deletion is refused with the reason.
        {
            prompter_.Clear();
            LockPeer holder(DB_LOCK_PEER, file, "hold", c.holdSql);
            ASSERT_EQ(holder.ReadLine(), "HELD");
            prompter_.Answer(true);
            c.remove();
            ASSERT_EQ(prompter_.Texts().size(), 2U);
            EXPECT_TRUE(prompter_.Texts()[1].startsWith(kOtherDesk)) << prompter_.Texts()[1].toStdString();
            EXPECT_EQ(holder.Wait(), 0);
            EXPECT_EQ(Candidates().size(), 1U);
        }
        // This program holds it while its edit dialog is open; the other process is refused
        // until the edit ends.
        prompter_.Clear();
        runner_.Then([&](QDialog& dlg) {
            LockPeer tryer(DB_LOCK_PEER, file, "try", c.holdSql);
            EXPECT_EQ(tryer.ReadLine(), "LOCKED");
            EXPECT_EQ(tryer.Wait(), 0);
            Fill(1, QStringLiteral("Cambiata"))(dlg);
        });
        c.change();
        EXPECT_TRUE(prompter_.Texts().empty());
        LockPeer tryer(DB_LOCK_PEER, file, "try", c.holdSql);
        EXPECT_EQ(tryer.ReadLine(), "UPDATED");
        EXPECT_EQ(tryer.Wait(), 0);
    }
    EXPECT_EQ(Lists(), std::vector<std::string>{"1|Cambiata"});
    EXPECT_EQ(Candidates(), std::vector<std::string>{"1|1|Cambiata"});
}

TEST_F(ListsDialog, ARowAnotherUserDeletedIsToldAndDropped) {
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    AddCandidate(QStringLiteral("Anna"));
    // Another user deletes the candidate, then the list shown: both still on screen.
    folder_.Sql("delete from CANDIDATI;");
    d.bModCandClick();
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kGone});
    EXPECT_TRUE(data_.ttCandidati.IsEmpty());

    prompter_.Clear();
    folder_.Sql("delete from LISTE where NUMERO = 2;");
    ASSERT_EQ(data_.ttListe.FieldByName("NUMERO").AsInteger(), 2);
    d.bModListaClick();
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kGone});
    EXPECT_EQ(d.grid2()->Model()->rowCount(), 1);

    // A new candidate for a list another user deleted meanwhile is refused with the reason.
    prompter_.Clear();
    folder_.Sql("delete from LISTE;");
    AddCandidate(QStringLiteral("Orfano"));
    ASSERT_EQ(prompter_.Texts().size(), 1U);
    EXPECT_TRUE(prompter_.Texts()[0].startsWith(QString::fromUtf8("L'elemento non esiste più")));
    EXPECT_TRUE(Candidates().empty());
}

TEST_F(ListsDialog, KeepsTheRegionalListsOfARegionalElection) {
    folder_.Sql(
        "insert into CONTESTO (CONTESTO_ID, ANNO, TIPO, SIGLA, NOME, MAXVOCI, NUMCOL) "
        "values (3, 2016, 'REG', 'REG_2016', 'Elezioni Regionali 2016', 10, 1);");
    SetUpElection("REG", 0);
    TdlgDati& d = dialog();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Elezioni Regionali 2016"));
    EXPECT_TRUE(d.bListeReg()->isVisible());
    runner_.Then([&](QDialog& dlg) {
        auto& reg = dynamic_cast<TdlgListaReg&>(dlg);
        EXPECT_EQ(reg.windowTitle(), QStringLiteral("Liste Regionali"));
        EXPECT_FALSE(reg.bEdit()->isEnabled());
        for (const char* name : {"Alfa", "Beta", "Gamma"}) {
            runner_.Then([=](QDialog& e) {
                EXPECT_FALSE(dynamic_cast<TdlgElementi&>(e).eSindaco()->isVisible());
                Fill(dynamic_cast<TdlgElementi&>(e).eNumero()->value(), QString::fromLatin1(name))(e);
            });
            reg.bNuovaClick();
        }
        // Renumber Beta to 7, then a repeated number.
        ASSERT_TRUE(data_.ttListaReg.Locate({"NOME"}, {platform::db::Value::String("Beta")}));
        runner_.Then(Fill(7, QStringLiteral("Beta")));
        reg.bEditClick();
        runner_.Then(Fill(7, QStringLiteral("Delta")));
        runner_.Then(Press("btnAnnulla"));
        reg.bNuovaClick();
        EXPECT_EQ(prompter_.Texts(),
                  std::vector<QString>{QString::fromUtf8("Il numero inserito non è unico")});
        runner_.Then([](QDialog& e) {
            EXPECT_EQ(dynamic_cast<TdlgElementi&>(e).eNumero()->value(), 8);
            Press("btnAnnulla")(e);
        });
        reg.bNuovaClick();
        ASSERT_TRUE(data_.ttListaReg.Locate({"NOME"}, {platform::db::Value::String("Alfa")}));
        prompter_.Answer(true);
        reg.bElim()->trigger();
        EXPECT_EQ(prompter_.Texts().back(), QStringLiteral("Si vuole eliminare la lista selezionata ?"));
        EXPECT_EQ(reg.grid()->Model()->rowCount(), 2);
    });
    d.bListeRegClick();
    EXPECT_EQ(Rows("select NUMERO, NOME from LISTAREG order by NUMERO"),
              (std::vector<std::string>{"3|Gamma", "7|Beta"}));
    EXPECT_TRUE(Lists().empty());
    // The lists of any election but a municipal one have no mayor candidate.
    runner_.Then([](QDialog& e) {
        EXPECT_FALSE(dynamic_cast<TdlgElementi&>(e).eSindaco()->isVisible());
        EXPECT_FALSE(dynamic_cast<TdlgElementi&>(e).lblSindaco()->isVisible());
        Fill(1, QStringLiteral("Lista regionale"))(e);
    });
    d.bNuovaListaClick();
    EXPECT_EQ(Lists(), std::vector<std::string>{"1|Lista regionale"});
}

TEST_F(ListsDialog, LooksRight) {
    TdlgDati& d = dialog();
    for (const char* name : {"Insieme per la Citt\xE0", "Lista Civica Futuro", "Partito del Lavoro"}) {
        AddList(QString::fromLatin1(name));
    }
    SelectList(0);
    for (const char* name : {"Rossi Mario", "Bianchi Anna", "Verdi Giuseppe", "Esposito Lucia"}) {
        AddCandidate(QString::fromLatin1(name));
    }
    d.show();
    const QImage image = d.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 900);
    // Look at it: SELVANTO_SCREENSHOT names where to keep the picture.
    const QByteArray where = qgetenv("SELVANTO_SCREENSHOT");
    if (!where.isEmpty()) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(where)));
    }
}

// At the dialog's default size every button of both tool bars shows (none behind the overflow
// arrow) and a name of 60 capitals shows whole in both grids, with the desktop's text large.
TEST_F(ListsDialog, ShowsEveryButtonAndLongNamesAtItsDefaultSize) {
    testing::ScopedLargerFont font(12);
    const QString longName = QStringLiteral("LISTA CIVICA PER IL RINNOVAMENTO DI SANT'AGATA DE' GOTI E FR");
    ASSERT_EQ(longName.size(), 60);
    TdlgDati& d = dialog();
    AddList(longName);
    SelectList(0);
    AddCandidate(QStringLiteral("DELL'ACQUA BENEDETTI MARIA GIOVANNA ANTONIETTA DETTA NINNI X"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (QAction* a :
         {d.bNuovaLista(), d.bModLista(), d.bElimLista(), d.bNuovoCand(), d.bModCand(), d.bElimCand()}) {
        SCOPED_TRACE(a->objectName().toStdString());
        QToolButton* button = nullptr;
        for (QToolButton* b : d.findChildren<QToolButton*>()) {
            if (b->defaultAction() == a) {
                button = b;
            }
        }
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
    }
    for (DatasetGrid* grid : {d.grid2(), d.grid3()}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        const QModelIndex name = grid->model()->index(0, 1);
        const QString text = name.data().toString();
        ASSERT_EQ(text.size(), 60);
        const QRect cell = grid->visualRect(name);
        EXPECT_GE(cell.width(), grid->fontMetrics().horizontalAdvance(text) + 8);
        EXPECT_LE(cell.right(), grid->viewport()->width());
    }
    const QByteArray where = qgetenv("SELVANTO_SCREENSHOT");
    if (!where.isEmpty()) {
        EXPECT_TRUE(d.grab().save(QString::fromLocal8Bit(where)));
    }
}

// Two desks on one database: this desk's lists dialog is open, the other desk is a program
// instance in a process of its own that works in its own lists dialog.
class OtherDesk : public ListsDialog {
  protected:
    // The other desk runs one command of its lists dialog to its end and closes.
    void OtherDeskDoes(const char* command, const std::string& change, const char* said) {
        LockPeer desk(INSTANCE_PEER, folder_.Dir().string(), command, change);
        ASSERT_EQ(desk.ReadLine(), said);
        EXPECT_EQ(desk.Wait(), 0);
        EXPECT_EQ(desk.ReadLine(), "CLOSED");
    }
};

// Once a change of this desk is stored, deleted or cancelled, its grids show what the database
// holds now, the other desk's changes of the lists and candidates included, on the same rows.
TEST_F(OtherDesk, EveryChangeEndedHereShowsWhatTheOtherDeskStored) {
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    AddList(QStringLiteral("Terza"));
    SelectList(1);
    AddCandidate(QStringLiteral("Anna"));
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> otherDesk;  // command, change
        std::function<void()> here;
        std::vector<std::string> lists;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"a list renamed here",
         {{"rename", "2=Seconda Altrove"}},
         [&] {
             SelectList(0);
             runner_.Then(Fill(1, QStringLiteral("Uno")));
             d.bModLista()->trigger();
         },
         {"1 Uno", "2 Seconda Altrove", "3 Terza"},
         {}},
        {"a candidate added here",
         {{"rename", "3=Terza Altrove"}, {"rename", "2.1=Annalisa"}},
         [&] {
             SelectList(1);
             d.grid3()->selectRow(0);
             AddCandidate(QStringLiteral("Bruno"));
         },
         {"1 Uno", "2 Seconda Altrove", "3 Terza Altrove"},
         {"1 Annalisa", "2 Bruno"}},
        {"a candidate deleted here",
         {{"rename", "1=Uno Altrove"}, {"rename", "2.1=Anita"}},
         [&] {
             prompter_.Answer(true);
             d.bElimCand()->trigger();
         },
         {"1 Uno Altrove", "2 Seconda Altrove", "3 Terza Altrove"},
         {"1 Anita"}},
        {"a candidate's change cancelled here",
         {{"rename", "3=Terza Ultima"}},
         [&] {
             runner_.Then(Press("btnAnnulla"));
             d.bModCand()->trigger();
         },
         {"1 Uno Altrove", "2 Seconda Altrove", "3 Terza Ultima"},
         {"1 Anita"}},
        {"a list deleted here",
         {{"add", "4=Quarta Altrove"}},
         [&] {
             SelectList(2);
             prompter_.Answer(true);
             d.bElimLista()->trigger();
         },
         {"1 Uno Altrove", "2 Seconda Altrove", "4 Quarta Altrove"},
         {"1 Anita"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [command, change] : c.otherDesk) {
            OtherDeskDoes(command, change, command == std::string("add") ? "ADDED" : "RENAMED");
        }
        c.here();
        EXPECT_EQ(GridRows(*d.grid2()), c.lists);
        EXPECT_EQ(GridRows(*d.grid3()), c.candidates);
    }
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|Uno Altrove", "2|Seconda Altrove", "4|Quarta Altrove"}));
}

// A list the clerk makes current, by a click or a key, shows as stored now beside its candidates,
// which are read as it becomes current: when the other desk changed it, every list is read again;
// an unchanged list costs no reading of the lists.
TEST_F(OtherDesk, AListChosenHereShowsBesideItsCandidatesAsStoredNow) {
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    AddList(QStringLiteral("Terza"));
    SelectList(1);
    AddCandidate(QStringLiteral("Anna"));
    SelectList(0);
    QCoreApplication::processEvents();
    int listReads = 0;
    const int id = data_.ttListe.AddListener(
        [&](platform::db::DatasetEvent e) { listReads += e == platform::db::DatasetEvent::Opened ? 1 : 0; });
    const auto click = [&](int row) {
        QTableView* grid = d.grid2();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 1)).center());
    };
    struct Case {
        const char* what;
        std::vector<std::string> otherDesk;  // renames
        std::function<void()> here;
        int listReads;
        std::vector<std::string> lists;
        std::vector<std::string> candidates;
    };
    const Case cases[] = {
        {"a click on a list renamed there, whose candidate was renamed too",
         {"2=Seconda Altrove", "2.1=Annalisa", "3=Terza Altrove"},
         [&] { click(1); },
         1,
         {"1 Prima", "2 Seconda Altrove", "3 Terza Altrove"},
         {"1 Annalisa"}},
        {"a key down to a list that is as it was",
         {"1=Prima Altrove"},
         [&] { QTest::keyClick(d.grid2(), Qt::Key_Down); },
         0,
         {"1 Prima", "2 Seconda Altrove", "3 Terza Altrove"},
         {}},
        {"control and home to a list renamed there",
         {"1=Prima Ultima"},
         [&] { QTest::keyClick(d.grid2(), Qt::Key_Home, Qt::ControlModifier); },
         1,
         {"1 Prima Ultima", "2 Seconda Altrove", "3 Terza Altrove"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& change : c.otherDesk) {
            OtherDeskDoes("rename", change, "RENAMED");
        }
        listReads = 0;
        c.here();
        QCoreApplication::processEvents();
        EXPECT_EQ(listReads, c.listReads);
        EXPECT_EQ(GridRows(*d.grid2()), c.lists);
        EXPECT_EQ(GridRows(*d.grid3()), c.candidates);
    }
    data_.ttListe.RemoveListener(id);
    EXPECT_TRUE(prompter_.Texts().empty());
}

// The other desk takes the number this desk proposed while its edit dialog is open: after "Il
// numero inserito non è unico" the grid behind the dialog shows the other desk's row beside the
// row as typed here, and the corrected number stores it.
TEST_F(OtherDesk, ANumberTakenMeanwhileShowsInTheGridBehindTheDialog) {
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    TdlgListaReg regional(data_);
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string otherDesk;  // the list the other desk adds meanwhile
        int typed;
        const char* name;
        DatasetGrid* grid;
        std::vector<std::string> behindTheDialog;
        int corrected;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"new list",
         [&] { d.bNuovaLista()->trigger(); },
         "3=Terza Altrove",
         3,
         "Terza",
         d.grid2(),
         {"1 Prima", "2 Seconda", "3 Terza Altrove", "3 Terza"},
         4,
         {"1 Prima", "2 Seconda", "3 Terza Altrove", "4 Terza"}},
        {"changed list",
         [&] {
             SelectList(0);
             d.bModLista()->trigger();
         },
         "5=Quinta Altrove",
         5,
         "Prima Cambiata",
         d.grid2(),
         {"5 Prima Cambiata", "2 Seconda", "3 Terza Altrove", "4 Terza", "5 Quinta Altrove"},
         6,
         {"2 Seconda", "3 Terza Altrove", "4 Terza", "5 Quinta Altrove", "6 Prima Cambiata"}},
        {"new regional list",
         [&] { regional.bNuova()->trigger(); },
         "R.1=Alfa Altrove",
         1,
         "Alfa",
         regional.grid(),
         {"1 Alfa Altrove", "1 Alfa"},
         2,
         {"1 Alfa Altrove", "2 Alfa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter_.Clear();
        runner_.Then([&](QDialog& dlg) {
            OtherDeskDoes("add", c.otherDesk, "ADDED");
            Fill(c.typed, QString::fromLatin1(c.name))(dlg);
        });
        runner_.Then([&](QDialog& dlg) {
            auto& e = dynamic_cast<TdlgElementi&>(dlg);
            EXPECT_EQ(GridRows(*c.grid), c.behindTheDialog);
            EXPECT_EQ(e.eNumero()->value(), c.typed);
            EXPECT_EQ(e.eNome()->text(), QString::fromLatin1(c.name));
            e.eNumero()->setValue(c.corrected);
            e.btnOk()->click();
        });
        c.edit();
        EXPECT_EQ(prompter_.Texts(),
                  std::vector<QString>{QString::fromUtf8("Il numero inserito non è unico")});
        EXPECT_EQ(GridRows(*c.grid), c.after);
    }
    EXPECT_EQ(Rows("select NUMERO, NOME, SINDACO from LISTE order by NUMERO"),
              (std::vector<std::string>{"2|Seconda|Sindaco", "3|Terza Altrove|", "4|Terza|",
                                        "5|Quinta Altrove|", "6|Prima Cambiata|Sindaco"}));
    EXPECT_EQ(Rows("select NUMERO, NOME from LISTAREG order by NUMERO"),
              (std::vector<std::string>{"1|Alfa Altrove", "2|Alfa"}));
}

// The other desk holds a list in its open edit dialog: every write of this desk that meets it is
// refused saying in Italian that another desk is changing the same lists and that nothing was
// changed, with the engine's text only as a detail after it; the grids then show what the other
// desk stored before. "Modifica" keeps the row-lock test's own notices.
TEST_F(OtherDesk, AWriteThatMeetsTheOtherDesksEditSaysSoAndChangesNothing) {
    const QString replace = QString::fromUtf8(
        "Attenzione. Questa procedura eliminerà tutti i dati inseriti sostituendoli con quelli presenti "
        "nel file o sul server. Si vuole continuare ?");
    const QString conform = QString::fromUtf8(
        "Prima di procedere con questa operazione, assicurarsi che il file excel di cui si dispone sia "
        "conforme alla specifica.");
    TdlgDati& d = dialog();
    AddList(QStringLiteral("Prima"));
    AddList(QStringLiteral("Seconda"));
    SelectList(0);
    AddCandidate(QStringLiteral("Anna"));
    platform::ui::ScriptedFilePicker picker;
    d.SetImportSeams(&picker, nullptr, nullptr);
    folder_.WriteFile("liste.xml",
                      "<r><TipoElezione>COM</TipoElezione><AreaGeografica><CodiceArea>I</CodiceArea>"
                      "<DescrizioneArea>N</DescrizioneArea><Lista><NumeroLista>1</NumeroLista><NomeLista>"
                      "NUOVA</NomeLista></Lista></AreaGeografica></r>");

    OtherDeskDoes("rename", "2=Seconda Altrove", "RENAMED");
    LockPeer desk(INSTANCE_PEER, folder_.Dir().string(), "hold", "1=Prima in corso");
    ASSERT_EQ(desk.ReadLine(), "EDITING");
    struct Case {
        const char* what;
        std::function<void()> write;
        std::vector<QString> asked;  // what this desk was asked before the refusal
    };
    const Case cases[] = {
        {"the list deleted",
         [&] {
             SelectList(0);
             prompter_.Answer(true);
             d.bElimLista()->trigger();
         },
         {QStringLiteral("Si vuole eliminare la lista ?")}},
        {"a workbook imported",
         [&] {
             picker.Choose(QString::fromStdString(
                 testsupport::RepositoryPath("doc/specxls/esempio_liste.xls").string()));
             prompter_.Answer(true);
             d.DaExcel1()->trigger();
         },
         {conform, replace}},
        {"an XML document imported",
         [&] {
             picker.Choose(QString::fromStdString((folder_.Dir() / "liste.xml").string()));
             prompter_.Answer(true);
             runner_.Then([](QDialog& a) {
                 dynamic_cast<TdlgSceltaArea&>(a).grid()->selectRow(0);
                 dynamic_cast<TdlgSceltaArea&>(a).btnOk()->click();
             });
             d.mnuImpFileClick();
         },
         {replace}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter_.Clear();
        c.write();
        std::vector<QString> texts = prompter_.Texts();
        ASSERT_EQ(texts.size(), c.asked.size() + 1);
        const QString refusal = texts.back();
        texts.pop_back();
        EXPECT_EQ(texts, c.asked);
        EXPECT_TRUE(refusal.startsWith(kOtherDesk)) << refusal.toStdString();
        EXPECT_TRUE(refusal.mid(kOtherDesk.size()).contains(QStringLiteral("concurrent update")))
            << refusal.toStdString();
        EXPECT_EQ(prompter_.Messages().back().icon, MessageIcon::Warning);
        EXPECT_EQ(Lists(), (std::vector<std::string>{"1|Prima", "2|Seconda Altrove"}));
        EXPECT_EQ(GridRows(*d.grid2()), (std::vector<std::string>{"1 Prima", "2 Seconda Altrove"}));
    }
    // A third desk renames the other list meanwhile: the refused "Modifica" shows it too.
    OtherDeskDoes("rename", "2=Seconda Ultima", "RENAMED");
    prompter_.Clear();
    SelectList(0);
    d.bModLista()->trigger();
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{kHeld, kInUse}));
    EXPECT_EQ(GridRows(*d.grid2()), (std::vector<std::string>{"1 Prima", "2 Seconda Ultima"}));

    EXPECT_EQ(desk.Wait(), 0);
    EXPECT_EQ(desk.ReadLine(), "CANCELLED");
    EXPECT_EQ(desk.ReadLine(), "CLOSED");
    // Nothing of the refused writes waits for this desk's next commit.
    data_.Transaction1.CommitRetaining();
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1|Prima", "2|Seconda Ultima"}));
    EXPECT_EQ(Candidates(), std::vector<std::string>{"1|1|Anna"});
}

}  // namespace
}  // namespace app
