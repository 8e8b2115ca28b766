// Draws the pictures of the user manual: the program's windows over a sample database in a
// temporary program folder, grabbed on the offscreen platform (no display needed) and saved as
// PNG files. It changes nothing outside the temporary folder and the output folder.
//
//   selvanto-manual-pictures OUTPUT_DIR SCHEMA_SQL COMUNI_TSV

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <filesystem>
#include <iostream>

#include "app/database_setup.h"
#include "app/datamodule.h"
#include "app/dcomuni.h"
#include "app/ddati.h"
#include "app/delementi.h"
#include "app/delezione.h"
#include "app/dialogs.h"
#include "app/dimpostazioni.h"
#include "app/fmain.h"
#include "app/splashscreen.h"
#include "app/text_input.h"
#include "app/version.h"
#include "platform/db/client_library.h"
#include "platform/db/engine_setup.h"
#include "platform/ui/prompter.h"
#include "platform/ui/shell_opener.h"

namespace {

using app::Tdm;

// The sample the pictures show: a municipality, its municipal election of 2016 with three lists.
constexpr const char* kSampleSql[] = {
    "insert into ELEZIONE (ELEZIONE_ID, ANNO, TIPO, NOME, CONTESTO_ID) values "
    "(1, 2016, 'COM', 'Elezioni Comunali 2016', 1)",
    "insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO, SINDACO) values "
    "(1, 1, 'Insieme per Forl\xEC', 1, 'Rossi Mario')",
    "insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO, SINDACO) values "
    "(2, 1, 'Lista Civica Futuro', 2, 'Bianchi Anna')",
    "insert into LISTE (LISTE_ID, ELEZIONE_ID, NOME, NUMERO, SINDACO) values "
    "(3, 1, 'Partito del Lavoro', 3, 'Verdi Giuseppe')",
    "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (1, 1, 1, 'Esposito Lucia')",
    "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (2, 1, 2, 'Ricci Marco')",
    "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (3, 1, 3, 'Gallo Francesca')",
    "insert into CANDIDATI (CANDIDATI_ID, LISTE_ID, NUMERO, NOME) values (4, 1, 4, 'Conti Paolo')",
};

// The municipality the sample's settings name.
constexpr const char* kForliSql =
    "insert into COMUNI (CODICE, COD_I, COMUNE, PROVINCIA, PROV, CAP, REG) values "
    "('D704', '040012', 'Forl\xEC', 'Forl\xEC-Cesena', 'FC', '47121', 'Emilia-Romagna')";

// Saves grabs of widgets as PNG files in one output folder, echoing each file name on standard
// output as it is written.
class Pictures {
  public:
    explicit Pictures(QString out) : out_(std::move(out)) {}

    // Polishes and shows the widget and lets queued events run, so layout and painting are done
    // before grab() copies it; the widget is hidden again afterwards. A file that cannot be
    // written throws, and main reports that with exit code 1.
    void Save(QWidget& w, const char* name) {
        w.ensurePolished();
        w.show();
        QApplication::processEvents();
        const QString file = out_ + QLatin1Char('/') + QString::fromLatin1(name);
        if (!w.grab().save(file)) {
            throw std::runtime_error("cannot write " + file.toStdString());
        }
        std::cout << "  " << name << "\n";
        w.hide();
    }
    void SaveMenu(QMenu& menu, const char* name) {
        // A menu is grabbed without being popped up, so adjustSize first sizes it to its actions.
        menu.adjustSize();
        Save(menu, name);
    }

