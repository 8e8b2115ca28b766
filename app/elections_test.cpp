/*
 * Tests the election set-up, the lists dialog's write failures and the failure classification
 * against a real database. Each test scripts what the next modal dialog does with runner_.Then
 * before the call that opens it, then checks the notices the prompter recorded, the stored rows
 * and the dataset's state. ConfigureElection is followed through a new election, a cancelled and a
 * changed one, a row another process holds, a row another desk deleted, and an update a trigger
 * refuses. WriteFailures drives bNuovaListaClick through the list edit dialog with one failure of
 * each kind, and FailureKinds checks ClassifyFailure on DbError values built by hand.
 */
#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <string_view>

#include "app/ddati.h"
#include "app/dialogs.h"
#include "app/edit_pattern.h"
#include "app/fmain.h"
#include "app/lists_fixture.h"
#include "platform/db/error.h"
#include "platform/ui/shell_opener.h"

namespace app {
namespace {

using platform::db::DbError;
using platform::db::testing::LockPeer;
using platform::ui::MessageIcon;
using testing::ElectionFixture;

// The notice the set-up dialog gives when "Ok" is pressed with no context chosen; the first test
// expects it exactly once.
const QString kChooseContext = QStringLiteral("Va indicato il contesto");
// LockCurrentRow's Warning text for a row another connection holds; ConfigureElection follows it
// with its own Information notice.
const QString kHeld = QString::fromUtf8("Il record selezionato è utilizzato da un altro utente!");

class ElectionSetUp : public ElectionFixture {};

TEST_F(ElectionSetUp, ANewElectionNeedsAContextAndIsStoredWithIt) {
    // The callback runs while ConfigureElection's modal dialog is showing, so it is registered
    // before that call.
    runner_.Then([](QDialog& d) {
        auto& dialog = dynamic_cast<TdlgElezione&>(d);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Scheda configurazione elezione"));
        EXPECT_EQ(dialog.eNome()->text(), QStringLiteral("Elezioni Comunali 2016"));
        EXPECT_EQ(dialog.eTipo()->text(), QStringLiteral("COM"));
        ASSERT_EQ(dialog.eArea()->count(), 2);  // the contexts of 2016 and "COM"
        // A new election has no context yet, so nothing is selected.
        EXPECT_EQ(dialog.eArea()->currentIndex(), -1);
        EXPECT_FALSE(dialog.btnDati()->isVisible());
        // "Ok" before a context is chosen: the notice, and the dialog stays open.
        dialog.btnOk()->click();
        // A refused "Ok" keeps the dialog open for a second try.
        EXPECT_TRUE(dialog.isVisible());
        dialog.eArea()->setCurrentIndex(1);
        dialog.btnOk()->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    // The new row is appended and posted before the dialog opens; the second "Ok" commits it
    // through ConfirmEdit.
    data_.ConfigureElection("COM", 2016);
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{kChooseContext});
    EXPECT_EQ(Rows("select ANNO, TIPO, NOME, CONTESTO_ID from ELEZIONE"),
              std::vector<std::string>{"2016|COM|Elezioni Comunali 2016|2"});
    // The looked-up context name is there only because ConfigureElection refreshes the row from
    // the database after the commit.
    EXPECT_EQ(data_.ttElezione.FieldByName("lkCONTESTO").AsString(),
              "Elezioni del Consiglio Comunale 2016 (comuni oltre 15.000 abitanti)");
    EXPECT_FALSE(data_.ttContesto.Active());  // closed with the dialog
}

TEST_F(ElectionSetUp, CancellingLeavesNothingAndAChangeIsStored) {
    runner_.Then(Press("btnAnnulla"));
    data_.ConfigureElection("COM", 2016);
    // The cancel rolls back the row posted before the dialog, so the table and the dataset are
    // both empty again.
    EXPECT_TRUE(Rows("select * from ELEZIONE").empty());
    EXPECT_TRUE(data_.ttElezione.IsEmpty());

    SetUpElection("COM", 0);
    runner_.Then([](QDialog& d) {
        auto& dialog = dynamic_cast<TdlgElezione&>(d);
        EXPECT_EQ(dialog.eArea()->currentIndex(), 0);  // the stored context is shown
        dialog.eArea()->setCurrentIndex(1);
        dialog.btnOk()->click();
    });
    // With a stored election the dialog opens on its context, index 0; choosing index 1 and "Ok"
    // stores context 2.
    data_.ConfigureElection("COM", 2016);
    EXPECT_EQ(Rows("select CONTESTO_ID from ELEZIONE"), std::vector<std::string>{"2"});
    // A cancelled change keeps the stored context.
    runner_.Then([](QDialog& d) {
        dynamic_cast<TdlgElezione&>(d).eArea()->setCurrentIndex(0);
        Press("btnAnnulla")(d);
    });
    // Here the index is changed back to 0 but cancelled, so the rollback leaves context 2 and no
    // notice is given.
    data_.ConfigureElection("COM", 2016);
    EXPECT_EQ(Rows("select CONTESTO_ID from ELEZIONE"), std::vector<std::string>{"2"});
    EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(ElectionSetUp, AnElectionAnotherProcessHoldsIsNotOpened) {
    SetUpElection();
    // Another process holds the row with an uncommitted update; reading "HELD" waits until the
    // lock is taken, so the no-wait test in LockCurrentRow meets it.
    LockPeer holder(DB_LOCK_PEER, folder_.Database().string(), "hold", "update ELEZIONE set NOME = NOME");
    ASSERT_EQ(holder.ReadLine(), "HELD");
    data_.ConfigureElection("COM", 2016);  // no dialog may show: none is scripted
    // Two notices in this order: the Warning from LockCurrentRow, then ConfigureElection's
    // Information; no dialog opens.
    EXPECT_EQ(prompter_.Texts(),
              (std::vector<QString>{kHeld,
                                    QString::fromUtf8("Il record selezionato è in uso da un'altro utente")}));
    EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(ElectionSetUp, AnElectionAnotherDeskDeletedIsToldAndNotOpened) {
    SetUpElection();
    // The dataset still shows the deleted row, so Locate finds it and RefreshRow then fails with
    // row-not-found.
    folder_.Sql("delete from ELEZIONE;");  // another desk, committed
    data_.ConfigureElection("COM", 2016);  // no dialog may show: none is scripted
    EXPECT_EQ(prompter_.Texts(),
              std::vector<QString>{QString::fromUtf8(
                  "L'elemento selezionato non esiste più: è stato eliminato da un altro utente.")});
    EXPECT_TRUE(Rows("select ELEZIONE_ID from ELEZIONE").empty());
    // LockCurrentRow reopened the dataset after the notice, so it now shows no rows.
    EXPECT_TRUE(data_.ttElezione.IsEmpty());  // the grid shows what is there
}

TEST_F(ElectionSetUp, ALockTestThatFailsForAnotherReasonOpensNoDialog) {
    SetUpElection();
    // Every change of an election is refused by the database, for a reason of its own.
    folder_.Sql("create exception E_BLOCCO 'aggiornamento bloccato';");
    // The trigger makes the unchanged write in LockCurrentRow fail with a cause that is not a lock
    // conflict, so the failure is classified Other.
    folder_.Sql(
        "set term ^ ;\n"
        "create trigger T_BLOCCO for ELEZIONE before update as begin exception E_BLOCCO; end^\n"
        "set term ; ^\n");
    data_.ConfigureElection("COM", 2016);  // no dialog may show: none is scripted
    // One generic "Errore del database:" Warning carrying the engine's exception text, and the
    // Cancel leaves the dataset browsing.
    ASSERT_EQ(prompter_.Messages().size(), 1U);
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(prompter_.Messages()[0].text.startsWith(QStringLiteral("Errore del database:")));
    EXPECT_TRUE(prompter_.Messages()[0].text.contains(QStringLiteral("aggiornamento bloccato")));
    EXPECT_EQ(data_.ttElezione.State(), platform::db::DatasetState::Browse);
}

TEST_F(ElectionSetUp, OpeningTheListsOfAMissingElectionOffersOnlyTheSetUp) {
    // Declining the question shows no dialog at all.
    prompter_.Answer(false);
    data_.OpenElectionData("COM", 2016);
    EXPECT_TRUE(runner_.Shown().empty());

    prompter_.Answer(true);
    runner_.Then(ChooseContext(0));
    data_.OpenElectionData("COM", 2016);
    EXPECT_EQ(runner_.Shown(), std::vector<std::string>{"dlgElezione"});
    const QString ask =
        QStringLiteral("Va configurata prima l'elezione del tipo corrispondente. Lo vuoi fare adesso ?");
    // The question is asked once for each call that finds no election.
    EXPECT_EQ(prompter_.Texts(), (std::vector<QString>{ask, ask}));
    EXPECT_EQ(prompter_.Messages()[0].icon, MessageIcon::Information);

    // Now the election is there: the lists dialog opens.
    runner_.Then([](QDialog& d) { EXPECT_EQ(d.objectName(), QStringLiteral("dlgDati")); });
    data_.OpenElectionData("COM", 2016);
    EXPECT_EQ(runner_.Shown().back(), "dlgDati");
}

// The menu entries lead to the set-up dialog and then to the lists dialog, in that order, with no
// notice.
TEST_F(ElectionSetUp, TheMainWindowsEntriesReachTheDialogs) {
    platform::ui::ScriptedShellOpener shell;
    PlaceholderDialogs dialogs(prompter_);
    TfrmMain window(data_.ProgramDir(), prompter_, shell, dialogs);
    runner_.Then(ChooseContext(0));
    window.Opzioni1()->trigger();
    runner_.Then([](QDialog& d) { dynamic_cast<TdlgDati&>(d).bUscita()->trigger(); });
    window.ListeeCandidati1()->trigger();
    EXPECT_EQ(runner_.Shown(), (std::vector<std::string>{"dlgElezione", "dlgDati"}));
    EXPECT_TRUE(prompter_.Texts().empty());
}

// Each failure of a write is told by its cause; only a repeated number says so.
// Each context shows whole in the set-up dialog's choice, the longest included, with the
// desktop's text large.
TEST_F(ElectionSetUp, EveryContextShowsWholeInItsChoice) {
    // A 12-point desktop font makes the longest context text wider.
    testing::ScopedLargerFont font(12);
    runner_.Then([](QDialog& d) {
        auto& dialog = dynamic_cast<TdlgElezione&>(d);
        QComboBox* combo = dialog.eArea();
        ASSERT_EQ(combo->count(), 2);
        for (int i = 0; i < combo->count(); ++i) {
            SCOPED_TRACE(combo->itemText(i).toStdString());
            combo->setCurrentIndex(i);
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.frame = true;
            // The width available for text inside the combo box's frame must hold the item's full
            // advance width, and the box must lie inside the dialog.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
            EXPECT_TRUE(dialog.rect().contains(combo->geometry()));
        }
        // When the variable is set, the dialog is also saved as an image at that path.
        const QByteArray where = qgetenv("SELVANTO_SCREENSHOT");
        if (!where.isEmpty()) {
            EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(where)));
        }
        dialog.btnAnnulla()->click();
    });
    data_.ConfigureElection("COM", 2016);
}

class WriteFailures : public ElectionFixture {};

TEST_F(WriteFailures, AreReportedByTheirRealCause) {
    SetUpElection();
    folder_.Sql("insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO) values (100, 1, 'Prima', 1);");
    data_.ttListe.Close();
    data_.ttListe.Open();
    TdlgDati dialog(data_);

    struct Case {
        const char* name;
        std::function<void()> before;  // runs while the edit dialog is open
        int number;
        QString text;
        const char* expected;  // start of the message
        MessageIcon icon;
    };
    std::unique_ptr<platform::db::testing::Connection> other;
    // Every case adds a list in the edit dialog; the first list already holds number 1.
    const Case cases[] = {
        {"repeated number",
         {},
         1,
         QStringLiteral("Seconda"),
         "Il numero inserito non è unico",
         MessageIcon::Information},
        {"text too long",
         {},
         2,
         QString(300, QLatin1Char('x')),
         "Il testo inserito è troppo lungo.",
         MessageIcon::Warning},
        // Another user is storing number 3 and has not committed yet: the engine refuses the
        // number at once, as taken.
        {"number another user is storing",
         [&] {
             // A second connection inserts number 3 without committing, so the unique index
             // refuses this program's insert of the same number at once.
             other = std::make_unique<platform::db::testing::Connection>(folder_.Database());
             platform::db::Query q(other->database, other->transaction);
             q.SetSQL("insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO) values (200, 1, 'Altra', 3)");
             q.ExecSQL();
         },
         3, QStringLiteral("Terza"), "Il numero inserito non è unico", MessageIcon::Information},
        {"connection lost",
         [&] {
             // Another session ends this program's attachment.
             folder_.Sql("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection;");
         },
         4, QStringLiteral("Quarta"), "La connessione al database si è interrotta.", MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter_.Clear();
        runner_.Then([&](QDialog& d) {
            auto& edit = dynamic_cast<TdlgElementi&>(d);
            // The edit allows 300 characters, so the too-long text reaches the database and the
            // engine truncation error is what gets reported.
            edit.eNome()->setMaxLength(32767);  // as if the edit allowed more than the column
            edit.eNumero()->setValue(c.number);
            edit.eNome()->setText(c.text);
            if (c.before) {
                c.before();
            }
            edit.btnOk()->click();
        });
        // A repeated number goes back to the dialog with the text as typed; cancelled there.
        if (std::string_view(c.expected) == "Il numero inserito non è unico") {
            runner_.Then([&](QDialog& d) {
                EXPECT_EQ(dynamic_cast<TdlgElementi&>(d).eNome()->text(), c.text);
                Press("btnAnnulla")(d);
            });
        }
        dialog.bNuovaListaClick();
        ASSERT_FALSE(prompter_.Messages().empty());
        EXPECT_TRUE(prompter_.Messages()[0].text.startsWith(QString::fromUtf8(c.expected)))
            << prompter_.Messages()[0].text.toStdString();
        EXPECT_EQ(prompter_.Messages()[0].icon, c.icon);
        // The other connection is ended before the next case; Lists then shows that no case stored
        // anything beyond "1|Prima".
        other.reset();
        EXPECT_EQ(Lists(), std::vector<std::string>{"1|Prima"});
    }
}

TEST(FailureKinds, FollowTheEnginesCodes) {
    struct Case {
        const char* name;
        DbError error;
        FailureKind kind;
    };
    // Only a unique violation whose constraint name contains "_NUMERO" counts as a repeated
    // number; another key, such as "INTEG_5", is Other.
    const Case cases[] = {
        {"unique number",
         DbError("violation of PRIMARY or UNIQUE KEY constraint \"UQ_LISTE_NUMERO\" on table \"LISTE\"", -803,
                 isc_unique_key_violation),
         FailureKind::DuplicateNumber},
        {"unique key",
         DbError("violation of PRIMARY or UNIQUE KEY constraint \"INTEG_5\"", -803, isc_unique_key_violation),
         FailureKind::Other},
        {"lock", DbError("lock conflict on no wait transaction", -913, isc_lock_conflict),
         FailureKind::HeldByOther},
        {"truncation",
         DbError("arithmetic exception", -802, isc_arith_except, {isc_arith_except, isc_string_truncation}),
         FailureKind::TooLong},
        {"numeric overflow", DbError("arithmetic exception", -802, isc_arith_except, {isc_arith_except}),
         FailureKind::Other},
        {"network", DbError("Error writing data to the connection.", -902, isc_network_error),
         FailureKind::ConnectionLost},
        {"row gone", DbError("ttListe: the current row no longer exists in the database", 100),
         FailureKind::RowGone},
        {"master gone", DbError("violation of FOREIGN KEY constraint", -530, isc_foreign_key),
         FailureKind::RowGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyFailure(c.error), c.kind);
    }
    // An exception that is not a DbError is always Other.
    EXPECT_EQ(ClassifyFailure(std::runtime_error("x")), FailureKind::Other);
}

}  // namespace
}  // namespace app
