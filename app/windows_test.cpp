/*
 * Drives the program's Qt windows under Google Test: the main window's tree, menus, close
 * question, manual, about box and splash, then whole runs of the program on a real program folder,
 * the start-failure texts, message boxes, Italian Qt texts, action pictures and small helpers.
 * Dialogs, questions and shell requests go to recording objects (RecordingDialogs,
 * ScriptedPrompter, ScriptedShellOpener) that the tests read back afterwards. A modal window is
 * inspected by queuing a zero-delay timer before the call that blocks, so the timer fires inside
 * that window's own event loop. RestartAfterUpdate and Ente are globals that the fixtures reset so
 * that one test cannot leak into another.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/datamodule.h"
#include "app/dialogs.h"
#include "app/fmain.h"
#include "app/pictures.h"
#include "app/print_labels.h"
#include "app/program.h"
#include "app/splashscreen.h"
#include "app/start_failure.h"
#include "app/test_support.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"
#include "testsupport/scoped_temp_dir.h"

namespace app {
namespace {

using platform::ui::ScriptedPrompter;
using platform::ui::ScriptedShellOpener;

// Writes down which dialog the window asked for.
class RecordingDialogs final : public MainDialogs {
  public:
    // Returned by Settings; the program test sets it true so that the window treats the settings
    // dialog as accepted.
    bool settingsResult = false;
    // Each request is appended as a short text, for example "configure COM 2016", and tests
    // compare the whole list in order.
    std::vector<std::string> calls;
    bool Settings(QWidget*) override {
        calls.emplace_back("settings");
        return settingsResult;
    }
    // The tree node asks with autoStart true ("update auto"); the menu entry asks with false
    // ("update wait").
    void UpdateCheck(QWidget*, bool autoStart) override {
        calls.emplace_back(autoStart ? "update auto" : "update wait");
    }
    void ConfigureElection(const std::string& type, int year) override {
        calls.push_back("configure " + type + " " + std::to_string(year));
    }
    void OpenElectionData(const std::string& type, int year) override {
        calls.push_back("lists " + type + " " + std::to_string(year));
    }
};

// Makes the application object before any widget of the fixture.
struct ApplicationFirst {
    // Declared as the fixture's first member, so the application object exists before the window
    // member, which is constructed later in declaration order.
    ApplicationFirst() { testing::EnsureApplication(); }
};

// Members are built in declaration order: the application first, then the prompter, shell and
// dialogs, then window_, which holds references to them; they are destroyed after the window.
class MainWindow : public ::testing::Test {
  protected:
    // RestartAfterUpdate decides whether closing asks the question; it is reset on both ends so
    // that a test that sets it true leaves no trace.
    MainWindow() { RestartAfterUpdate = false; }
    ~MainWindow() override { RestartAfterUpdate = false; }

    // Scrolling first keeps the item's rectangle inside the viewport; the click lands on the
    // item's centre, so selection and action follow the same path as a user's click.
    void Click(QTreeWidgetItem* node) {
        QTreeWidget* tree = window_.tree1();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    // Searches the whole tree for an exact text and returns the first match, or nullptr when there
    // is none, which callers check with ASSERT_NE.
    QTreeWidgetItem* Node(const QString& text) {
        const auto found = window_.tree1()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    ApplicationFirst application_;
    ScriptedPrompter prompter_;
    // Built with false: in the manual test an opener built this way makes the window report that
    // the file could not be opened.
    ScriptedShellOpener shell_{false};
    RecordingDialogs dialogs_;
    // Built last, over the recording members above it; the folder given ends with a slash.
    TfrmMain window_{"/opt/selvanto/", prompter_, shell_, dialogs_};
};

TEST_F(MainWindow, BuildsTheTreeMenusAndPages) {
    window_.show();
    QTreeWidget* tree = window_.tree1();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Selvanto");
    EXPECT_EQ(tree->currentItem(), root);
    // image is the integer the window stores under Qt::UserRole in column 0; bold marks the root
    // and the year group.
    struct Expected {
        const char* text;
        const char* parent;
        int image;
        bool bold;
    };
    const Expected nodes[] = {
        {"Selvanto", nullptr, 0, true},
        {"Impostazione dati dell'Ente", "Selvanto", 1, false},
        {"Verifica aggiornamenti", "Selvanto", 2, false},
        {"Annualità", "Selvanto", 0, true},
        {"Anno 2016", "Annualità", 5, false},
        {"Comunali ...", "Anno 2016", 5, false},
    };
    // Checks each node's parent text (an empty QString for the top level), picture, boldness, and
    // that every node with children is expanded.
    for (const Expected& e : nodes) {
        QTreeWidgetItem* node = Node(QString::fromUtf8(e.text));
        ASSERT_NE(node, nullptr) << e.text;
        EXPECT_EQ(node->parent() ? node->parent()->text(0) : QString(),
                  e.parent ? QString::fromUtf8(e.parent) : QString());
        EXPECT_EQ(node->data(0, Qt::UserRole).toInt(), e.image) << e.text;
        EXPECT_EQ(node->font(0).bold(), e.bold) << e.text;
        EXPECT_TRUE(node->childCount() == 0 || node->isExpanded()) << e.text;
    }
    EXPECT_EQ(window_.windowTitle(), "Selvanto - Compilazione verbali per le sezioni elettorali");
    // Pages are switched by the tree rather than by tabs, so the tab bar is hidden and the home
    // page is current at start.
    EXPECT_FALSE(window_.pagine()->tabBar()->isVisible());
    EXPECT_EQ(window_.pagine()->currentWidget()->objectName(), "pgHome");

    // Flattens the menu bar into lines of the form "Title: entry, entry", with "-" for a
    // separator, so the whole menu structure is checked in one comparison.
    QStringList menus;
    for (QAction* top : window_.menuBar()->actions()) {
        QStringList entries;
        for (QAction* a : top->menu()->actions()) {
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        menus << top->text() + ": " + entries.join(", ");
    }
    EXPECT_EQ(menus, QStringList(
                         {QString::fromUtf8("Principale: Impostazioni dati dell'Ente, Verifica disponibilità "
                                            "aggiornamenti, -, Chiudi programma"),
                          QString::fromUtf8("?: Informazioni sul programma, Manuale d'uso")}));

    // SetNodeBold ignores what it cannot act on.
    TfrmMain::SetNodeBold(nullptr, true);
    // An item that belongs to no tree is one of those cases: its font stays normal.
    QTreeWidgetItem loose;
    TfrmMain::SetNodeBold(&loose, true);
    EXPECT_FALSE(loose.font(0).bold());
}

TEST_F(MainWindow, TreeClicksReachTheirActions) {
    // The 248-pixel tree width is checked at this window size.
    window_.resize(1024, 700);
    window_.show();
    EXPECT_EQ(window_.tree1()->width(), 248);
    // Mouse clicks need a mapped window; without this wait the clicks could reach nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    struct Case {
        const char* node;
        std::vector<std::string> calls;
    };
    // Only the settings node and the update node call a dialog; the grouping nodes just become
    // current.
    const Case cases[] = {
        {"Impostazione dati dell'Ente", {"settings"}},
        {"Verifica aggiornamenti", {"update auto"}},
        {"Selvanto", {}},
        {"Annualità", {}},
        {"Anno 2016", {}},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each comparison sees only the calls of its own click; no case may
        // pop up the election menu.
        dialogs_.calls.clear();
        Click(Node(QString::fromUtf8(c.node)));
        EXPECT_EQ(window_.tree1()->currentItem()->text(0), QString::fromUtf8(c.node));
        EXPECT_EQ(dialogs_.calls, c.calls) << c.node;
        EXPECT_FALSE(window_.mnuEle()->isVisible()) << c.node;
    }
    // A click on the node that is already selected repeats its action.
    dialogs_.calls.clear();
    // The second click does not change the current item, so the action must come from the click
    // itself, not from a change of selection.
    Click(window_.SettingsNode());
    Click(window_.SettingsNode());
    EXPECT_EQ(dialogs_.calls, (std::vector<std::string>{"settings", "settings"}));

    // The election node pops up its menu; its entries open the 2016 municipal election.
    dialogs_.calls.clear();
    Click(window_.ElectionNode());
    EXPECT_TRUE(window_.mnuEle()->isVisible());
    EXPECT_TRUE(dialogs_.calls.empty());
    // The popup is hidden before its entries are triggered directly, so no menu loop stays open
    // while the actions run.
    window_.mnuEle()->hide();
    window_.Opzioni1()->trigger();
    window_.ListeeCandidati1()->trigger();
    // Both entries carry the election type and year of the election node, here COM and 2016.
    EXPECT_EQ(dialogs_.calls, (std::vector<std::string>{"configure COM 2016", "lists COM 2016"}));

    // The menu's update entry opens the check without starting it.
    dialogs_.calls.clear();
    window_.actAggiornamento()->trigger();
    EXPECT_EQ(dialogs_.calls, std::vector<std::string>{"update wait"});
}

TEST_F(MainWindow, TheCloseQuestionCanRefuse) {
    const QString question = QStringLiteral("Si vuole terminare il programma ?");
    window_.show();
    // Each Answer queues the reply to the next question; a refused close returns false and leaves
    // the window visible.
    prompter_.Answer(false);
    EXPECT_FALSE(window_.close());
    EXPECT_TRUE(window_.isVisible());
    prompter_.Answer(false);
    window_.Chiudiprogramma1()->trigger();  // the menu asks the same
    EXPECT_TRUE(window_.isVisible());
    // Messages accumulate across questions: two refusals give two entries, and entry 1 is the one
    // asked by the menu.
    ASSERT_EQ(prompter_.Messages().size(), 2U);
    EXPECT_EQ(prompter_.Messages()[1].text, question);
    EXPECT_EQ(prompter_.Messages()[1].icon, platform::ui::MessageIcon::Question);

    prompter_.Answer(true);
    EXPECT_TRUE(window_.close());
    EXPECT_FALSE(window_.isVisible());

    // After an accepted update restart there is no question.
    prompter_.Clear();
    window_.show();
    // With this flag set, close is accepted without a question; the fixture's destructor sets it
    // back to false.
    RestartAfterUpdate = true;
    EXPECT_TRUE(window_.close());
    EXPECT_TRUE(prompter_.Messages().empty());
}

TEST(Manual, GoesToTheShellOrSaysWhatIsMissing) {
    testing::EnsureApplication();
    platform::db::testing::TempDir folder;
    // The window receives the folder with a trailing slash, and the expected path is the plain
    // concatenation folder + manuale.pdf.
    const std::string dir = folder.path().string() + "/";
    const QString manual = QString::fromStdString(dir) + QStringLiteral("manuale.pdf");
    RecordingDialogs dialogs;
    {
        // Without the file, the shell gets no request and one message names the missing path and
        // where to copy it.
        SCOPED_TRACE("missing");
        ScriptedPrompter prompter;
        ScriptedShellOpener shell;
        TfrmMain window(dir, prompter, shell, dialogs);
        window.actManuale()->trigger();
        EXPECT_TRUE(shell.Requests().empty());
        EXPECT_EQ(
            prompter.Texts(),
            std::vector<QString>{QString::fromUtf8("Il manuale d'uso non è stato trovato: manca il file %1.\n"
                                                   "Copiare manuale.pdf nella cartella del programma "
                                                   "(./run.sh lo copia a ogni compilazione).")
                                     .arg(manual)});
    }
    // Only the file's existence matters here, since the scripted opener never reads it; a PDF
    // header line is enough.
    std::ofstream(folder.path() / "manuale.pdf") << "%PDF-1.4\n";
    // In both cases the shell gets one request with the manual's path and the program folder as
    // working directory; only a failed open adds a message showing the path.
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened);
        ScriptedPrompter prompter;
        ScriptedShellOpener shell(opened);
        TfrmMain window(dir, prompter, shell, dialogs);
        window.actManuale()->trigger();
        ASSERT_EQ(shell.Requests().size(), 1U);
        EXPECT_EQ(shell.Requests()[0].path, manual);
        EXPECT_EQ(shell.Requests()[0].workingDirectory, QString::fromStdString(dir));
        if (opened) {
            EXPECT_TRUE(prompter.Messages().empty());
        } else {
            EXPECT_EQ(prompter.Texts(),
                      std::vector<QString>{
                          QString::fromUtf8("Non è stato possibile aprire il manuale d'uso: sul "
                                            "computer manca un programma che apra i file PDF.\nIl "
                                            "file si trova in:\n%1\nIl percorso si può selezionare "
                                            "e copiare da questo messaggio.")
                              .arg(manual)});
        }
    }
}

// Runs a peer tool; empty when it is not installed.
std::optional<QString> RunTool(const QString& program, const QStringList& arguments, int& exitCode) {
    // Returns nullopt when the program cannot start (for example, not installed) or does not
    // finish within 60 seconds; exitCode is written only when it finished. Only standard output is
    // returned.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        return std::nullopt;
    }
    exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// On a desktop without a program for PDF files xdg-open answers "no method available": the
// manual's entry says so with the file's path instead of doing nothing.
TEST(Manual, ADesktopWithoutAPdfViewerIsSaid) {
    testing::EnsureApplication();
    // Replaces xdg-open with a script that prints the "no method available" line on standard error
    // and exits with 3, the way a desktop without a PDF viewer answers.
    testsupport::ScopedTempDir folder("manual-opener");
    const std::string dir = folder.path().string() + "/";
    std::ofstream(folder / "manuale.pdf") << "%PDF-1.4\n";
    const std::filesystem::path opener = folder / "xdg-open";
    std::ofstream(opener)
        << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    // The default option replaces the permissions, leaving read, write and execute for the owner
    // only, which makes the script executable.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    platform::ui::XdgShellOpener shell(QString::fromStdString(opener.string()));
    ScriptedPrompter prompter;
    RecordingDialogs dialogs;
    TfrmMain window(dir, prompter, shell, dialogs);
    window.actManuale()->trigger();
    ASSERT_EQ(prompter.Texts().size(), 1U);
    // The path must appear on a line of its own, so that it can be selected and copied from the
    // message.
    EXPECT_TRUE(prompter.Texts()[0].contains(QStringLiteral("\n") + QString::fromStdString(dir) +
                                             QStringLiteral("manuale.pdf\n")))
        << prompter.Texts()[0].toStdString();
}

// Checks the manual in the source tree: qpdf --check must exit with 0, and the text from
// pdftotext, written to standard output as UTF-8, must hold every chapter title. Each step is
// skipped when its tool is missing.
TEST(Manual, ThePdfIsSoundAndHoldsItsChapters) {
    const QString pdf = QStringLiteral(SELVANTO_SOURCE_DIR "/doc/manuale/manuale.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    int rc = -1;
    const auto check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, rc);
    if (!check) {
        GTEST_SKIP() << "qpdf is not installed";
    }
    EXPECT_EQ(rc, 0) << check->toStdString();
    const auto text =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}, rc);
    if (!text) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    EXPECT_EQ(rc, 0);
    for (const char* title :
         {"1. Introduzione", "2. Installazione", "3. Primo avvio", "4. Impostazione dei dati dell'Ente",
          "5. Configurazione dell'elezione", "6. Liste e candidati", "7. Stampa delle etichette",
          "8. Report delle liste", "9. Importazione delle liste", "10. Due postazioni sullo stesso database",
          "11. Copie di sicurezza della cartella dati", "12. Messaggi e soluzioni"}) {
        EXPECT_TRUE(text->contains(QString::fromUtf8(title))) << title;
    }
}

TEST_F(MainWindow, AboutBoxShowsTheVersionAndClosesWithItsButton) {
    QString version;
    bool buttonShown = false;
    // Queued before the trigger: the trigger blocks in the about box's modal loop, the timer fires
    // inside it, reads the version label and clicks the close button, which ends that loop.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        version = about->findChild<QLabel*>("lblVERSION")->text();
        auto* close = about->findChild<QPushButton*>("btnClose");
        buttonShown = close->isVisible();
        close->click();
    });
    window_.actAbout()->trigger();  // modal until the button closes it
    EXPECT_EQ(version, "Versione: 2.03");
    EXPECT_TRUE(buttonShown);

    // A splash built without a parent is not the about box, so its close button is hidden;
    // isVisibleTo is used because the splash itself is never shown.
    TfrmSplash splash;
    EXPECT_FALSE(splash.btnClose()->isVisibleTo(&splash));  // hidden unless it is the about box
    EXPECT_EQ(splash.size(), QSize(602, 368));
}

TEST_F(MainWindow, SplashIsFreedAfterTheMainWindowHasBeenVisibleAWhile) {
    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    // The window takes ownership of the splash; HasSplash stays true before show and right after
    // it, then qWaitFor spins the event loop for up to 5000 ms until the splash is freed.
    window_.TakeSplash(std::move(splash), 20);
    EXPECT_TRUE(window_.HasSplash());
    window_.show();
    EXPECT_TRUE(window_.HasSplash());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.HasSplash(); }, 5000));
}

TEST_F(MainWindow, RendersItsParts) {
    window_.resize(1024, 700);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    const QPixmap shot = window_.grab();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(window_.tree1()->width() > 100, true);
    // When SELVANTO_SCREENSHOT names a file, the window's image is saved there and the splash's
    // image is saved with ".splash.png" appended.
    if (const QByteArray out = qgetenv("SELVANTO_SCREENSHOT"); !out.isEmpty()) {
        shot.save(QString::fromLocal8Bit(out));
        TfrmSplash splash;
        splash.lblVERSION()->setText("Versione: 2.03");
        splash.show();
        splash.grab().save(QString::fromLocal8Bit(out) + ".splash.png");
    }
}

// The whole program, from the splash to the orderly end, on a real program folder.
class Program : public ::testing::Test {
  protected:
    // Ente is the global record of settings; it is reset so that values set by an earlier test do
    // not reach this run.
    Program() {
        testing::EnsureApplication();
        Ente = TEnte{};
    }
    // A real program folder with its database; Scalar reads one value through SQL, so tests check
    // what the run committed.
    testing::ProgramFolder folder_;
    ScriptedPrompter prompter_;
    ScriptedShellOpener shell_;
    RecordingDialogs dialogs_;
};

TEST_F(Program, RunsUntilTheMainWindowClosesAndSavesTheSettings) {
    prompter_.Answer(true);  // "Si vuole terminare il programma ?"
    dialogs_.settingsResult = true;
    // The callback gets the main window before the event loop runs; work is queued with a zero
    // timer so that it runs inside the loop. The settings dialog answers OK, then the close
    // question is answered yes.
    const int rc = RunProgram(folder_.Dir(), {prompter_, shell_, dialogs_}, [&](TfrmMain& main) {
        QTimer::singleShot(0, &main, [&] {
            Ente.CITTA = "Cesena";
            main.actImpostazioni()->trigger();  // OK in the settings dialog saves at once
            main.close();
        });
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(dialogs_.calls, std::vector<std::string>{"settings"});
    EXPECT_EQ(prompter_.Texts(), std::vector<QString>{"Si vuole terminare il programma ?"});
    EXPECT_EQ(folder_.Scalar("select VAL_S from IMPOSTAZIONI where SIGLA = 'CITTA'"), "Cesena");
    // After the run the settings table holds 16 rows, and the global data module has been released
    // (dm is null).
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "16");
    EXPECT_EQ(dm, nullptr);
}

TEST_F(Program, TheLabelPrintOpensItsDocumentWithTheProgramsShell) {
    platform::ui::ShellOpener* printShell = nullptr;
    const int rc = RunProgram(folder_.Dir(), {prompter_, shell_, dialogs_}, [&](TfrmMain& main) {
        // While the program runs, label printing uses the program's own shell opener; a raised
        // SIGTERM then ends the run.
        printShell = CurrentLabelPrintSeams().shell;
        QTimer::singleShot(0, &main, [] { std::raise(SIGTERM); });
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(printShell, &shell_);
    // The program's shell is handed back when the program ends.
    EXPECT_NE(CurrentLabelPrintSeams().shell, &shell_);
}

TEST_F(Program, ATerminationRequestEndsInOrderWithoutTheQuestion) {
    // SIGTERM ends the run with exit code 0 and no close question, and the settings are still
    // saved and committed.
    const int rc = RunProgram(folder_.Dir(), {prompter_, shell_, dialogs_}, [&](TfrmMain& main) {
        QTimer::singleShot(0, &main, [] { std::raise(SIGTERM); });
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(prompter_.Messages().empty());
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "16");  // saved and committed
}

TEST_F(Program, AFailedStartShowsTheErrorAndEnds) {
    folder_.Sql("insert into IMPOSTAZIONI (SIGLA, VAL_S) values ('CITTA', 'Roma');");
    // Moving the database away makes the start fail while opening it: the exit code is 1, the
    // callback is never called, and exactly one error message is shown.
    std::filesystem::rename(folder_.Database(), folder_.Dir() / "dati" / "altro.fdb");
    bool windowOpened = false;
    const int rc =
        RunProgram(folder_.Dir(), {prompter_, shell_, dialogs_}, [&](TfrmMain&) { windowOpened = true; });
    EXPECT_EQ(rc, 1);
    EXPECT_FALSE(windowOpened);
    ASSERT_EQ(prompter_.Messages().size(), 1U);
    EXPECT_EQ(prompter_.Messages()[0].kind, ScriptedPrompter::Kind::Error);
    // In Italian, naming the file and the remedy, with the engine's text as the detail.
    const QString database = QString::fromStdString(folder_.Database().lexically_normal().string());
    const QString missing = QString::fromUtf8(
                                "Il programma non può avviarsi: il database %1 non esiste.\n\n"
                                "Cosa fare: alla prima installazione eseguire ./run.sh, che crea un database "
                                "nuovo; se i dati c'erano, ripristinare nella cartella dati la copia di "
                                "PELORIX.FDB dell'ultimo backup.\n\nDettaglio tecnico: ")
                                .arg(database);
    EXPECT_TRUE(prompter_.Messages()[0].text.startsWith(missing))
        << prompter_.Messages()[0].text.toStdString();
    EXPECT_TRUE(prompter_.Messages()[0].text.contains(QStringLiteral("No such file")))
        << prompter_.Messages()[0].text.toStdString();

    // A failing upgrade script ends the start the same way, and the stored settings stay.
    std::filesystem::rename(folder_.Dir() / "dati" / "altro.fdb", folder_.Database());
    // With the stored version set to -1 and metadata0.sql written to fail, the start stops on that
    // script; the message names the script's normalized path and the failing table.
    folder_.Sql("delete from VERSIONE; insert into VERSIONE values (-1, current_date);");
    folder_.WriteFile("metadata0.sql", "insert into NO_SUCH_TABLE values (1);");
    prompter_.Clear();
    EXPECT_EQ(
        RunProgram(folder_.Dir(), {prompter_, shell_, dialogs_}, [&](TfrmMain&) { windowOpened = true; }), 1);
    EXPECT_FALSE(windowOpened);
    ASSERT_EQ(prompter_.Messages().size(), 1U);
    EXPECT_TRUE(prompter_.Messages()[0].text.startsWith(
        QString::fromUtf8("Il programma non può avviarsi: l'aggiornamento del database con lo script %1 non "
                          "è riuscito.")
            .arg(QString::fromStdString((folder_.Dir() / "metadata0.sql").lexically_normal().string()))))
        << prompter_.Messages()[0].text.toStdString();
    EXPECT_TRUE(prompter_.Messages()[0].text.contains("NO_SUCH_TABLE"));
    // Only the row inserted by this test remains, and its value is untouched: the failed start
    // wrote no settings.
    EXPECT_EQ(folder_.Scalar("select count(*) from IMPOSTAZIONI"), "1");
    EXPECT_EQ(folder_.Scalar("select VAL_S from IMPOSTAZIONI where SIGLA = 'CITTA'"), "Roma");
}

TEST(StartFailure, NamesWhatFailedAndWhatToDoWithTheEnginesTextAsDetail) {
    testing::ProgramFolder folder;  // its database exists
    const std::runtime_error failure("engine says no");
    struct Case {
        StartStep step;
        std::filesystem::path dir;
        const char* begins;
    };
    // Read in parallel with remedies by index; the two OpenDatabase cases differ by folder: a
    // folder that does not exist gives "non esiste", the existing database gives "non si apre".
    const Case cases[] = {
        {StartStep::ClientLibrary, folder.Dir(),
         "Il programma non può avviarsi: manca la libreria di accesso al database Firebird (libfbclient)."},
        {StartStep::OpenDatabase, folder.Dir() / "altrove", "Il programma non può avviarsi: il database "},
        {StartStep::OpenDatabase, folder.Dir(), "Il programma non può avviarsi: il database "},
        {StartStep::LoadSettings, folder.Dir(),
         "Il programma non può avviarsi: le impostazioni dell'Ente salvate nel database "},
        {StartStep::OpenDataSets, folder.Dir(), "Il programma non può avviarsi: il database "},
    };
    const char* const remedies[] = {"eseguire ./run.sh", "non esiste", "non si apre", "tabella IMPOSTAZIONI",
                                    "non ha la forma attesa"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const QString text = StartFailureText(cases[i].step, cases[i].dir, {}, failure);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(cases[i].begins))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(remedies[i]))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("Cosa fare: "))) << text.toStdString();
        // Whatever the step, the caught exception's text closes the message after a blank line.
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nDettaglio tecnico: engine says no")))
            << text.toStdString();
    }
}

TEST(MessageBoxes, OpenOverTheDialogThatRaisedThem) {
    testing::EnsureApplication();
    QWidget main;
    main.show();
    // With no dialog open, the owner is the window given to the prompter.
    platform::ui::MessageBoxPrompter prompter(&main);
    EXPECT_EQ(prompter.Owner(), &main);

    QDialog dialog(&main);
    QWidget* boxParent = nullptr;
    // The outer timer runs inside dialog.exec; the inner one, queued before Notice blocks, runs
    // inside the message box's own loop, records its parent and accepts it.
    QTimer::singleShot(0, &dialog, [&] {
        // The box is modal too: look at it from inside its own loop, then close it.
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxParent = box->parentWidget();
                box->accept();
            }
        });
        prompter.Notice(QStringLiteral("Avviso"), platform::ui::MessageIcon::Information);
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(boxParent, &dialog);
    // After the dialog has closed, the prompter's owner is the main window again.
    EXPECT_EQ(prompter.Owner(), &main);  // no dialog open any more
}

// A path named in a message can be selected and copied, whatever kind of box shows it.
TEST(MessageBoxes, TheirTextCanBeSelected) {
    testing::EnsureApplication();
    platform::ui::MessageBoxPrompter prompter;
    const std::vector<std::pair<const char*, std::function<void()>>> boxes = {
        {"notice",
         [&] { prompter.Notice(QStringLiteral("/a/b.pdf"), platform::ui::MessageIcon::Information); }},
        {"question", [&] { prompter.Ask(QStringLiteral("/a/b.pdf"), platform::ui::MessageIcon::Question); }},
        {"confirmation", [&] { prompter.Confirm(QStringLiteral("/a/b.pdf")); }},
        {"error", [&] { prompter.Error(QStringLiteral("/a/b.pdf")); }},
    };
    // Each kind of box is closed by reject from a timer queued before it is shown; all four must
    // let the mouse and the keyboard select their text.
    for (const auto& [name, show] : boxes) {
        SCOPED_TRACE(name);
        Qt::TextInteractionFlags flags;
        QString text;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                flags = box->textInteractionFlags();
                text = box->text();
                box->reject();
            }
        });
        show();
        EXPECT_EQ(text, QStringLiteral("/a/b.pdf"));
        EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
        EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByKeyboard));
    }
}

TEST(QtTexts, StandardButtonsAndTheFileDialogSpeakItalian) {
    testing::EnsureApplication();
    const QLocale before;
    QTranslator texts;
    // SpeakItalian switches the default locale to Italian whether or not Qt's translation loaded;
    // the locale is restored before the possible skip so that later tests keep their own.
    const bool loaded = SpeakItalian(texts);
    EXPECT_EQ(QLocale().language(), QLocale::Italian);
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
    QLocale::setDefault(before);
    if (!loaded) {
        GTEST_SKIP() << "Qt's Italian translation (qtbase_it.qm, Debian package qt6-translations-l10n) is "
                        "not installed";
    }
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Apri"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annulla"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("Chiudi"));
    QFileDialog dialog;
    // Qt's own file dialog is used so that its labels exist as children with these object names.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const struct {
        const char* label;
        const char* text;
    } labels[] = {{"lookInLabel", "Cerca in:"},
                  {"fileNameLabel", "&Nome del file:"},
                  {"fileTypeLabel", "File di tipo:"}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.label);
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(l.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
    }
}

TEST(Splash, StaysAboveTheMainWindowWhileItAppears) {
    testing::EnsureApplication();
    TfrmSplash splash;
    // Without a parent the widget is a splash screen kept above other windows; with a parent it
    // becomes an ordinary dialog without that hint.
    EXPECT_EQ(splash.windowType(), Qt::SplashScreen);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QWidget main;
    TfrmSplash about(&main);  // the about box is an ordinary dialog over its window
    EXPECT_EQ(about.windowType(), Qt::Dialog);
    EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(Pictures, ActionsTakeTheDesktopThemesPictureOrTheProgramsOwn) {
    testing::EnsureApplication();
    EXPECT_EQ(ActionIconNames(ActionPicture::Print).front(), QStringLiteral("document-print"));
    EXPECT_EQ(ActionIconNames(ActionPicture::Edit).front(), QStringLiteral("document-edit"));
    EXPECT_EQ(ActionIconNames(ActionPicture::Delete).front(), QStringLiteral("edit-delete"));
    EXPECT_EQ(ActionIconNames(ActionPicture::New).front(), QStringLiteral("document-new"));
    // Every picture must produce a non-empty 24-by-24 pixmap, whether it comes from the theme or
    // from the program's own drawings.
    for (const ActionPicture picture :
         {ActionPicture::New, ActionPicture::Edit, ActionPicture::Delete, ActionPicture::Print,
          ActionPicture::Import, ActionPicture::Exit, ActionPicture::List, ActionPicture::Settings,
          ActionPicture::Update, ActionPicture::Manual, ActionPicture::About}) {
        SCOPED_TRACE(static_cast<int>(picture));
        const QIcon icon = ActionIcon(picture);
        EXPECT_FALSE(icon.pixmap(QSize(24, 24)).isNull());
        // The first name the theme has wins; without any, the program's own picture.
        QString expected;
        // The expected name is the first one in the list that the theme has; it stays empty when
        // the theme has none, which is what a program-drawn icon reports as its name.
        for (const QString& name : ActionIconNames(picture)) {
            if (expected.isEmpty() && QIcon::hasThemeIcon(name)) {
                expected = name;
            }
        }
        EXPECT_EQ(icon.name(), expected);
    }
    // The set-up installs a theme with a printer: "Stampa" shows it.
    if (QFileInfo::exists(QStringLiteral("/usr/share/icons/Adwaita/index.theme"))) {
        EXPECT_EQ(ActionIcon(ActionPicture::Print).name(), QStringLiteral("document-print"));
    }
    EXPECT_FALSE(PrinterPicture(QSize(32, 32)).toImage().isNull());
    EXPECT_FALSE(PencilPicture(QSize(32, 32)).toImage().isNull());
}

TEST(WaitMilliseconds, KeepsAnsweringWhileItWaits) {
    testing::EnsureApplication();
    bool answered = false;
    // A zero timer queued before the wait must fire during it, which shows that events are still
    // processed; the wait also lasts at least 30 ms.
    QTimer::singleShot(0, [&] { answered = true; });
    QElapsedTimer clock;
    clock.start();
    WaitMilliseconds(30);
    EXPECT_GE(clock.elapsed(), 30);
    EXPECT_TRUE(answered);
}

TEST(PlaceholderDialogs, TheUpdateCheckWaitsForTheDataModule) {
    ScriptedPrompter prompter;
    PlaceholderDialogs dialogs(prompter);
    // With no parent widget, the update check of these dialogs records no message.
    dialogs.UpdateCheck(nullptr, true);
    EXPECT_TRUE(prompter.Messages().empty());
}

}  // namespace
}  // namespace app