  private:
    QString out_;
};

void FillSample(Tdm& data) {
    // One query object runs each statement in turn: the municipality, then the election, then the
    // lists that carry its id, then the candidates that carry the first list's id.
    auto q = data.NewQuery();
    q->SetSQL(kForliSql);
    q->ExecSQL();
    for (const char* sql : kSampleSql) {
        q->SetSQL(sql);
        q->ExecSQL();
    }
    // CommitRetaining commits the rows while keeping the transaction the datasets use; ttElezione
    // is closed so that OpenDataSets opens it again and it reads the new election.
    data.Transaction1.CommitRetaining();
    data.ttElezione.Close();
    data.OpenDataSets();
    // The settings describe the municipality inserted by kForliSql, with the same code, postal
    // code and province, so the windows that show them agree with the database.
    app::Ente.DENOMINAZIONE = "COMUNE DI FORL\xCC";
    app::Ente.CITTA = "Forl\xEC";
    app::Ente.PROVINCIA = "Forl\xEC-Cesena";
    app::Ente.PROV = "FC";
    app::Ente.CAP = "47121";
    app::Ente.INDIRIZZO = "Piazza Aurelio Saffi";
    app::Ente.CIVICO = "8";
    app::Ente.TEL = "0543 712111";
    app::Ente.EMAIL = "elettorale@comune.example.it";
    app::Ente.BELFIORE = "D704";
    app::Ente.RESPONSABILE = "Ufficio elettorale";
    app::Ente.TIPOCOM = 1;
}

void MainWindowPictures(Pictures& pictures, Tdm& data, platform::ui::Prompter& prompter) {
    platform::ui::ScriptedShellOpener shell;
    app::PlaceholderDialogs dialogs(prompter);
    app::TfrmMain main(data.ProgramDir(), prompter, shell, dialogs);
    main.resize(1000, 640);
    main.tree1()->setCurrentItem(main.ElectionNode());
    pictures.Save(main, "principale.png");
    pictures.SaveMenu(*main.mnuEle(), "menu-elezione.png");

    app::TfrmSplash splash;
    // The splash screen's version label is filled from kProgramVersion here, before the grab.
    splash.lblVERSION()->setText(QStringLiteral("Versione: ") + QString::fromLatin1(app::kProgramVersion));
    pictures.Save(splash, "avvio.png");
}

void SettingsPictures(Pictures& pictures, Tdm& data) {
    app::TdlgImpostazioni settings(data, app::Ente);
    settings.show();
    pictures.Save(settings, "impostazioni.png");

    // The picker reads ttComuni as SelectMunicipalities leaves it; the filter text narrows what it
    // shows, and ttComuni is closed once the picture is saved.
    data.SelectMunicipalities({});
    app::TdlgComuni picker(data);
    picker.filterComune()->setText(QString::fromUtf8("forl"));
    pictures.Save(picker, "comuni.png");
    data.ttComuni.Close();
}

void ElectionPictures(Pictures& pictures, Tdm& data) {
    // The election dialog works on the current row of ttElezione, so the first row is put in edit
    // state before the dialog is built, and Cancel drops it after the grab, leaving the sample
    // unchanged.
    data.ttElezione.First();
    data.ttElezione.Edit();
    app::TdlgElezione election(data);
    election.show();
    election.eArea()->setCurrentIndex(0);
    pictures.Save(election, "elezione.png");
    data.ttElezione.Cancel();

    app::TdlgDati lists(data);
    lists.resize(980, 520);
    pictures.Save(lists, "liste.png");
    pictures.SaveMenu(*lists.mnuImporta(), "menu-importa.png");
    pictures.SaveMenu(*lists.mnuStampa(), "menu-stampa.png");
    // Every action of the print menu that owns a submenu is saved under one file name, so when
    // there are several submenus the picture holds the last one.
    for (QAction* a : lists.mnuStampa()->actions()) {
        if (a->menu() != nullptr) {
            pictures.SaveMenu(*a->menu(), "menu-etichette.png");
        }
    }

    // The list edit dialog follows the same order of edit, grab and cancel on the first list; its
    // own scripted prompter keeps it apart from the one given to the data module.
    data.ttListe.First();
    data.ttListe.Edit();
    platform::ui::ScriptedPrompter quiet;
    app::TdlgElementi edit(quiet);
    edit.SetDS(data.ttListe);
    edit.ShowSindaco();
    pictures.Save(edit, "modifica-lista.png");
    data.ttListe.Cancel();
}

// Two warning boxes, only shown and grabbed, never executed: the refusal text that
// OutsideCodePageText builds for a sample name, and a fixed text.
void MessagePictures(Pictures& pictures) {
    QMessageBox refusal(
        QMessageBox::Warning, QStringLiteral("selvanto"),
        app::OutsideCodePageText(QStringLiteral("Nome"),
                                 QString::fromUtf8("Lista \u0141ukasz \u017B\u00F3\u0142\u0107")),
        QMessageBox::Ok);
    pictures.Save(refusal, "messaggio-carattere.png");
    QMessageBox held(QMessageBox::Warning, QStringLiteral("selvanto"),
                     QString::fromUtf8("Il record selezionato è utilizzato da un altro utente!"),
                     QMessageBox::Ok);
    pictures.Save(held, "messaggio-occupato.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: selvanto-manual-pictures OUTPUT_DIR SCHEMA_SQL COMUNI_TSV\n";
        return 2;
    }
    // Set without checking the environment, so the pictures never depend on a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("selvanto"));
    try {
        QTemporaryDir temp;
        if (!temp.isValid()) {
            throw std::runtime_error("no temporary folder");
        }
        // The temporary folder is removed when temp goes out of scope at the end of the try block,
        // after data, which is declared later, has been destroyed.
        const std::filesystem::path programDir = temp.path().toStdString();
        platform::db::InstallEngineConfiguration(programDir);
        platform::db::LoadClientLibrary(programDir);
        auto municipalities = app::ParseMunicipalities(app::ReadFileBytes(argv[3]));
        // At most 200 municipalities: a list of 8000 rows is cut to 200, and a list of 50 stays
        // whole.
        municipalities.resize(std::min<std::size_t>(municipalities.size(), 200));
        std::filesystem::create_directories(programDir / "dati");
        app::CreateProgramDatabase(programDir / app::kDatabaseRelativePath, app::ReadFileBytes(argv[2]),
                                   municipalities);

        platform::ui::ScriptedPrompter prompter;
        // Set before the data module starts, so new detail rows take their master's values as they
        // do in the program.
        platform::db::SetCopyMasterValuesToNewDetailRows(true);
        Tdm data(programDir, prompter);
        data.DataModuleCreate();
        FillSample(data);

        // mkpath also creates missing parents and succeeds on a folder that already exists;
        // pictures of the same name already there are overwritten.
        QDir().mkpath(QString::fromLocal8Bit(argv[1]));
        Pictures pictures(QString::fromLocal8Bit(argv[1]));
        std::cout << "Pictures in " << argv[1] << ":\n";
        MainWindowPictures(pictures, data, prompter);
        SettingsPictures(pictures, data);
        ElectionPictures(pictures, data);
        MessagePictures(pictures);
        data.DataModuleDestroy();
        return 0;
    } catch (const std::exception& e) {
        // Any failure in setup or in a picture ends here with exit code 1; a wrong argument count
        // returned 2 above.
        std::cerr << "selvanto-manual-pictures: " << e.what() << "\n";
        return 1;
    }
}
